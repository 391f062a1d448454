#pragma once
// The platform's on-screen keyboard service, as the main form needs it: the transient state it
// keeps while the focus moves between edits, and hiding the keyboard. A desktop offers none
// (Get answers nullptr); a device layer or a test installs one.

class IVirtualKeyboardService {
public:
    virtual ~IVirtualKeyboardService() = default;
    virtual void SetTransientState(bool AValue) = 0;
    virtual void HideVirtualKeyboard() = 0;
};

class TVirtualKeyboardServices {
public:
    static IVirtualKeyboardService *Get();
    // nullptr: the platform offers none. The caller keeps the service alive.
    static void Set(IVirtualKeyboardService *AService);
};
