#pragma once
// The member's project list and favourites.

#include "System.DateUtils.h"

#include <QList>
#include <QString>
#include <functional>

struct TMemberProject {
    QString FirmGuid;
    QString ProjectGuid;
    QString FirmActivationCode;
    QString ProjectActivationCode;
    QString ProjectName;
    QString ProjectMetaFileLink;
    QString ProjectIconLink;
    QString UserGuid;
    int MemberProfile = 0;
    bool Favorite = false;
    bool Recent = false;
    TDateTime LastAccess = 0; // local time; 0 when missing or not a date
};

using TMemberProjectsSuccess = std::function<void(const QList<TMemberProject> &projects)>;
using TProjectSuccess = std::function<void()>;
using TProjectError = std::function<void(const QString &message)>;

class TJSONObject;

class TProjectService {
public:
    // POST "Projects/Mobile/MemberProjects"; one record per element of the reply's "data".
    static void GetMemberProjects(TMemberProjectsSuccess onSuccess, TProjectError onError);
    // POST "Projects/ToggleFavorite".
    static void ToggleFavorite(const QString &projectGuid, bool isFavorite, TProjectSuccess onSuccess,
                               TProjectError onError);

    // One element of the list; the texts the shell shows are cut to TApiReply::ShownText.
    static TMemberProject ReadMemberProject(const TJSONObject &o);
    // Whether an element names a project: its "Project_GUID" is a text with more than blanks.
    static bool IsProject(const TJSONObject &o);
};
