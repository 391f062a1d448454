#pragma once
// The member's profile and the deletion of the account.

#include <QString>
#include <functional>

struct TMemberProfile {
    QString SessionGuid;
    QString MemberProjectGuid;
    QString MemberId;
    QString MemberStatus;
    QString DisplayName;
    QString UserName;
    QString Name;
    QString Surname;
    QString MemberPoint;
    QString MemberBiography;
    QString MemberWebsite;
};

using TMemberProfileSuccess = std::function<void(const TMemberProfile &profile)>;
using TMemberError = std::function<void(const QString &message)>;

class TMemberService {
public:
    // GET "Auth/GetMemberProfile"; stores the profile's session GUID in the session store.
    static void GetProfile(TMemberProfileSuccess onSuccess, TMemberError onError);
    // DELETE "Profile"; the success callback receives the result text.
    static void DeleteAccount(TMemberError onSuccess, TMemberError onError);
};
