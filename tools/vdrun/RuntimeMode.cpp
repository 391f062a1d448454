// vdrun --runtime FILE
//
// FILE becomes the unit "Main" of a project run through the script runtime, as the project host
// runs one: prepared, its text prepared, compiled, run. A unit its uses clause names that is not
// loaded yet is read from FILE's folder as NAME.pas, NAME.mrv or NAME.bas (the first found; its
// dialect is detected from its text, as for project units), with its form design from NAME.fmx
// or NAME.dfm beside it when there is one. The run log goes to standard error, ShowMessage to
// standard output; text input and yes/no questions read a line of standard input. The project's
// name (Vandrel.AppProjectName, the title Application.Title starts with) is FILE's name without
// its extension, as a project the host runs bears its own name.
//
// The run is a project session's, as in the host: when it ends the session closes the forms
// and frees what the script made and left, so that nothing the run made outlives it.

#include "RuntimeMode.h"

#include "Vd.ComponentFamilies.h"
#include "Vd.EngineScriptRuntime.h"
#include "Vd.FormSeams.h"
#include "Vd.ProjectSession.h"
#include "Vd.ScriptRegistry.h"
#include "Vd.SystemGlobals.h"
#include "Vd.VandrelGlobalObj.h"

#include "FMX.Media.Qt.h"
#include "FMX.ScripterMachine.h"
#include "System.SysUtils.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <iostream>
#include <string>
#include <utility>

namespace {

void WriteLine(FILE *out, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out);
    std::fputc('\n', out);
}

bool ReadLine(QString &value)
{
    std::string line;
    if (!std::getline(std::cin, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    value = QString::fromUtf8(line.data(), qsizetype(line.size()));
    return true;
}

// The console as the runtime's dialog service.
class TConsoleDialogs final : public IScripterDialogs {
public:
    void ShowMessage(const QString &msg) override
    {
        WriteLine(stdout, msg);
        std::fflush(stdout);
    }
    bool InputQuery(const QString &, const QString &, QString &value) override { return ReadLine(value); }
    // A line that begins with y or Y is yes; the end of the input is no.
    bool Confirm(const QString &question) override
    {
        ShowMessage(question);
        QString answer;
        return ReadLine(answer) && (answer.startsWith(QLatin1Char('y')) || answer.startsWith(QLatin1Char('Y')));
    }
};

// The file's text, decoded from the file mapped into memory: a large unit's bytes never take a
// heap block of their own beside its text.
bool ReadText(const QString &path, QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size > 0) {
        if (const uchar *bytes = file.map(0, size)) {
            text = QString::fromUtf8(reinterpret_cast<const char *>(bytes), qsizetype(size));
            file.unmap(const_cast<uchar *>(bytes));
            return true;
        }
    }
    text = QString::fromUtf8(file.readAll());
    return true;
}

// Loads a used unit from the folder on demand. Only plain names are looked up: a uses clause
// names units, never paths.
void LoadUnitsBeside(TVdEngineScriptRuntime &runtime, const QDir &folder)
{
    runtime.Scripter()->OnLoadLibrary = [&runtime, folder](TObject *, const QString &name, bool isDefault,
                                                           TdiDirovaerLibrary *&library, bool &handled) {
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
            name.startsWith(QLatin1Char('.')))
            return;
        for (const char *extension : {".pas", ".mrv", ".bas"}) {
            QString source;
            if (!ReadText(folder.filePath(name + QLatin1String(extension)), source))
                continue;
            QString design;
            if (!ReadText(folder.filePath(name + QStringLiteral(".fmx")), design))
                ReadText(folder.filePath(name + QStringLiteral(".dfm")), design);
            runtime.AddUnit(name, std::exchange(source, QString()), design);
            library = runtime.Scripter()->LoadLibrary(name, isDefault, true);
            handled = library != nullptr;
            return;
        }
    };
}

} // namespace

int RunThroughRuntime(int argc, char **argv, const char *file)
{
    // Script forms need a GUI application; without a display it works off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The component layers fill the registry's family slots and add their class lookups here,
    // before anything registers; then the form-text reader learns the streaming classes.
    VdInstallComponentFamilies();
    // A file run has no project host: asset names resolve to nothing, files and web
    // addresses load.
    TVdFormSeams::Install({});
    // Sounds play through Qt Multimedia, loaded when a script first opens one.
    InstallQtMediaDevice();
    TVdScriptRegistry::InitializeProcess();

    const QString path = QString::fromLocal8Bit(file);
    QString source;
    if (!ReadText(path, source)) {
        std::fprintf(stderr, "vdrun: cannot open '%s'\n", file);
        return 2;
    }
    QString design;
    const QFileInfo info(path);
    if (!ReadText(info.dir().filePath(info.completeBaseName() + QStringLiteral(".fmx")), design))
        ReadText(info.dir().filePath(info.completeBaseName() + QStringLiteral(".dfm")), design);

    TConsoleDialogs dialogs;
    SetScripterDialogs(&dialogs);
    int code = 0;
    {
        auto runtime = TVdEngineScriptRuntime::Create();
        LoadUnitsBeside(*runtime, info.absoluteDir());
        TVdProjectSession session(QString(), QString(), info.completeBaseName(), runtime);
        session.SetLogHandler([](const QString &line) { WriteLine(stderr, line); });
        auto report = [&code](const Exception &e) {
            std::fflush(stdout);
            WriteLine(stderr, e.Message);
            code = 1;
        };
        try {
            session.Start();
            TVdSystemGlobals::EnsureGlobalObject().setProperty("AppProjectName", info.completeBaseName());
            // The unit keeps the text it compiles: this copy goes before the compile.
            session.LoadUnit(QStringLiteral("Main"), std::exchange(source, QString()), design);
            session.Compile();
            session.RunUnit(QStringLiteral("Main"));
        } catch (const Exception &e) {
            report(e);
        }
        std::fflush(stdout);
        try {
            session.Stop();
        } catch (const Exception &e) {
            report(e);
        }
        // The forms the session closed go on the event loop's next turn.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::fflush(stdout);
    }
    SetScripterDialogs(nullptr);
    return code;
}
