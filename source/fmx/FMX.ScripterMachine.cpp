/*
 * Connects a running script to the user interface. The machine's dialog hooks pass their questions
 * to the installed dialog service, or to a standard one built on Qt and the program's message box.
 * During a pause the machine loops between the debugger's hooks and the application's events, with
 * its own exception handler installed on the application. An exception caught that way is stored,
 * ends the loop and is thrown again from PausedHook.
 */
#include "FMX.ScripterMachine.h"

#include "FMX.DialogService.h"
#include "FMX.Forms.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

namespace {

class TQtDialogs final : public IScripterDialogs {
public:
    void ShowMessage(const QString &msg) override
    {
        TDialogService::ShowMessage(msg); // the program's own box, over the form that asked
    }
    bool InputQuery(const QString &caption, const QString &prompt, QString &value) override
    {
        bool ok = false;
        const QString text = QInputDialog::getText(nullptr, caption, prompt, QLineEdit::Normal, value, &ok);
        // On cancel the caller's text stays as it was.
        if (ok)
            value = text;
        return ok;
    }
    QObject *OpenInputQuery(const QString &caption, const QString &prompt, const QString &value,
                            std::function<void(bool, const QString &)> onClose) override
    {
        auto *dialog = new QInputDialog();
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(caption);
        dialog->setLabelText(prompt);
        dialog->setTextValue(value);
        // The dialog is also the context of the connection, so the handler goes away with it. It
        // runs for acceptance and refusal alike and reads the text while the dialog still exists.
        QObject::connect(dialog, &QDialog::finished, dialog, [dialog, onClose = std::move(onClose)](int result) {
            onClose(result == QDialog::Accepted, dialog->textValue());
        });
        // Returns at once, unlike InputQuery; the answer arrives through the handler above.
        dialog->open();
        return dialog;
    }
    bool Confirm(const QString &question) override
    {
        return QMessageBox::question(nullptr, QCoreApplication::applicationName(), question,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
};

IScripterDialogs *g_dialogs = nullptr;

} // namespace

void SetScripterDialogs(IScripterDialogs *dialogs)
{
    g_dialogs = dialogs;
}

IScripterDialogs &ScripterDialogs()
{
    static TQtDialogs standard;
    return g_dialogs ? *g_dialogs : standard;
}

TScripterMachine::TScripterMachine(IdiScriptHost *script) : TBaseScripterMachine(script) {}

void TScripterMachine::ShowMessageHook(const QString &msg)
{
    ScripterDialogs().ShowMessage(msg);
}

bool TScripterMachine::InputQueryHook(const QString &caption, const QString &prompt, QString &value)
{
    // The service works on a copy, so the script's value changes only on a confirmed answer, even
    // if a service edits the text and then returns false.
    QString edited = value;
    if (!ScripterDialogs().InputQuery(caption, prompt, edited))
        return false;
    value = edited;
    return true;
}

bool TScripterMachine::ConfirmHook(const QString &question)
{
    return ScripterDialogs().Confirm(question);
}

// Serves a pause: the debugger's hooks when it has them, else the application's events, so
// the user interface stays alive. An exception raised by an event handler meanwhile ends the
// pause and is raised again here, in the paused script.
void TScripterMachine::PausedHook()
{
    TApplication *app = Application();
    // Pauses can nest when an event handled here pauses again. Only the outermost saves the
    // application's handler; at depth 2 the saved one would be this machine's own, and the
    // original would be lost.
    if (++FHooking == 1) {
        FOldOnException = app->OnException();
        app->SetOnException([this](const std::exception_ptr &error) { ApplicationException(error); });
    }
    // A destructor does the restoring, so the handler also comes back when a hook throws or the
    // stored exception is raised below.
    struct Unhook {
        TScripterMachine *machine;
        TApplication *app;
        ~Unhook()
        {
            if (--machine->FHooking == 0)
                app->SetOnException(std::move(machine->FOldOnException));
        }
    } unhook{this, app};

    FScript->DoSingleDebugHook();
    // Runs at least one round, and ends when the pause is lifted, no next instruction is left, the
    // stop instruction is reached or an exception was stored. Events are handled only on the
    // application's thread.
    do {
        if (!FScript->DoDebugHook() && QThread::currentThread() == qApp->thread())
            HandleEvent();
    } while (Paused() && NextInstruction() && NextInstruction() != FStopInstruction && !FExceptionRaised);

    if (FExceptionRaised) {
        // Emptied before the throw; a leftover exception would end the next pause after one round.
        const std::exception_ptr error = std::exchange(FExceptionRaised, nullptr);
        std::rethrow_exception(error);
    }
}

void TScripterMachine::HandleEvent()
{
    // Delivers what is already posted before the wait below can block.
    QCoreApplication::sendPostedEvents();
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return;
    // The timer only bounds the wait: without any event the round ends after 0.1 s.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(100);
    dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
}

void TScripterMachine::ApplicationException(const std::exception_ptr &error)
{
    // The first exception is the one raised in the script; later ones do not replace it.
    if (!FExceptionRaised)
        FExceptionRaised = error;
}
