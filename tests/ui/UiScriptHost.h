#pragma once
// A scripter prepared as a project's is (the whole registration, the component families
// included) for running small Pascal units; ShowMessage texts are kept, and the objects the
// creation hook is told of are recorded.

#include "Vd.Scripter.h"
#include "Vd.ScriptRegistry.h"
#include "Vd.VandrelRttiBridge.h"

#include "FMX.ScripterMachine.h"
#include "diConvert.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <vector>

class TUiScriptHost : public IScripterDialogs {
public:
    TUiScriptHost()
    {
        SetScripterDialogs(this);
        TVdScriptRegistry::RegisterTo(&scripter);
        TVandrelRttiBridge::ObjectCreatedHook = [this](TObject *object) { created.push_back(object); };
    }
    ~TUiScriptHost() override
    {
        TVandrelRttiBridge::ObjectCreatedHook = nullptr;
        TVandrelRttiBridge::ObjectDestroyedHook = nullptr;
        SetScripterDialogs(nullptr);
    }

    void ShowMessage(const QString &msg) override { shown << msg; }
    bool InputQuery(const QString &, const QString &, QString &) override { return false; }
    bool Confirm(const QString &) override { return false; }

    // Compiles and runs a Pascal unit; an error of either reaches the caller.
    void Run(const QString &source)
    {
        TdiDirova *unit = scripter.AddScriptOf(slMRVPascal, source);
        scripter.SetCurrentScript(unit);
        scripter.Compile();
        scripter.Execute();
    }

    // Runs the unit and answers the text of the error it ended with (empty when none).
    QString RunForError(const QString &source)
    {
        try {
            Run(source);
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }

    // Runs a unit and takes it out again, so the next one starts alone; the error it ended
    // with, if any (the messages it showed start afresh).
    QString RunAlone(const QString &source)
    {
        shown.clear();
        TdiDirova *unit = scripter.AddScriptOf(slMRVPascal, source);
        QString error;
        try {
            scripter.SetCurrentScript(unit);
            scripter.Compile();
            scripter.Execute();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        scripter.Scripts().Delete(scripter.Scripts().IndexOf(unit));
        return error;
    }

    // The object a message gave as its number.
    template <typename T>
    T *Shown(int index) const
    {
        return ObjectFromHandle<T>(shown.at(index).toLongLong());
    }

    TVdScripter scripter;
    QStringList shown;
    std::vector<TObject *> created;
};

// Lets deferred frees happen.
inline void ProcessDeferred()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}
