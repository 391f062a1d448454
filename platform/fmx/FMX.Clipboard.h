#pragma once
// The clipboard as a platform service. A program asks for it and copes with its absence; tests
// install their own service (or none) instead of touching the desktop's clipboard.

#include <QString>

class IFMXClipboardService {
public:
    virtual ~IFMXClipboardService() = default;
    virtual QString GetClipboard() = 0;
    virtual void SetClipboard(const QString &text) = 0;
};

class TClipboardServices {
public:
    // The service in use: the system's unless one was installed; nullptr when the platform
    // offers none (no GUI application object).
    static IFMXClipboardService *Get();
    // Installs a service; Reset brings back the system's. SetNone makes the platform offer none.
    static void Set(IFMXClipboardService *service);
    static void SetNone();
    static void Reset();
};
