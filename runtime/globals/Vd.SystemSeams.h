#pragma once
// The system services the global script functions reach through a seam: the clipboard and
// shell execution. The program uses the system's; tests install their own and see every call.

#include <QString>

#include <memory>

class IVdClipboard {
public:
    virtual ~IVdClipboard() = default;
    // False when the platform offers no clipboard (no GUI application, for one).
    virtual bool Available() const = 0;
    // The clipboard's value as text; empty when it holds nothing.
    virtual QString Text() const = 0;
    virtual void SetText(const QString &text) = 0;
};

class IVdShell {
public:
    virtual ~IVdShell() = default;
    // Runs a command with its parameters, or raises why it cannot.
    virtual void Execute(const QString &command, const QString &params) = 0;
};

class TVdSystemSeams {
public:
    TVdSystemSeams() = delete;

    static IVdClipboard &Clipboard();
    static IVdShell &Shell();
    // Installs a replacement (tests); nullptr puts the system's back.
    static void SetClipboard(std::unique_ptr<IVdClipboard> clipboard);
    static void SetShell(std::unique_ptr<IVdShell> shell);
};
