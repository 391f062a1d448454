#pragma once
// TProjectScriptService: what the platform stores about a project, turned into the in-memory
// project the session manager runs.
//
// The platform keeps a project's scripts as parameter rows of named modules: "PROJECT.SCRIPT"
// holds the entry script (the row named "MAIN"), "PROJECT.SCRIPT.UNIT" one row per unit text,
// whose "Value_Str" is the unit kind. Every request is asynchronous through TApiClient: a call
// returns at once and exactly one of its two callbacks runs later on the main thread (an
// unassigned callback is simply not called). Failures arrive as texts in the user's language.

#include "Vd.ProjectCatalog.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

// One parameter row of a module, as the platform returns it.
struct TParamRow {
    QString ParamGuid;
    QString ParamName; // for unit rows the unit name, optionally after the row's GUID and "_"
    QString ValueStr;  // for unit rows the unit kind
    QString ValueText; // for script rows the source or the form design
    std::int32_t ValueInteger = 0;
    QString ValueDate;
    std::int32_t RecDeleted = 0; // non-zero: a deleted row
};

// The result of one parameter lookup; laid out as the bridge's project-parameter result.
struct TVdProjectParam {
    bool Found = false;
    QString ValueStr;
    QString ValueText;
    std::int32_t ValueInteger = 0;
    QString ValueDate;
};

using TParamRowsSuccess = std::function<void(const QList<TParamRow> &rows)>;
using TProjectBuildSuccess = std::function<void(const TVdProject &project)>;
using TProjectParamSuccess = std::function<void(const TVdProjectParam &param)>;
// The reply's "data" member as JSON text.
using TProjectUserDataSuccess = std::function<void(const QString &dataJson)>;
// The failure, already in the user's language.
using TProjectParamError = std::function<void(const QString &message)>;

class TProjectScriptService {
public:
    TProjectScriptService() = delete;

    // The client name every module request carries.
    static constexpr const char *ClientName = "ZODORADUDI";

    // Fetches "PROJECT.SCRIPT", then "PROJECT.SCRIPT.UNIT", and delivers the project: "Main"
    // first, then one unit per unit name (a form design and its code pair up by name).
    // Two unit names that differ only in letter case fail the build naming both: unit lookups
    // ignore case, so one would silently shadow the other.
    static void BuildProject(const QString &firmGuid, const QString &projectGuid, const QString &projectName,
                             TProjectBuildSuccess onSuccess, TProjectParamError onError);
    // The first live row of the module named paramName (case ignored); not there is a success
    // with Found false.
    static void FetchParam(const QString &firmGuid, const QString &projectGuid, const QString &moduleName,
                           const QString &paramName, TProjectParamSuccess onSuccess, TProjectParamError onError);
    // The member's project user data record.
    static void FetchProjectUserData(const QString &firmGuid, const QString &projectGuid, const QString &dataId,
                                     TProjectUserDataSuccess onSuccess, TProjectParamError onError);

    // The raw text of the last failed project-user-data request ("" after a new request starts).
    static QString LastUserDataErrorRaw();
    static QString AccessDeniedMessage();
    // True when message, or the last raw failure, names an invalid member, firm or project id.
    static bool IsIdentityError(const QString &message);

    // --- The pieces, public for their tests ---------------------------------------------------
    // The unit name of a unit row: trimmed, without its own GUID prefix, and for a form design
    // without a trailing ".dfm".
    static QString DeriveUnitName(const TParamRow &row);
    static bool IsIdentityText(const QString &text);
    // The text for the user of a failed user-data request; records message as the raw failure.
    static QString TranslateUserDataError(const QString &message, int status);
    // The rows of one module reply; false (and the message to report) when it is no success.
    static bool ReadModuleReply(const class TJSONValue *reply, const QString &moduleName, QList<TParamRow> &rows,
                                QString &error);
    // The project made of the entry source and the unit rows; false with the error when the two
    // cannot make one.
    static bool AssembleUnits(const QString &mainSource, const QList<TParamRow> &unitRows,
                              QList<TVdScriptUnit> &units, QString &error);
    // The entry script among the rows of "PROJECT.SCRIPT"; empty when there is none.
    static QString FindMainSource(const QList<TParamRow> &rows);

private:
    static void FetchModule(const QString &firmGuid, const QString &projectGuid, const QString &moduleName,
                            const QString &client, TParamRowsSuccess onSuccess, TProjectParamError onError);
};
