#pragma once
// TVdProjectSessionLegacy: the older, simpler project session, kept for comparison. It installs
// no hooks, tracks no objects and has no run guard; stopping it leaves script forms in memory.
// Nothing in the program creates it.

#include "Vd.ProjectSession.h"

class TVdProjectSessionLegacy {
public:
    TVdProjectSessionLegacy(const QString &firmGuid, const QString &projectGuid, const QString &projectName,
                            std::shared_ptr<IVdScriptRuntime> runtime);
    ~TVdProjectSessionLegacy();
    TVdProjectSessionLegacy(const TVdProjectSessionLegacy &) = delete;
    TVdProjectSessionLegacy &operator=(const TVdProjectSessionLegacy &) = delete;

    void Start();
    void Stop();
    // A unit without a design.
    void LoadUnit(const QString &unitName, const QString &sourceCode);
    void RunUnit(const QString &unitName);
    void SetLogHandler(TVdRuntimeLogEvent handler) { FOnLog = std::move(handler); }
    TVdProjectSessionState State() const { return FState; }

private:
    void Log(const QString &line) const;

    QString FFirmGUID;
    QString FProjectGUID;
    QString FProjectName;
    std::shared_ptr<IVdScriptRuntime> FRuntime;
    TVdRuntimeLogEvent FOnLog;
    TVdProjectSessionState FState = TVdProjectSessionState::psCreated;
};
