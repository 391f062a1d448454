#pragma once
// Joining a project with a firm-and-project code, and leaving one.

#include <QString>
#include <functional>

using TProjectJoinSuccess = std::function<void(const QString &message)>;
using TProjectJoinError = std::function<void(const QString &message)>;

class TProjectJoinService {
public:
    // POST "Params/JoinDeveloperProject".
    static void JoinProject(const QString &firmAndProjectCode, const QString &deviceInfo, const QString &deviceKey,
                            TProjectJoinSuccess onSuccess, TProjectJoinError onError);
    // POST "Params/RemoveSelfFromProject".
    static void LeaveProject(const QString &firmGuid, const QString &projectGuid, TProjectJoinSuccess onSuccess,
                             TProjectJoinError onError);
};
