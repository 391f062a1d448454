#pragma once
// The main form's own questions and notices: the asynchronous yes/no question (deleting the
// account), the question whether to stop a script that does not answer, and the plain message an error shows before the main form exists. A seam: the
// program asks through Qt's message boxes, tests install an answerer.

#include <QString>
#include <functional>

class IAppDialogs {
public:
    virtual ~IAppDialogs() = default;
    virtual void ShowMessage(const QString &AText) = 0;
    // A warning with Yes and No, No the default; AOnResult(true) only for Yes. Returns at once.
    virtual void AskWarningYesNo(const QString &AText, std::function<void(bool AYes)> AOnResult) = 0;
    // Takes down the questions still open, each answered No (a sign-out).
    virtual void DismissQuestions() {}
    // A script keeps the program from answering: "Durdur" (true) or "Bekle" (false, the
    // default). Returns once answered; the event loop runs meanwhile. The question stands on the
    // program's window and holds the input of the other windows, but not a close of the
    // program's window.
    virtual bool AskStopScript(const QString &AText) { (void)AText; return false; }
    // The project is closing (its window, the program's window): the stop question still up
    // goes, answered with neither button (AskStopScript returns false; the close stops the
    // script).
    virtual void EndStopQuestion() {}
};

class TAppDialogs {
public:
    static IAppDialogs &Get();
    // nullptr restores Qt's message boxes. The caller keeps the service alive.
    static void Set(IAppDialogs *ADialogs);
};
