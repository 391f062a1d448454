#pragma once
// TCloudDataService: the client of the platform's cloud data store (list and insert/update of a
// data source), of the project's SQL template query and of the no-reply mail service.
//
// Every operation is asynchronous through TApiClient: it returns at once and later exactly one
// of its two callbacks runs on the main thread. The one exception is a save whose JSON text is
// unusable: SaveData raises that synchronously (EConvertError) and sends nothing. Either
// callback may be empty. Bilingual texts are localized when they are used.

#include <QString>
#include <functional>

using TCloudListSuccess = std::function<void(const QString &text)>;
using TCloudSaveSuccess = std::function<void(const QString &message, const QString &resultGuid)>;
// Failure of every operation, and also the success callback of SendNoReplay.
using TCloudListError = std::function<void(const QString &text)>;

class TCloudDataService {
public:
    TCloudDataService() = delete;

    // The list path of a data source ("Products/listoff"), empty for an unknown number.
    static QString ListPath(int dataSource);
    // The insert/update path ("Products/insertupdate"), empty for an unknown number.
    static QString InsertUpdatePath(int dataSource);
    // The save body: the records as a JSON array (ASCII-escaped) with the firm, project and
    // deletion mark rewritten at the end of each. Raises EConvertError for unusable data.
    static QString BuildSaveBody(const QString &json, const QString &firmGuid, const QString &projectGuid);

    static void FetchList(int dataSource, const QString &firmGuid, const QString &projectGuid,
                          const QString &filterGuid, const QString &filterStr, TCloudListSuccess onSuccess,
                          TCloudListError onError);
    static void SaveData(int dataSource, const QString &firmGuid, const QString &projectGuid, const QString &json,
                         TCloudSaveSuccess onSuccess, TCloudListError onError);
    static void ExecuteQuery(const QString &firmGuid, const QString &projectGuid, const QString &queryText,
                             TCloudListSuccess onSuccess, TCloudListError onError);
    static void SendNoReplay(const QString &firmGuid, const QString &projectGuid, const QString &recipients,
                             const QString &subject, const QString &bodyText, TCloudListError onSuccess,
                             TCloudListError onError);
};
