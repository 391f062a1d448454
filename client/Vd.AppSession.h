#pragma once
// The one signed-in session of the process and its file "vandrel.session".
//
// Every field is read and written under one reentrant lock; readers get their own copy, so a
// worker thread never sees a token while the main thread replaces it. The file lives in the
// user's Documents folder and exists only while the member asked to be remembered; it is
// replaced atomically and is readable by its owner only.
//
// Every new session (a token stored by a sign-in or from the file, the session cleared) gets a
// new generation number; a refreshed token keeps the generation. An answer that belongs to one session (a session check that refreshed its token,
// an account-type check that refuses it) is applied only while that generation is current,
// so it can never touch the session of a member who signed in since.

#include <QString>
#include <functional>

// The token and the generation of one moment, read together.
struct TSessionSnapshot {
    QString Token;
    quint64 Generation = 0;
};

class TAppSession {
public:
    // The longest token taken; a bearer token is a few hundred characters.
    static constexpr int MaxTokenLength = 8192;
    // A token we can send and store: printable ASCII without blanks, up to MaxTokenLength.
    static bool IsTokenText(const QString &token);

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
    // Clears the session only while generation is current; false when it has changed.
    static bool ClearSessionOf(quint64 generation);
    // A refreshed token for the session of that generation: stored (and saved) only while it
    // is current; the generation stays, since the session goes on. False when the answer came
    // too late (a sign-out or another sign-in since) and was dropped.
    static bool RefreshToken(quint64 generation, const QString &token);
    static quint64 Generation();
    static TSessionSnapshot Snapshot();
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
