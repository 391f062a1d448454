/*
 * Turns an exception nobody handled into a crash record and one visible notice.
 * TVdApplication::notify catches it at the event loop and hands it to the framework; HandleCaught
 * unpacks the pointer and Handle records it, then chooses between the registered form's card and a
 * message box. The form is held in a QPointer, so once it is destroyed the message box is used
 * again.
 */
#include "uGlobalExceptionHandler.h"

#include "FMX.Types.h"
#include "System.SysUtils.h"
#include "Vd.CrashReporter.h"
#include "Vd.ErrorTranslator.h"
#include "uAppDialogs.h"
#include "diRunWatch.h"
#include "uMainForm.h"

#include <QPointer>

namespace {

const QString kUnexpected = QStringLiteral("Kod çalıştırılırken beklenmeyen bir hata oluştu.");

QPointer<TFrmMain> g_mainForm;

// A framework exception names its own class; any other std::exception appears as "Exception".
QString ClassNameOf(const std::exception &E)
{
    const auto *ours = dynamic_cast<const Exception *>(&E);
    return QString::fromLatin1(ours ? ours->ClassName() : "Exception");
}

QString MessageOf(const std::exception &E)
{
    const auto *ours = dynamic_cast<const Exception *>(&E);
    return ours ? ours->Message : QString::fromLocal8Bit(E.what());
}

} // namespace

TFrmMain *MainForm()
{
    return g_mainForm.data();
}

void SetMainForm(TFrmMain *AForm)
{
    g_mainForm = AForm;
}

QString TGlobalExceptionHandler::RawText(const std::exception &E)
{
    return QStringLiteral("[HATA] ") + ClassNameOf(E) + QStringLiteral(": ") + MessageOf(E);
}

QString TGlobalExceptionHandler::FriendlyText(const std::exception &E)
{
    // An empty message must skip the test below: every string contains the empty string, so a good
    // summary would be replaced by the fixed sentence.
    const QString message = MessageOf(E);
    const TVdTranslatedLog translated = TranslateRuntimeError(RawText(E));
    // The translator's summary carries the raw text; the member sees the fixed sentence then.
    if (!message.isEmpty() && translated.Summary.contains(message))
        return kUnexpected;
    return translated.Summary;
}

void TGlobalExceptionHandler::Handle(TObject *, const std::exception &E)
{
    if (dynamic_cast<const EdiScriptStopped *>(&E))
        return; // a script stopped from outside (its project closing): nothing failed
    // Recorded before any text is built or shown, so trouble while showing the notice does not
    // cost the record.
    TCrashReporter::CaptureUnhandled(&E);
    const QString friendly = FriendlyText(E);
    if (TFrmMain *form = MainForm()) {
        const TVdTranslatedLog translated = TranslateRuntimeError(RawText(E));
        form->ShowRuntimeError(friendly, ClassNameOf(E) + QStringLiteral(": ") + MessageOf(E), translated.Position);
    } else {
        TAppDialogs::Get().ShowMessage(friendly);
    }
}

void TGlobalExceptionHandler::HandleCaught(const std::exception_ptr &AError)
{
    try {
        std::rethrow_exception(AError);
    } catch (const std::exception &e) {
        Handle(nullptr, e);
    } catch (...) {
        // Something thrown that is not a std::exception has no text of its own; wrapped like this
        // it takes the same path.
        const Exception unknown(QStringLiteral("Unknown exception"));
        Handle(nullptr, unknown);
    }
}

TVdApplication::TVdApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TVdApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Nothing may cross Qt's event loop: the framework's handler takes it (and its own
        // failure is logged there).
        HandleEventException(std::current_exception());
        // The event counts as not handled.
        return false;
    }
}
