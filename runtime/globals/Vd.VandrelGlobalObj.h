#pragma once
// TVandrelGlobalObj: the one object through which a running script reaches the project and
// user identity, the shared result and variable slots, a shared bitmap and the location.
//
// The process's instance is seen in every scripter as "Vandrel", "VanApp" and "console" (one
// instance under three names); the script class "TVanApp" makes further, independent ones. The
// identity is read-only to scripts: only the system globals write it.

#include "System.Classes.h"

#include <QHash>
#include <QString>

#include <memory>

#include "diVariant.h"

#include "FireDAC.Comp.Client.h"
#include "Uni.h"

class TBitmap;

class TVandrelGlobalObj : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int AppID READ GetAppID WRITE SetAppID)
    Q_PROPERTY(int AppPlatform MEMBER FAppPlatform)
    Q_PROPERTY(QString AppPlatformDeviceModel MEMBER FAppPlatformDeviceModel)
    Q_PROPERTY(QString AppPlatformDeviceVersion MEMBER FAppPlatformDeviceVersion)
    Q_PROPERTY(QString AppPlatformDeviceID MEMBER FAppPlatformDeviceID)
    // The identity informs scripts only (the platform's requests carry the session's own), and
    // opening a project sets it afresh: scripts may write it like any other field.
    Q_PROPERTY(QString AppProjectName MEMBER FAppProjectName)
    Q_PROPERTY(QString AppUserDisplayName MEMBER FAppUserDisplayName)
    Q_PROPERTY(QString AppUserGUID MEMBER FAppUserGUID)
    Q_PROPERTY(int AppUserProfile MEMBER FAppUserProfile)
    Q_PROPERTY(QString Firm_GUID MEMBER FFirmGUID)
    Q_PROPERTY(QString Project_GUID MEMBER FProjectGUID)
    Q_PROPERTY(QString GlobalResult MEMBER FGlobalResult)
    Q_PROPERTY(QString LastResultGUID MEMBER FLastResultGUID)
    Q_PROPERTY(int GlobalResultInteger MEMBER FGlobalResultInteger)
    Q_PROPERTY(QString GlobalVariableString MEMBER FGlobalVariableString)
    Q_PROPERTY(int GlobalVariableInteger MEMBER FGlobalVariableInteger)
    Q_PROPERTY(double GlobalVariableDateTime MEMBER FGlobalVariableDateTime)
    Q_PROPERTY(TStringList *GlobalVariableStringList READ GlobalVariableStringList WRITE SetGlobalVariableStringList)
    Q_PROPERTY(TStringList *CommonResultJSON READ CommonResultJSON)
    Q_PROPERTY(TBitmap *GlobalBitmap READ GlobalBitmap WRITE AssignGlobalBitmap)
    Q_PROPERTY(bool ResumeLocalEvent MEMBER FResumeLocalEvent)
    Q_PROPERTY(bool LocationIsActive MEMBER FLocationIsActive)
    Q_PROPERTY(QString LocationValue READ LocationValue WRITE SetLocationValue)
    // The global object's own location manager, held: scripts use it, never free or replace it.
    Q_PROPERTY(TPersistent *LocationManager READ LocationManager)
    Q_PROPERTY(int RefreshTimePerMS MEMBER FRefreshTimePerMS)
    Q_PROPERTY(QString AppBasePath MEMBER FAppBasePath)
    Q_PROPERTY(bool PlatformIsMobile READ PlatformIsMobile)
    Q_PROPERTY(bool PlatformIsTurkish MEMBER FPlatformIsTurkish)
    Q_PROPERTY(bool EventLog MEMBER FEventLog)
    Q_PROPERTY(bool ShowExceptions MEMBER FShowExceptions)
    Q_PROPERTY(QString LastUnitName MEMBER FLastUnitName)
    Q_PROPERTY(bool HoldScreen READ HoldScreen WRITE SetHoldScreen)
    Q_PROPERTY(TvdSQLServerConnection *DBSQLServerConnection READ DBSQLServerConnection)
    Q_PROPERTY(TUniQuery *DBSQLServerQuery READ DBSQLServerQuery)
    Q_PROPERTY(QString DBLastError READ DBLastError)
    Q_PROPERTY(TFDConnection *DBSQLiteConnection READ DBSQLiteConnection)
    Q_PROPERTY(TvdSQLiteQuery *DBSQLiteQuery READ DBSQLiteQuery)

public:
    // The owner is ignored: the object is not a component.
    Q_INVOKABLE explicit TVandrelGlobalObj(QObject *owner = nullptr);
    ~TVandrelGlobalObj() override;

    // The AppID field is one byte wide.
    int GetAppID() const { return FAppID; }
    void SetAppID(int value) { FAppID = static_cast<quint8>(value); }

    QString AppProjectName() const { return FAppProjectName; }
    QString AppUserDisplayName() const { return FAppUserDisplayName; }
    QString AppUserGUID() const { return FAppUserGUID; }
    int AppUserProfile() const { return FAppUserProfile; }
    QString FirmGUID() const { return FFirmGUID; }
    QString ProjectGUID() const { return FProjectGUID; }
    QString AppFilesPath() const { return FAppFilesPath; }
    QString DBLastError() const { return FDBLastError; }

    // Native writers of the identity (the system globals).
    void SetProjectIdentity(const QString &firmGuid, const QString &projectGuid, const QString &projectName,
                            const QString &filesPath);
    void SetUserIdentity(const QString &userGuid, const QString &displayName, int profile);

    TStringList *GlobalVariableStringList() const { return FGlobalVariableStringList.get(); }
    // nullptr clears the list, the list itself leaves it, another list is copied into it.
    void SetGlobalVariableStringList(TStringList *list);
    TStringList *CommonResultJSON() const { return FCommonResultJSON.get(); }

    // Made empty on first read.
    TBitmap *GlobalBitmap();
    // Copies bitmap in (nullptr does nothing).
    void AssignGlobalBitmap(const TBitmap *bitmap);
    // Raises for an empty bitmap or a blank name; a relative name lands in the files folder.
    void GlobalBitmapSaveToFile(const QString &fileName);

    QString GlobalResult() const { return FGlobalResult; }
    void SetGlobalResult(const QString &value) { FGlobalResult = value; }
    bool ShowExceptions() const { return FShowExceptions; }
    bool PlatformIsMobile() const { return false; }
    bool PlatformIsTurkish() const { return FPlatformIsTurkish; }
    bool HoldScreen() const { return FHoldScreen; }
    void SetHoldScreen(bool value) { FHoldScreen = value; }
    // The manager's last fix while there is a manager, else the stored text.
    QString LocationValue();
    void SetLocationValue(const QString &value) { FLocationValue = value; }
    // Made on first need by TVdSystemGlobals::MakeLocationManager; nil while that is empty.
    TPersistent *LocationManager();
    // GetCurrentLocation: LocationIsActive becomes True and the manager starts a fix.
    void StartCurrentLocation();

    // Raises the out-of-range error for an index outside the variable list.
    QString GetGlobalVarStringListItemString(int index) const;

    // The legacy value bag: names compare ignoring ASCII case; an unset name reads Null.
    Variant LegacyValue(const QString &name) const;
    void SetLegacyValue(const QString &name, const Variant &value);

    // Back to the state between projects; the user identity and the settings stay.
    void ResetProjectState(const QString &rootFilesPath);

    // --- The script's own databases (Vd.VandrelGlobalObj.Database.cpp) ----------------------
    // The SQL Server connection, made with its default query on first read.
    TvdSQLServerConnection *DBSQLServerConnection();
    TUniQuery *DBSQLServerQuery() const { return FDBSQLServerQuery.get(); }
    TFDConnection *DBSQLiteConnection() const { return FDBSQLiteConnection.get(); }
    TvdSQLiteQuery *DBSQLiteQuery() const { return FDBSQLiteQuery.get(); }
    void SetDBLastError(const QString &value) { FDBLastError = value; }
    // Never raises: False with the driver's message in DBLastError and GlobalResult.
    bool DBSQLServerConnect(const QString &ProviderName, const QString &Server, const QString &UserName,
                            const QString &UserPassword, const QString &Database, int Port,
                            const QString &ApplicationName = {}, const QString &WorkstationID = {});
    // A new open query (the caller owns it); raises when not connected.
    TUniQuery *DBSQLServerQueryWith(const QString &SQLStr);
    bool DBSQLiteConnect(const QString &ASQLiteDatabase, const QString &ASQLitePassword);
    // A new query bound to the connection, not yet opened (the caller owns it).
    TvdSQLiteQuery *DBSQLiteQueryWith(const QString &SQLStr);
    bool DBSQLiteExec(const QString &SQLStr);
    static QString DBDatasetGetAsJSON(TObject *SourceQ);
    // Frees both connections and their default queries.
    void ReleaseDatabases();

private:
    quint8 FAppID = 0;
    int FAppPlatform = 0;
    QString FAppPlatformDeviceModel;
    QString FAppPlatformDeviceVersion;
    QString FAppPlatformDeviceID;
    QString FAppProjectName;
    QString FAppUserDisplayName;
    QString FAppUserGUID;
    QString FFirmGUID;
    QString FProjectGUID;
    int FAppUserProfile = 0;
    QString FGlobalResult;
    QString FLastResultGUID;
    int FGlobalResultInteger = 0;
    QString FGlobalVariableString;
    int FGlobalVariableInteger = 0;
    double FGlobalVariableDateTime = 0;
    std::unique_ptr<TStringList> FGlobalVariableStringList;
    std::unique_ptr<TStringList> FCommonResultJSON;
    std::unique_ptr<TBitmap> FGlobalBitmap;
    bool FResumeLocalEvent = false;
    bool FLocationIsActive = false;
    QString FLocationValue;
    std::unique_ptr<TPersistent> FLocationManager;
    int FRefreshTimePerMS = 0;
    QString FAppBasePath;
    QString FAppFilesPath;
    bool FPlatformIsTurkish = false;
    bool FEventLog = false;
    bool FShowExceptions = true;
    QString FLastUnitName;
    bool FHoldScreen = false;
    QHash<QString, Variant> FCompatValues; // keys in ASCII upper case
    QString FDBLastError;
    // Each default query is declared after its connection, so it is destroyed first.
    std::unique_ptr<TvdSQLServerConnection> FDBSQLServerConnection;
    std::unique_ptr<TUniQuery> FDBSQLServerQuery;
    std::unique_ptr<TFDConnection> FDBSQLiteConnection;
    std::unique_ptr<TvdSQLiteQuery> FDBSQLiteQuery;
    bool FSQLServerConnecting = false; // a connect is waiting for its worker
};
