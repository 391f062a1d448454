// The system globals' state: the global object, the identity in it, the folders and the
// service-handler slots.

#include "Vd.SystemGlobals.h"

#include "Vd.SystemGlobals.Objects.h"
#include "Vd.VandrelGlobalObj.h"

#include "System.SysUtils.h"
#include "System.SysUtils.Format.h"

#include <QDir>
#include <QStandardPaths>

#include <memory>

namespace {

std::unique_ptr<TVandrelGlobalObj> g_globalObject;

QString DocumentsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Makes folder with its parents, or raises the file-system error.
QString ForceFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw EInOutError(QStringLiteral("Cannot create the folder \"%1\"").arg(folder));
    return folder;
}

QString WithDelimiter(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

TVandrelGlobalObj *TVdSystemGlobals::GlobalObject()
{
    return g_globalObject.get();
}

TVandrelGlobalObj &TVdSystemGlobals::EnsureGlobalObject()
{
    if (!g_globalObject) {
        // Every date and time the system converts uses these formats, whatever the locale.
        TFormatSettings settings = FormatSettings();
        settings.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
        settings.DateSeparator = QLatin1Char('.');
        settings.LongTimeFormat = QStringLiteral("hh:nn:ss");
        settings.TimeSeparator = QLatin1Char(':');
        SetFormatSettings(settings);
        g_globalObject = std::make_unique<TVandrelGlobalObj>();
    }
    return *g_globalObject;
}

// ---------------------------------------------------------------------------------------------
// Folders

QString TVdSystemGlobals::AssetsProjectsRoot()
{
    return ForceFolder(QDir(DocumentsPath()).filePath(QStringLiteral("Assets/Projects")));
}

QString TVdSystemGlobals::SafeFolderName(const QString &name, const QString &fallback)
{
    static const QString kUnsafe = QStringLiteral("\\/:*?\"<>|");
    QString safe = Trim(name);
    for (QChar &c : safe)
        if (kUnsafe.contains(c))
            c = QLatin1Char('_');
    while (safe.contains(QLatin1String("..")))
        safe.replace(QLatin1String(".."), QLatin1String("_"));
    return safe.isEmpty() ? fallback : safe;
}

QString TVdSystemGlobals::ProjectFilesPath(const QString &firmGuid, const QString &projectGuid)
{
    const QString folder = QDir(AssetsProjectsRoot())
                               .filePath(SafeFolderName(firmGuid, QStringLiteral("UnknownFirm")) + QLatin1Char('/') +
                                         SafeFolderName(projectGuid, QStringLiteral("UnknownProject")));
    return WithDelimiter(ForceFolder(folder));
}

QString TVdSystemGlobals::TemporaryPath()
{
    return WithDelimiter(ForceFolder(QDir(DocumentsPath()).filePath(QStringLiteral("Assets/Temp"))));
}

// ---------------------------------------------------------------------------------------------
// Identity

// The host may name the project before any scripter exists: the identity is kept, not dropped.
void TVdSystemGlobals::SetProjectIdentity(const QString &firmGuid, const QString &projectGuid, const QString &projectName)
{
    EnsureGlobalObject().SetProjectIdentity(firmGuid, projectGuid, projectName, ProjectFilesPath(firmGuid, projectGuid));
}

void TVdSystemGlobals::SetUserIdentity(const QString &userGuid, const QString &userDisplayName, int userProfile)
{
    EnsureGlobalObject().SetUserIdentity(userGuid, userDisplayName, userProfile);
}

QString TVdSystemGlobals::CurrentAppFilesPath()
{
    return g_globalObject ? g_globalObject->AppFilesPath() : WithDelimiter(AssetsProjectsRoot());
}

QString TVdSystemGlobals::CurrentProjectGuid()
{
    return g_globalObject ? g_globalObject->ProjectGUID() : QString();
}

QString TVdSystemGlobals::CurrentUserGuid()
{
    return g_globalObject ? g_globalObject->AppUserGUID() : QString();
}

void TVdSystemGlobals::AssignGlobalBitmap(const TBitmap *bitmap)
{
    if (bitmap)
        EnsureGlobalObject().AssignGlobalBitmap(bitmap);
}

void TVdSystemGlobals::ResetProjectState()
{
    if (g_globalObject)
        g_globalObject->ResetProjectState(WithDelimiter(AssetsProjectsRoot()));
}

void TVdSystemGlobals::ClearServiceHandlers()
{
    CloudQueryHandler = nullptr;
    CloudPostHandler = nullptr;
    CloudSqlHandler = nullptr;
    ProjectUserDataHandler = nullptr;
    NotificationsHandler = nullptr;
    OpenFormHandler = nullptr;
    SaveProjectHandler = nullptr;
    ReloadFormDataHandler = nullptr;
    SendMailHandler = nullptr;
}

void TVdSystemGlobals::ReleaseAll()
{
    ClearServiceHandlers();
    ListAssetsHandler = nullptr;
    AddAssetHandler = nullptr;
    PickImageHandler = nullptr;
    ShowUserProfilePanel = nullptr;
    g_globalObject.reset();
}
