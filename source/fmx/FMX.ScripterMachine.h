#pragma once
// The machine with a user interface: script dialogs go to a dialog service, and while a
// script is paused the application keeps handling its events.

#include "FMX.Types.h"
#include "diVirtualMachine.h"

#include <exception>
#include <functional>

class QObject;

// Where the machine's dialogs are shown; tests install one that answers by itself.
class IScripterDialogs {
public:
    virtual ~IScripterDialogs() = default;
    virtual void ShowMessage(const QString &msg) = 0;
    // True when the user confirms; value holds the initial text and receives the edited one.
    virtual bool InputQuery(const QString &caption, const QString &prompt, QString &value) = 0;
    // The input query without blocking: onClose(accepted, value) runs once the user closes it.
    // Answers the window that asks (a waiting caller stops when it is destroyed without an
    // answer), or nullptr once onClose has run. The default answers at once through InputQuery.
    virtual QObject *OpenInputQuery(const QString &caption, const QString &prompt, const QString &value,
                                    std::function<void(bool accepted, const QString &value)> onClose)
    {
        QString edited = value;
        const bool accepted = InputQuery(caption, prompt, edited);
        onClose(accepted, edited);
        return nullptr;
    }
    // A yes/no question: True for yes. A service that asks nobody answers no.
    virtual bool Confirm(const QString &question)
    {
        (void)question;
        return false;
    }
};

// nullptr restores the standard Qt dialogs. The service is not owned.
void SetScripterDialogs(IScripterDialogs *dialogs);
IScripterDialogs &ScripterDialogs();

class TScripterMachine : public TBaseScripterMachine {
public:
    explicit TScripterMachine(IdiScriptHost *script);

    void ShowMessageHook(const QString &msg) override;
    bool InputQueryHook(const QString &caption, const QString &prompt, QString &value) override;
    bool ConfirmHook(const QString &question) override;
    void PausedHook() override;

    int HookingDepth() const { return FHooking; }

protected:
    // Waits at most 0.1 s for the next event and dispatches what came.
    virtual void HandleEvent();

private:
    void ApplicationException(const std::exception_ptr &error);

    TExceptionHandler FOldOnException;
    int FHooking = 0;
    std::exception_ptr FExceptionRaised;
};
