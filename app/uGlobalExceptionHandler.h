#pragma once
// Where every exception that nobody caught ends: a crash record of kind "unhandled", then the
// main form's runtime-error card (or a plain message before the main form exists). The event
// loop goes on.
//
// TVdApplication is the application object of the program: its notify catches what an event
// handler let escape and hands it to the framework's exception handling, which calls Handle.

#include <QApplication>
#include <exception>

class TObject;
class TFrmMain;

class TGlobalExceptionHandler {
public:
    TGlobalExceptionHandler() = delete;

    static void Handle(TObject *Sender, const std::exception &E);
    // The application's OnException: unpacks the exception and calls Handle.
    static void HandleCaught(const std::exception_ptr &AError);

    // The raw text the crash record and the translator get: "[HATA] <class>: <message>".
    static QString RawText(const std::exception &E);
    // The text shown to the member.
    static QString FriendlyText(const std::exception &E);
};

// The program's one main form, set when it is created; the exception handler reads it.
TFrmMain *MainForm();
void SetMainForm(TFrmMain *AForm);

class TVdApplication : public QApplication {
    Q_OBJECT

public:
    TVdApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
