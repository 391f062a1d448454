#pragma once
// TVdSystemGlobals: the process-wide script globals of a running project.
//
// A class of class operations only. It registers its part of the script API into a scripter
// (the colour constants, the global functions whose names begin with Vandrel, the utility
// script objects and the global object under "Vandrel", "VanApp" and "console"), owns the one
// global object and writes the project and user identity into it, computes the per-project
// files folder, and holds the nine service-handler slots through which script functions reach
// the platform services of the open project. Main thread only; nothing here is locked.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TBitmap;
class TCommonCustomForm;
class TImage;
class TdiCustomScripter;
class TObject;
class TOpenFormParams;
class TPersistent;
class TVandrelGlobalObj;

// What the five data handlers answer.
struct TVdCloudQueryResult {
    bool Success = false;
    QString Json;         // the data as JSON text; for a cloud save, the reply's message
    QString ErrorMessage; // the failure text when Success is false
    QString ResultGuid;   // the record a save created or changed, when the service names one
};

using TVdCloudQueryHandler = std::function<TVdCloudQueryResult(int dataSource, const QString &filterGuid, const QString &filter)>;
using TVdCloudPostHandler = std::function<TVdCloudQueryResult(int dataSource, const QString &json)>;
using TVdCloudSqlHandler = std::function<TVdCloudQueryResult(const QString &sql)>;
using TVdProjectUserDataHandler = std::function<TVdCloudQueryResult(const QString &dataId)>;
using TVdNotificationsHandler = std::function<TVdCloudQueryResult(const QString &filterGuid, const QString &filter)>;
using TVdOpenFormHandler = std::function<int(TOpenFormParams *params)>;
using TVdSaveProjectHandler = std::function<void(const QString &fileName)>;
using TVdReloadFormDataHandler = std::function<void()>;
using TVdSendMailHandler = std::function<bool(const QString &title, const QString &body, const QString &recipientUserGuid)>;

class TVdSystemGlobals {
public:
    TVdSystemGlobals() = delete;

    // --- Service-handler slots: filled by the project runner when a project opens --------------
    // The three cloud slots keep their closures until the next open replaces them; the other
    // six are emptied when the project closes (ClearProjectHandlers). Callers test a slot first.
    static inline TVdCloudQueryHandler CloudQueryHandler;
    static inline TVdCloudPostHandler CloudPostHandler;
    static inline TVdCloudSqlHandler CloudSqlHandler;
    static inline TVdProjectUserDataHandler ProjectUserDataHandler;
    static inline TVdNotificationsHandler NotificationsHandler;
    static inline TVdOpenFormHandler OpenFormHandler;
    static inline TVdSaveProjectHandler SaveProjectHandler;
    static inline TVdReloadFormDataHandler ReloadFormDataHandler;
    static inline TVdSendMailHandler SendMailHandler;

    // Registers this unit's script API into scripter; once per scripter, as the last step of
    // the central registration.
    static void RegisterTo(TdiCustomScripter *scripter);

    // --- The global object and the identity in it --------------------------------------------
    // The process's global object; nullptr until the first registration or bitmap.
    static TVandrelGlobalObj *GlobalObject();
    // The global object, made on first need (which also fixes the process-wide date and time
    // formats: "dd.mm.yyyy" and "hh:nn:ss").
    static TVandrelGlobalObj &EnsureGlobalObject();
    // Stores the identity and points the files folder at the project's own (created on disk).
    static void SetProjectIdentity(const QString &firmGuid, const QString &projectGuid, const QString &projectName);
    static void SetUserIdentity(const QString &userGuid, const QString &userDisplayName, int userProfile);
    // The global object's files folder, with a trailing delimiter; the assets-projects root
    // when there is no global object.
    static QString CurrentAppFilesPath();
    static QString CurrentProjectGuid();
    static QString CurrentUserGuid();
    // Copies bitmap into the global object's shared bitmap (nothing for nullptr).
    static void AssignGlobalBitmap(const TBitmap *bitmap);
    // Returns the global object to its state between projects; the user identity stays.
    static void ResetProjectState();
    // Empties all nine service slots. The project runner calls it when a project closes, so
    // no closure of a closed project (the cloud handlers included) outlives it.
    static void ClearServiceHandlers();

    // --- Asset and picture services: filled by the host and the component library ------------
    // The full paths of the asset files in a files folder, and adding one file to it from a
    // source (a local file or an http(s) address) under a suggested name (its full path, empty
    // when nothing was added). The global object's GetAssets and AddAsset answer an empty list
    // or text while they are empty.
    static inline std::function<QStringList(const QString &filesFolder)> ListAssetsHandler;
    static inline std::function<QString(const QString &filesFolder, const QString &source, const QString &fileName)>
        AddAssetHandler;
    // Starts an image-picker session that puts the picked picture into image (ImageChooser);
    // nothing happens while it is empty.
    static inline std::function<void(TCommonCustomForm *form, TImage *image)> PickImageHandler;

    // Shows the user profile panel on a form with a user's name and GUID: filled by the unit
    // that builds the panel; the bridge's profile hook calls it through the registration.
    static inline std::function<void(TObject *form, const QString &displayName, const QString &userGuid)>
        ShowUserProfilePanel;

    // Makes the global object's location manager (the device library's TVdLocationManager, not
    // started), filled when the library starts; the global object has none while it is empty.
    // The manager answers the invokable methods StartLocationSensor, StopLocationProcess and
    // GetLocationInfo.
    static inline std::function<std::unique_ptr<TPersistent>()> MakeLocationManager;

    // The utility script objects that other units make ("vdAlphaColor", "vdUtils", "vdMath",
    // "VandrelOS", "Platform", "InAppBrowser", "Toast", "Notification", "vdComponent"): each
    // unit hands its object over once; registration adds the ones present, in their place.
    // Not owned.
    static void SetUtilityObject(const QString &scriptName, TObject *object);

    // --- Folders -------------------------------------------------------------------------------
    // Documents/Assets/Projects, created (with its parents) every time it is asked for.
    static QString AssetsProjectsRoot();
    // Documents/Assets/Projects/<firm>/<project>/ with both GUIDs made safe folder names.
    static QString ProjectFilesPath(const QString &firmGuid, const QString &projectGuid);
    // A GUID as a safe folder name: trimmed, the nine characters that no folder name may hold
    // replaced by "_", runs of ".." replaced until none is left; fallback when empty.
    static QString SafeFolderName(const QString &name, const QString &fallback);
    // The program's own temporary folder (Documents/Assets/Temp/), which ClearTemporary empties.
    static QString TemporaryPath();

    // Frees the global object and the utility objects and empties every slot (process exit;
    // tests call it to start afresh).
    static void ReleaseAll();
};
