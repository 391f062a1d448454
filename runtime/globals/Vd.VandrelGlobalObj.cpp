/*
 * Keeps the state that scripts share through the global object: identity, result and variable
 * slots, a bitmap, a location manager and a bag of named values. The constructor fills in paths
 * and makes the two string lists, while the bitmap and the location manager come from getters that
 * make them when needed. The system globals supply the manager's factory and the projects root.
 * ResetProjectState empties the project's part between projects, and SetProjectIdentity then fills
 * it for the next one.
 */
#include "Vd.VandrelGlobalObj.h"

#include "Vd.SystemGlobals.h"
#include "Vd.UiLan.h"

#include "FMX.Graphics.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// Both lists are made here because later code, such as ResetProjectState, uses them without a null
// check.
TVandrelGlobalObj::TVandrelGlobalObj(QObject *)
    : FGlobalVariableStringList(MakeHeld<TStringList>()),
      FCommonResultJSON(MakeHeld<TStringList>())
{
    // Qt can tell the application's folder only once an application object exists; without one,
    // the documents folder stands in.
    FAppBasePath = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (FAppBasePath.isEmpty())
        FAppBasePath = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    FAppFilesPath = TVdSystemGlobals::AssetsProjectsRoot() + QLatin1Char('/');
    FPlatformIsTurkish = IsTurkishLocale();
    // An early attempt: if the factory slot is still empty, the next call to LocationManager tries
    // again.
    LocationManager();
}

TVandrelGlobalObj::~TVandrelGlobalObj()
{
    FHoldScreen = false;
    ReleaseDatabases();
}

TPersistent *TVandrelGlobalObj::LocationManager()
{
    if (!FLocationManager && TVdSystemGlobals::MakeLocationManager) {
        FLocationManager = TVdSystemGlobals::MakeLocationManager();
        if (FLocationManager)
            TLiveObjects::Hold(FLocationManager.get());
    }
    return FLocationManager.get();
}

QString TVandrelGlobalObj::LocationValue()
{
    // The stored text is the starting value, so it is what returns when there is no manager or the
    // call by name fails.
    QString value = FLocationValue;
    if (TPersistent *manager = LocationManager())
        QMetaObject::invokeMethod(manager, "GetLocationInfo", Qt::DirectConnection, Q_RETURN_ARG(QString, value));
    return value;
}

void TVandrelGlobalObj::StartCurrentLocation()
{
    // Set even when no manager can be made, so the flag tells that a location was asked for, not
    // that a sensor runs.
    FLocationIsActive = true;
    if (TPersistent *manager = LocationManager())
        QMetaObject::invokeMethod(manager, "StartLocationSensor", Qt::DirectConnection);
}

void TVandrelGlobalObj::SetProjectIdentity(const QString &firmGuid, const QString &projectGuid,
                                           const QString &projectName, const QString &filesPath)
{
    FFirmGUID = firmGuid;
    FProjectGUID = projectGuid;
    FAppProjectName = projectName;
    FAppFilesPath = filesPath;
}

void TVandrelGlobalObj::SetUserIdentity(const QString &userGuid, const QString &displayName, int profile)
{
    FAppUserGUID = userGuid;
    FAppUserDisplayName = displayName;
    FAppUserProfile = profile;
}

void TVandrelGlobalObj::SetGlobalVariableStringList(TStringList *list)
{
    if (!FGlobalVariableStringList)
        FGlobalVariableStringList = MakeHeld<TStringList>();
    if (!list)
        FGlobalVariableStringList->Clear();
    else if (list != FGlobalVariableStringList.get())
        FGlobalVariableStringList->Assign(*list);
}

TBitmap *TVandrelGlobalObj::GlobalBitmap()
{
    if (!FGlobalBitmap)
        FGlobalBitmap = MakeHeld<TBitmap>();
    return FGlobalBitmap.get();
}

void TVandrelGlobalObj::AssignGlobalBitmap(const TBitmap *bitmap)
{
    if (bitmap && bitmap != FGlobalBitmap.get())
        GlobalBitmap()->Assign(bitmap);
}

void TVandrelGlobalObj::GlobalBitmapSaveToFile(const QString &fileName)
{
    // Tests the field, since the GlobalBitmap getter would make a bitmap just to find it empty.
    if (!FGlobalBitmap || FGlobalBitmap->IsEmpty())
        throw EInvalidOperation(QStringLiteral("GlobalBitmapSaveToFile: kaydedilecek GlobalBitmap boş."));
    if (Trim(fileName).isEmpty())
        throw EArgumentException(QStringLiteral("GlobalBitmapSaveToFile: dosya adı boş olamaz."));
    // With the files folder "/data/p", the name "out/a.png" becomes "/data/p/out/a.png", and
    // "/data/p/out" is created before the save.
    QString path = fileName;
    if (QDir::isRelativePath(path))
        path = QDir(FAppFilesPath).filePath(path);
    path = QFileInfo(path).absoluteFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    FGlobalBitmap->SaveToFile(path);
}

QString TVandrelGlobalObj::GetGlobalVarStringListItemString(int index) const
{
    // With three lines, indexes 0 to 2 are valid; -1 and 3 raise.
    if (index < 0 || index >= FGlobalVariableStringList->Count())
        throw EArgumentOutOfRangeException(
            QStringLiteral("GetGlobalVarStringListItemString: indeks aralık dışında (%1).").arg(index));
    return FGlobalVariableStringList->Get(index);
}

Variant TVandrelGlobalObj::LegacyValue(const QString &name) const
{
    // Reads and writes both fold the name, so "Total" and "TOTAL" share one entry.
    const auto it = FCompatValues.constFind(UpperCase(name));
    return it == FCompatValues.constEnd() ? Variant::Null() : it.value();
}

void TVandrelGlobalObj::SetLegacyValue(const QString &name, const Variant &value)
{
    FCompatValues.insert(UpperCase(name), value);
}

void TVandrelGlobalObj::ResetProjectState(const QString &rootFilesPath)
{
    ReleaseDatabases();
    FDBLastError.clear();
    FCompatValues.clear();
    // The lists are emptied in place, so pointers to them stay valid across projects.
    FCommonResultJSON->Clear();
    FGlobalVariableStringList->Clear();
    FGlobalBitmap.reset(); // made afresh on next use
    FGlobalResult.clear();
    FLastResultGUID.clear();
    FGlobalResultInteger = 0;
    FGlobalVariableInteger = 0;
    FGlobalVariableString.clear();
    FGlobalVariableDateTime = 0;
    FLastUnitName.clear();
    FHoldScreen = false;
    FResumeLocalEvent = false;
    FLocationIsActive = false;
    FLocationValue.clear();
    // Goes through the field, so a reset stops an existing manager but doesn't make one; the
    // manager is kept for the next project.
    if (FLocationManager)
        QMetaObject::invokeMethod(FLocationManager.get(), "StopLocationProcess", Qt::DirectConnection);
    FFirmGUID.clear();
    FProjectGUID.clear();
    FAppProjectName.clear();
    // Set to the root rather than cleared, so relative bitmap names still resolve against a given
    // folder between projects.
    FAppFilesPath = rootFilesPath;
}
