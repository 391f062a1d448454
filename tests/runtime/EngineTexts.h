#pragma once
// The texts the engine really produces: a failing unit compiled and run, its error message
// taken as it leaves the engine.

#include "Vd.Scripter.h"

#include "FMX.ScripterMachine.h"
#include "System.SysUtils.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

// Script dialogs that answer at once: a message is kept, a question gets the answer set.
class TAnsweringDialogs : public IScripterDialogs {
public:
    TAnsweringDialogs() { SetScripterDialogs(this); }
    ~TAnsweringDialogs() override { SetScripterDialogs(nullptr); }
    void ShowMessage(const QString &msg) override { Shown << msg; }
    bool InputQuery(const QString &, const QString &, QString &value) override
    {
        value = InputAnswer;
        return InputConfirmed;
    }
    bool Confirm(const QString &question) override
    {
        Asked << question;
        if (OnConfirm)
            OnConfirm();
        return ConfirmAnswer;
    }
    QStringList Shown;
    QStringList Asked;
    bool ConfirmAnswer = false;
    std::function<void()> OnConfirm; // runs while the question is open
    QString InputAnswer;
    bool InputConfirmed = false;
};

struct TUnitText {
    const char *Name;
    const char *Source;
};

// Compiles and runs the first of units (the others are there for its uses clause); the error
// message, or an empty text when all went well.
inline QString EngineErrorOf(std::vector<TUnitText> units)
{
    TAnsweringDialogs dialogs;
    TVdScripter scripter;
    TdiDirova *main = nullptr;
    for (const TUnitText &unit : units) {
        TdiDirova *script = scripter.AddScript(QString::fromUtf8(unit.Source));
        script->SetUnitName(QString::fromUtf8(unit.Name));
        if (!main)
            main = script;
    }
    scripter.SetCurrentScript(main);
    try {
        scripter.Compile();
        scripter.Execute();
    } catch (const Exception &e) {
        return e.Message;
    }
    return QString();
}

inline QString EngineErrorOf(const char *source)
{
    return EngineErrorOf({{"Main", source}});
}
