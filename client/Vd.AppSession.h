#pragma once
// The one signed-in session of the process and its file "vandrel.session".
//
// Every field is read and written under one reentrant lock; readers get their own copy, so a
// worker thread never sees a token while the main thread replaces it. The file lives in the
// user's Documents folder and exists only while the member asked to be remembered; it is
// replaced atomically and is readable by its owner only.

#include <QString>
#include <functional>

class TAppSession {
public:
    static QString SessionFilePath();

    // True when a remembered token was restored. A file that is not a regular file of this
    // user, readable by this user only, or that cannot be read, is ignored (and logged).
    static bool LoadSession();
    // Writes the file while Remember is on. A file that cannot be written leaves the session in
    // memory as it is, is logged once (until a save succeeds again) and gives false.
    static bool SaveSession();
    static void DeleteSessionFile();

    static bool HasToken();
    static void SetRemember(bool value);
    // Each stores the field and saves; false when the file could not be written.
    static bool SetSessionToken(const QString &token);
    static bool SetSessionEmail(const QString &email);
    static bool SetSessionGuid(const QString &guid);
    static void SetProjectUser(const QString &projectUserGuid, const QString &displayName);
    static void ClearSession();
    static bool MarkExpiredOnce();

    static QString Token();
    static QString Guid();
    static QString Email();
    static QString ProjectUserGuid();
    static QString DisplayName();
    static bool Remember();
    static bool ExpiryNotified();

    // Set by the application shell; called by the API client once per token when the platform
    // rejects the session.
    static std::function<void()> OnSessionExpired();
    static void SetOnSessionExpired(std::function<void()> handler);
};
