#pragma once
// TVdSessionManager: turns a built project into a running script and tears it down again.
//
// It owns at most one project session, which owns the runtime. Loading a project refuses while
// a script still runs, closes the previous session, creates a fresh runtime and session,
// prepares the engine, sets the project and user identity, validates every unit for unknown
// members and loads the units in dependency order, then compiles; running starts the entry
// unit. A failed load leaves no project loaded. Main thread only.

#include "System.Object.h"
#include "System.SysUtils.h"
#include "Vd.ProjectCatalog.h"
#include "Vd.ScriptRuntime.h"

#include <QString>

#include <functional>
#include <memory>

class TVdProjectSession;

// What the host reads of a legacy business-form opening. The parameter object belongs to the
// data-access library above the host; the program installs a reader for it at start.
struct TVdLegacyFormRequest {
    int FormTemplate = 0; // the template kind's ordinal: ftNone 0, ftItems 1 ... ftSurexams 15
    QString CustomFormName;
};
// Fills request from params; false when params is no form-opening parameter object.
using TVdLegacyFormRequestReader = std::function<bool(TObject *params, TVdLegacyFormRequest &request)>;

// Raised by OpenProject when the project compiled and its entry unit then failed while it
// ran: Message is the whole report, Detail the engine's own text.
class EProjectRunError : public Exception {
public:
    EProjectRunError(QString message, QString detail) : Exception(std::move(message)), Detail(std::move(detail)) {}
    const char *ClassName() const override { return "EProjectRunError"; }
    QString Detail;
};

class TVdSessionManager {
public:
    TVdSessionManager();
    ~TVdSessionManager();
    TVdSessionManager(const TVdSessionManager &) = delete;
    TVdSessionManager &operator=(const TVdSessionManager &) = delete;

    // Loads and compiles; raises on failure, and then no project is loaded.
    void LoadAndCompile(const TVdProject &project, TVdRuntimeLogEvent logHandler, const QString &userGuid,
                        const QString &userDisplayName, int userProfile);
    // LoadAndCompile, then RunEntry.
    void OpenProject(const TVdProject &project, TVdRuntimeLogEvent logHandler, const QString &userGuid,
                     const QString &userDisplayName, int userProfile);
    // Runs the entry unit of the loaded project.
    void RunEntry();
    // Stops and frees the session, unless a script is running (then only logs the deferral).
    void CloseSession();
    bool IsBusy() const;

    // Starts the project's unit for a legacy form kind (or the custom name): 1 when a unit was
    // started, 0 without a session or a name; raises when the project has no such unit.
    int OpenLegacyForm(int formTemplate, const QString &customFormName);
    // The same for a form-opening parameter object, read through LegacyFormRequestReader
    // (0 when no reader is installed or the object is none).
    int OpenLegacyForm(TObject *params);
    static inline TVdLegacyFormRequestReader LegacyFormRequestReader;

    // Writes the loaded project as a project file. The name is taken inside the project's files
    // folder: an absolute name or one that climbs out with ".." is refused.
    void SaveProjectAs(const QString &fileName);
    // Asks the top script form to reload its data.
    void ReloadFormData();

    // --- Diagnostics ---------------------------------------------------------------------------
    IVdScriptDebugger *Debugger() const;
    void ExportApiJSON(const QString &fileName);
    int CurrentObjectCount() const;
    bool IsCleanAfterClose() const;
    // Runs "Counter.Tick" on the main thread while a background thread tries the run guard.
    void RunBusyGuardTest();

    TVdProjectSession *Session() const { return FSession.get(); }
    const TVdProject &Project() const { return FProject; }

    // The number after the first "satır " of a validator report line; 0 without one.
    static int ExtractLineNumber(const QString &issue);
    // The unit a legacy form kind opens by default ("Product" for ftProducts); empty for none.
    static QString DefaultLegacyFormName(int formTemplate);

private:
    void LoadUnits(const TVdProject &project, const TVdRuntimeLogEvent &logHandler);
    void DiscardFailedSession();
    bool ProjectHasUnit(const QString &name) const;

    std::unique_ptr<TVdProjectSession> FSession;
    TVdProject FProject;
};
