/*
 * Drives one script runtime through prepare, run and stop, sending its own log lines and the
 * runtime's to a single optional handler. Start and Stop move the state around the runtime call,
 * while LoadUnit and RunUnit pass straight through without looking at the state. The runtime is
 * shared, so the handler placed in it lasts only as long as this object.
 */
#include "Vd.ProjectSessionLegacy.h"

#include "System.SysUtils.Format.h"
#include "Vd.UiLan.h"

TVdProjectSessionLegacy::TVdProjectSessionLegacy(const QString &firmGuid, const QString &projectGuid,
                                                 const QString &projectName, std::shared_ptr<IVdScriptRuntime> runtime)
    : FFirmGUID(firmGuid), FProjectGUID(projectGuid), FProjectName(projectName), FRuntime(std::move(runtime))
{
    // Tests the member, because the parameter has already been moved from.
    if (!FRuntime)
        throw EArgumentNilException(QStringLiteral("ARuntime"));
    FRuntime->SetLogHandler([this](const QString &line) { Log(line); });
}

TVdProjectSessionLegacy::~TVdProjectSessionLegacy()
{
    if (FState == TVdProjectSessionState::psRunning) {
        try {
            Stop();
        } catch (...) {
            // A destructor must not raise.
        }
    }
    // The handler captures this and another owner may keep the runtime alive. It is removed after
    // Stop so that the lines logged while stopping still arrive.
    FRuntime->SetLogHandler(nullptr);
}

void TVdProjectSessionLegacy::Log(const QString &line) const
{
    if (FOnLog)
        FOnLog(line);
}

void TVdProjectSessionLegacy::Start()
{
    if (FState == TVdProjectSessionState::psRunning)
        return;
    // If Prepare raises, the state stays psStarting, which Stop accepts.
    FState = TVdProjectSessionState::psStarting;
    Log(Format(Localize(QStringLiteral("[Legacy] Starting: %s|[Eski mimari] Başlatılıyor: %s")), {FProjectName}));
    FRuntime->Prepare();
    FState = TVdProjectSessionState::psRunning;
    Log(Localize(QStringLiteral("[Legacy] Running|[Eski mimari] Çalışıyor")));
}

void TVdProjectSessionLegacy::Stop()
{
    // A repeated call, or one made from a log handler while stopping, returns here.
    if (FState != TVdProjectSessionState::psCreated && FState != TVdProjectSessionState::psStarting
        && FState != TVdProjectSessionState::psRunning)
        return;
    FState = TVdProjectSessionState::psStopping;
    Log(Localize(QStringLiteral("[Legacy] Stopping (objects are not released)|"
                                "[Eski mimari] Durduruluyor (nesneler serbest bırakılmıyor)")));
    try {
        FRuntime->Stop();
    } catch (...) {
        FState = TVdProjectSessionState::psStopped;
        throw;
    }
    FState = TVdProjectSessionState::psStopped;
    Log(Localize(QStringLiteral("[Legacy] Stopped; script forms may still be in memory|"
                                "[Eski mimari] Durduruldu; script formları bellekte kalmış olabilir")));
}

void TVdProjectSessionLegacy::LoadUnit(const QString &unitName, const QString &sourceCode)
{
    FRuntime->AddUnit(unitName, sourceCode, QString());
}

void TVdProjectSessionLegacy::RunUnit(const QString &unitName)
{
    FRuntime->RunUnit(unitName);
}
