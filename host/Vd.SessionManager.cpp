/*
 * Takes a project from its units to a running script session and back, keeping at most one session
 * in FSession and its project in FProject. Loading closes the previous session, starts an engine,
 * checks and loads the units in dependency order and compiles them; the entry unit runs after
 * that. Once the old session is closed, a failure while loading or running the entry clears both
 * fields before the exception leaves. Opening forms, debugging and exporting need a current
 * session, and a close is put off while a script runs.
 */
#include "Vd.SessionManager.h"

#include "System.SysUtils.Format.h"
#include "System.SysUtils.h"
#include "Vd.EngineScriptRuntime.h"
#include "Vd.ErrorTranslator.h"
#include "Vd.ProjectSession.h"
#include "Vd.ScriptValidator.h"
#include "Vd.SessionManager.UnitOrder.h"
#include "Vd.SystemGlobals.h"
#include "Vd.UiLan.h"
#include "Vd.VandrelRttiBridge.Forms.h"
#include "Vd.VandrelRttiBridge.h"

#include "diRunWatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Rethrows the stored failure so that the catch clauses can sort it by type; the what() bytes of a
// standard exception are read as UTF-8. The pointer must not be null: the callers pass
// std::current_exception() from inside a catch block.
QString MessageOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Exception &e) {
        return e.Message;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}

// Runs step; a failure is raised again as a new exception whose message is made of the old one.
template <class Step, class Wrap>
void Rewrapped(Step step, Wrap wrap)
{
    // What leaves here is a plain Exception, so the original type is lost. RunEntry has to
    // recognise EdiScriptStopped and therefore cannot run its unit through this helper.
    try {
        step();
    } catch (...) {
        throw Exception(wrap(MessageOf(std::current_exception())));
    }
}

// The default unit name of each legacy form kind, by the kind's ordinal.
const char *const kLegacyFormNames[] = {
    "",        "Item",     "Product", "Customer",     "Task",       "Employee",    "Thread",  "Type",
    "Member",  "Group",    "Master",  "Activity",     "ThreadDetail", "BaseCustom", "ThreadsView", "Surexam",
};

} // namespace

TVdSessionManager::TVdSessionManager() = default;

TVdSessionManager::~TVdSessionManager() = default; // the session's own destructor stops it

// ---------------------------------------------------------------------------------------------
// Loading

void TVdSessionManager::LoadAndCompile(const TVdProject &project, TVdRuntimeLogEvent logHandler,
                                       const QString &userGuid, const QString &userDisplayName, int userProfile)
{
    // Tested before CloseSession, which merely logs and returns when the session is busy. Without
    // this throw, the assignment to FSession below would destroy a session whose script is still
    // running.
    if (FSession && FSession->IsBusy())
        throw Exception(
            QStringLiteral("Proje scripti halen çalışıyor; yinelenen açma veya yenileme isteği iptal edildi."));
    CloseSession();
    FProject = project;
    try {
        FSession = std::make_unique<TVdProjectSession>(project.FirmGuid, project.Guid, project.Name,
                                                       TVdEngineScriptRuntime::Create());
        FSession->SetLogHandler(logHandler);
        if (logHandler)
            logHandler(Localize(QStringLiteral("[Setup] Preparing the script engine…|[Hazırlık] Script motoru hazırlanıyor…")));
        Rewrapped([this] { FSession->Start(); },
                  [](const QString &detail) {
                      return Format(Localize(QStringLiteral(
                                        "The script engine could not start (native class registration, before your "
                                        "script). Detail: %s|Script motoru hazırlanamadı (native sınıf kaydı, "
                                        "scriptten önce). Ayrıntı: %s")),
                                    {detail});
                  });
        // Set after CloseSession, whose last step resets the project state, and before the first
        // unit is loaded.
        TVdSystemGlobals::SetProjectIdentity(project.FirmGuid, project.Guid, project.Name);
        TVdSystemGlobals::SetUserIdentity(userGuid, userDisplayName, userProfile);

        LoadUnits(project, logHandler);

        const QString entry = EntryUnitName(project);
        // Localize picks the language before Format fills in the values, so one argument list
        // serves both texts: the halves around the bar need the same placeholders in the same
        // order.
        if (logHandler)
            logHandler(Format(Localize(QStringLiteral("[Compile] Compiling %d unit(s); entry: %s|"
                                                      "[Derleme] %d unit derleniyor; giriş: %s")),
                              {int(project.Units.size()), entry}));
        Rewrapped([this] { FSession->Compile(); },
                  [&entry](const QString &detail) {
                      return Format(Localize(QStringLiteral("The project could not be compiled. Entry unit '%s'. "
                                                            "Detail: %s|Proje derlenemedi. Giriş unit'i '%s'. Ayrıntı: %s")),
                                    {entry, detail});
                  });
    } catch (...) {
        DiscardFailedSession();
        throw;
    }
}

void TVdSessionManager::LoadUnits(const TVdProject &project, const TVdRuntimeLogEvent &logHandler)
{
    // Ordered once; each unit's text with its uses clause completed comes with it.
    const QList<TVdLoadUnit> prepared = PrepareUnits(project);
    // Every unit's declarations are known before the first unit is checked.
    for (const TVdLoadUnit &u : prepared)
        TVdScriptValidator::RegisterUserDeclaredNames(u.Unit.UnitName, u.Unit.SourceCode);

    // One unit at a time: checked, then loaded.
    for (const TVdLoadUnit &u : prepared) {
        const TVdScriptUnit &unit = u.Unit;
        if (logHandler)
            logHandler(Format(Localize(QStringLiteral("[Validate] Checking unit: %s|[Doğrulama] Unit kontrol ediliyor: %s")),
                              {unit.UnitName}));
        // The completed text, not unit.SourceCode, is both checked and loaded, so the validator
        // and the engine see the same implicit uses.
        const QString &text = u.Text;
        QStringList issues;
        TVdScriptValidator::FindUnknownMembers(unit.UnitName, text, issues);
        if (!issues.isEmpty()) {
            QString joined;
            // The reference changes the list entry itself, so the added source line appears in the
            // log loop below as well as in the exception text.
            for (QString &issue : issues) {
                const QString line = GetSourceLine(text, ExtractLineNumber(issue));
                if (!line.isEmpty())
                    issue += QLatin1Char('\n') + Localize(QStringLiteral("  Source line: |  Kaynak satır: ")) + line;
                joined += issue + QLatin1Char('\n');
            }
            if (logHandler)
                for (const QString &issue : issues)
                    logHandler(Localize(QStringLiteral("[Validate] |[Doğrulama] ")) + issue);
            // Units before this one are already in the engine; LoadAndCompile drops them together
            // with the whole session.
            throw Exception(Format(Localize(QStringLiteral(
                                       "[Validate] %d unknown property/method found; the script was not run:\n%s|"
                                       "[Doğrulama] %d tanımsız property/metot bulundu; script çalıştırılmadı:\n%s")),
                                   {int(issues.size()), joined}));
        }
        Rewrapped([&] { FSession->LoadUnit(unit.UnitName, text, unit.DesignResource); },
                  [&unit](const QString &detail) {
                      return Format(Localize(QStringLiteral("Unit '%s' could not be loaded into the script engine. "
                                                            "Detail: %s|Unit '%s' script motoruna yüklenemedi. Ayrıntı: %s")),
                                    {unit.UnitName, detail});
                  });
    }
}

void TVdSessionManager::DiscardFailedSession()
{
    // Emptying FSession first makes the manager report no session while Stop runs. It is already
    // null when building the session itself failed.
    std::unique_ptr<TVdProjectSession> failed = std::move(FSession);
    FProject = TVdProject();
    if (!failed)
        return;
    // Stopped now, so its hooks catch nothing of the next project; freed once the current
    // call has unwound.
    failed->SetLogHandler(nullptr);
    try {
        failed->Stop();
    } catch (...) {
        // The load's own failure is the one the caller sees.
    }
    // The queued call deletes the session when the application's event loop next handles it, so
    // ownership passes to a raw pointer the lambda can copy. With no application object, the
    // unique_ptr frees the session on return.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        TVdProjectSession *raw = failed.release();
        QMetaObject::invokeMethod(app, [raw] { delete raw; }, Qt::QueuedConnection);
    }
}

void TVdSessionManager::OpenProject(const TVdProject &project, TVdRuntimeLogEvent logHandler, const QString &userGuid,
                                    const QString &userDisplayName, int userProfile)
{
    LoadAndCompile(project, std::move(logHandler), userGuid, userDisplayName, userProfile);
    RunEntry();
}

// ---------------------------------------------------------------------------------------------
// Running and closing

void TVdSessionManager::RunEntry()
{
    // Copied out now, because the failure paths below clear FProject before the message is built.
    const QString entry = EntryUnitName(FProject);
    // A project without an entry unit stays loaded; it is just not started.
    if (!FSession || entry.isEmpty())
        return;
    FSession->LogMessage(Format(Localize(QStringLiteral("[Run] Starting unit: %s|[Çalıştırma] Unit başlatılıyor: %s")),
                                {entry}));
    try {
        FSession->RunUnit(entry);
    } catch (const EdiScriptStopped &) {
        // Stopped from outside (the member, the program closing): no failure of the project.
        std::unique_ptr<TVdProjectSession> stopped = std::move(FSession);
        FProject = TVdProject();
        stopped.reset();
        throw;
    } catch (...) {
        // The text is taken before the session is destroyed. The error carries it twice, inside
        // the localized sentence and on its own, so a caller can show the bare message.
        const QString detail = MessageOf(std::current_exception());
        std::unique_ptr<TVdProjectSession> failed = std::move(FSession);
        FProject = TVdProject();
        failed.reset();
        throw EProjectRunError(
            Format(Localize(QStringLiteral(
                       "A native error occurred while running unit '%s'. Compile succeeded. Detail: %s|"
                       "Unit '%s' çalışırken native hata oluştu. Derleme başarılıydı. Ayrıntı: %s")),
                   {entry, detail}),
            detail);
    }
}

void TVdSessionManager::CloseSession()
{
    if (!FSession)
        return;
    // The session and project stay as they are, and nothing here repeats the close: a caller that
    // needs it must ask again once IsBusy is false.
    if (FSession->IsBusy()) {
        FSession->LogMessage(Localize(QStringLiteral("[Session] Close was deferred because the script is still running.|"
                                                     "[Oturum] Script çalışırken gelen kapatma isteği ertelendi.")));
        return;
    }
    // Moved to a local so that the manager reports no session while Stop runs. The object lives to
    // the end of the method, which lets it still count its objects and log after stopping.
    std::unique_ptr<TVdProjectSession> session = std::move(FSession);
    FProject = TVdProject();
    const int before = session->ObjectCount();
    session->Stop();
    session->LogMessage(Format(Localize(QStringLiteral("[Session] Closed — objects: %d -> %d|"
                                                       "[Oturum] Kapatıldı — nesne: %d -> %d")),
                               {before, session->ObjectCount()}));
    TVdSystemGlobals::ResetProjectState();
}

bool TVdSessionManager::IsBusy() const
{
    return FSession && FSession->IsBusy();
}

// ---------------------------------------------------------------------------------------------
// Script services

QString TVdSessionManager::DefaultLegacyFormName(int formTemplate)
{
    // An ordinal outside the table gives an empty name, as does 0, whose entry is blank. With 16
    // entries, 3 gives Customer, 15 gives Surexam and 16 gives nothing.
    constexpr int count = int(std::size(kLegacyFormNames));
    return formTemplate >= 0 && formTemplate < count ? QString::fromLatin1(kLegacyFormNames[formTemplate]) : QString();
}

bool TVdSessionManager::ProjectHasUnit(const QString &name) const
{
    for (const TVdScriptUnit &unit : FProject.Units)
        if (SameText(unit.UnitName, name))
            return true;
    return false;
}

// Returns 0 when there is no session or no name to look for, and 1 after the unit has run; a name
// that matches no unit raises an exception. A custom name takes precedence over the form kind.
int TVdSessionManager::OpenLegacyForm(int formTemplate, const QString &customFormName)
{
    if (!FSession)
        return 0;
    QString name = Trim(customFormName);
    if (name.isEmpty())
        name = DefaultLegacyFormName(formTemplate);
    if (name.isEmpty())
        return 0;
    // Tried in this order, and the first unit that exists wins. Kind 3 without a custom name tries
    // Customer, uCustomer, FrmCustomer, uCustomerForm and CustomerForm.
    const QString candidates[] = {name, QStringLiteral("u") + name, QStringLiteral("Frm") + name,
                                  QStringLiteral("u") + name + QStringLiteral("Form"), name + QStringLiteral("Form")};
    for (const QString &candidate : candidates)
        if (ProjectHasUnit(candidate)) {
            FSession->RunUnit(candidate);
            return 1;
        }
    throw Exception(Format(QStringLiteral("Açılacak form unit'i projede bulunamadı: %s"), {name}));
}

int TVdSessionManager::OpenLegacyForm(TObject *params)
{
    TVdLegacyFormRequest request;
    // The order of the tests matters: the reader is called only when there are parameters and a
    // reader is installed. A false result from it counts as nothing to open.
    if (!params || !LegacyFormRequestReader || !LegacyFormRequestReader(params, request))
        return 0;
    return OpenLegacyForm(request.FormTemplate, request.CustomFormName);
}

void TVdSessionManager::SaveProjectAs(const QString &fileName)
{
    const QString name = Trim(fileName);
    if (name.isEmpty())
        throw Exception(QStringLiteral("Proje dosya adı boş olamaz."));
    // A script names a file of its own project, never a place elsewhere on the disk.
    bool climbs = false;
    // Whole parts are compared, with both separators treated alike: a\..\b splits into a, .. and b
    // and is refused, while notes..old has no such part. The replacement works on a copy, so name
    // keeps its own separators.
    for (const QString &part : QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/')))
        climbs = climbs || part == QLatin1String("..");
    if (climbs || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) || QDir::isAbsolutePath(name))
        throw Exception(Format(QStringLiteral("Proje dosyası yalnızca projenin dosya klasörüne kaydedilebilir: %s"),
                               {name}));
    // The project's own folder is found from the GUIDs in FProject, which closing empties, so
    // without a session the file goes under the projects root.
    const QString folder = FSession ? TVdSystemGlobals::ProjectFilesPath(FProject.FirmGuid, FProject.Guid)
                                    : TVdSystemGlobals::AssetsProjectsRoot();
    const QString path = QDir(folder).filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    SaveProjectsFile(path, {FProject});
}

void TVdSessionManager::ReloadFormData()
{
    TVdFormBridge::ReloadActiveFormData();
}

// ---------------------------------------------------------------------------------------------
// Diagnostics

IVdScriptDebugger *TVdSessionManager::Debugger() const
{
    // Also null when the runtime does not implement the debugger interface, so callers must test
    // the result.
    return FSession ? dynamic_cast<IVdScriptDebugger *>(FSession->Runtime()) : nullptr;
}

void TVdSessionManager::ExportApiJSON(const QString &fileName)
{
    if (!FSession || !FSession->Runtime())
        throw Exception(QStringLiteral("Script API export requires an active compiled session (Compile first)."));
    if (Trim(fileName).isEmpty())
        throw Exception(QStringLiteral("Script API export path is empty."));
    FSession->Runtime()->ExportApiJSON(fileName);
}

int TVdSessionManager::CurrentObjectCount() const
{
    return FSession ? FSession->ObjectCount() : 0;
}

bool TVdSessionManager::IsCleanAfterClose() const
{
    // The hooks live outside the session, so an empty FSession alone does not show that they were
    // removed.
    return !FSession && !TVandrelRttiBridge::ObjectCreatedHook && !TVandrelRttiBridge::ScriptLogHook
           && !TVandrelRttiBridge::RunUnitHook && !TVandrelRttiBridge::SleepHook;
}

int TVdSessionManager::ExtractLineNumber(const QString &issue)
{
    // The number is read from right after the first marker, six characters on: "satır 42:" gives
    // 42. No marker, or no digit after it, gives 0.
    const qsizetype at = issue.indexOf(QStringLiteral("satır "));
    if (at < 0)
        return 0;
    qint64 number = 0;
    for (qsizetype i = at + 6; i < issue.size() && issue[i] >= QLatin1Char('0') && issue[i] <= QLatin1Char('9'); ++i) {
        number = number * 10 + (issue[i].unicode() - '0');
        // Checked after each digit, so the qint64 cannot overflow on a long run of digits and the
        // cast to int below keeps the value.
        if (number > 1000000000)
            return 0; // no source has that many lines
    }
    return int(number);
}

void TVdSessionManager::RunBusyGuardTest()
{
    if (!FSession)
        return;
    if (!ProjectHasUnit(QStringLiteral("Counter"))) {
        FSession->LogMessage(Localize(QStringLiteral(
            "[Demo] Open the Counter Demo project for the busy-guard test (Counter unit required)|"
            "[Demo] Busy-guard testi için Sayaç Demo projesini açın (Counter unit gerekli)")));
        return;
    }
    FSession->LogMessage(Localize(QStringLiteral("[Demo] Busy-guard test starting: main thread will stay busy for 2s|"
                                                 "[Demo] Busy-guard testi başlıyor: ana thread 2 sn meşgul kalacak")));
    std::atomic<int> busy{0};
    TVdProjectSession *session = FSession.get();
    // The probe asks for the run slot after 300 ms, when the call on this thread should still hold
    // it. A slot it does get is given back at once, or the session would stay busy. It uses busy
    // by reference and session as a raw pointer, so both must outlive the thread.
    std::thread probe([session, &busy] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (session->TryEnterRun())
            session->LeaveRun();
        else
            busy.store(1);
    });
    try {
        session->RunProc(QStringLiteral("Counter.Tick"));
    } catch (...) {
        // Destroying a std::thread that is still joinable terminates the program, so the failure
        // path joins the probe too.
        probe.join();
        throw;
    }
    probe.join();
    // Read after the join, so the probe's answer is final. Zero means the slot was free at that
    // moment, for instance because Counter.Tick ended within 300 ms, and does not prove that the
    // guard fails.
    session->LogMessage(busy.load() ? Localize(QStringLiteral("[Demo] Background call 2 was REJECTED — busy-guard is working|"
                                                              "[Demo] Arka plandan gelen 2. çağrı REDDEDİLDİ — busy-guard çalışıyor"))
                                    : Localize(QStringLiteral("[Demo] Background call 2 was not seen as busy (timing missed)|"
                                                              "[Demo] Arka plandan gelen 2. çağrı meşgul BULUNAMADI (zamanlama tutmadı)")));
    session->LogMessage(Localize(QStringLiteral("[Demo] Main thread call finished|[Demo] Ana thread çağrısı tamamlandı")));
}
