/*
 * Searches for a python3 interpreter and answers script execution with a fixed message.
 * TvdPythonEngine builds a TPythonEngine and hands ExecScript to it, where ExecuteScript calls
 * ExecString and returns what that left in FLastOutput. FLoaded picks the message, and ExecString
 * repeats the search while it is false.
 */
#include "Vd.LegacyPython.h"

#include <QFileInfo>

const QString TPythonEngine::kNotAvailable = QStringLiteral("Python execution is not available on this platform.");
const QString TPythonEngine::kNotFound = QStringLiteral("Python runtime not found. Set TPythonEngine.PythonExecutable.");

namespace {

bool IsFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

bool TPythonEngine::LoadDll()
{
    // The environment is read only while the property is empty: a set path that is no file goes
    // straight to /usr/bin/python3.
    QString candidate = FPythonExecutable;
    if (candidate.isEmpty())
        candidate = qEnvironmentVariable("PYTHON");
    QString found;
    if (IsFile(candidate))
        found = candidate;
    else if (IsFile(QStringLiteral("/usr/bin/python3")))
        found = QStringLiteral("/usr/bin/python3");
    // Overwrites a configured path too, so after a failed search the next one starts from the
    // environment again.
    FPythonExecutable = found;
    FLoaded = !found.isEmpty();
    return FLoaded;
}

void TPythonEngine::ExecString(const QString &)
{
    // No process is started, whatever the code.
    FLastOutput = FLoaded || LoadDll() ? kNotAvailable : kNotFound;
}

void TPythonEngine::ExecStrings(TStrings *AStrings)
{
    if (!AStrings) {
        FLastOutput.clear();
        return;
    }
    ExecString(AStrings->GetText());
}

QString TPythonEngine::ExecuteScript(const QString &ACode)
{
    ExecString(ACode);
    return FLastOutput;
}

TvdPythonEngine::TvdPythonEngine(TComponent *owner) : TComponent(owner)
{
    auto *engine = new TPythonEngine(this);
    engine->setProperty("UseLastKnownVersion", true);
    SetPyEngine(engine);
    engine->LoadDll();
}

TvdPythonEngine::~TvdPythonEngine() = default;

void TvdPythonEngine::SetPyEngine(TPythonEngine *engine)
{
    // Without this return, assigning the engine already held would free it and then store it.
    if (engine == FPyEngine)
        return;
    if (TPythonEngine *old = FPyEngine.data())
        TObject::Free(old);
    FPyEngine = engine;
    if (engine)
        TLiveObjects::Hold(engine);
}

QString TvdPythonEngine::ExecScript(const QString &pyScript)
{
    if (!FPyEngine)
        return QStringLiteral("Python engine is not assigned.");
    return FPyEngine->ExecuteScript(pyScript);
}
