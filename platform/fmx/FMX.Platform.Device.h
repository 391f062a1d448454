#pragma once
// Device services a phone has and the desktop lacks: the application's life-cycle messages
// (entered background, will terminate, ...) and the window's safe-area insets.
//
// Each is a seam. Without a device nothing sends application events and no safe-area service
// is installed (a form's insets are then all 0); tests and a device layer drive them.

#include "System.Types.h"

#include <functional>

class TCommonCustomForm;

// The application events, numbered as the framework numbers them.
enum class TApplicationEvent {
    FinishedLaunching, BecameActive, WillBecomeInactive, EnteredBackground, WillBecomeForeground,
    WillTerminate, LowMemory, TimeChange, OpenURL
};

using TApplicationEventHandler = std::function<void(TApplicationEvent)>;

// Subscribes handler to the application's events; the id unsubscribes it again. Handlers run
// on the main thread in the order they subscribed; one may unsubscribe itself (or another)
// while an event is being delivered.
int SubscribeApplicationEvents(TApplicationEventHandler handler);
void UnsubscribeApplicationEvents(int id);
// Delivers an event to every subscriber (a device layer, or a test).
void SendApplicationEvent(TApplicationEvent event);

// The window's safe-area insets (left, top, right, bottom in the rectangle's fields).
class IFMXWindowSafeAreaService {
public:
    virtual ~IFMXWindowSafeAreaService() = default;
    virtual TRectF GetInsets(TCommonCustomForm *form) = 0;
};

// nullptr while no service is installed (the desktop). The caller keeps the service alive.
IFMXWindowSafeAreaService *WindowSafeAreaService();
void SetWindowSafeAreaService(IFMXWindowSafeAreaService *service);
