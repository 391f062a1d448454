#include "Vd.AppSession.h"

#include "System.IniFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <mutex>

namespace {

const QString kFileName = QStringLiteral("vandrel.session");
const QString kSection = QStringLiteral("Session");

struct SessionState {
    std::recursive_mutex Lock; // SessionLock: setters call SaveSession while holding it
    QString Token;
    QString Guid;
    QString Email;
    QString ProjectUserGuid;
    QString DisplayName;
    bool Remember = false;
    bool ExpiryNotified = false;
    std::function<void()> OnSessionExpired;
};

SessionState &State()
{
    static SessionState state;
    return state;
}

using Guard = std::lock_guard<std::recursive_mutex>;

template <typename T>
T Read(T SessionState::*field)
{
    SessionState &s = State();
    Guard lock(s.Lock);
    return s.*field;
}

} // namespace

QString TAppSession::SessionFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(kFileName);
}

bool TAppSession::LoadSession()
{
    SessionState &s = State();
    Guard lock(s.Lock);
    const QString path = SessionFilePath();
    if (!QFile::exists(path))
        return false;
    {
        TMemIniFile ini(path);
        if (ini.ReadBool(kSection, QStringLiteral("Remember"), false)) {
            s.Token = ini.ReadString(kSection, QStringLiteral("Token"), QString());
            s.Guid = ini.ReadString(kSection, QStringLiteral("Guid"), QString());
            s.Email = ini.ReadString(kSection, QStringLiteral("Email"), QString());
            s.Remember = !s.Token.isEmpty();
            return s.Remember;
        }
    }
    // Not remembered: the file has no business being there.
    DeleteSessionFile();
    return false;
}

void TAppSession::SaveSession()
{
    SessionState &s = State();
    Guard lock(s.Lock);
    if (!s.Remember)
        return;
    const QString path = SessionFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    TMemIniFile ini(path);
    ini.FilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    ini.WriteString(kSection, QStringLiteral("Token"), s.Token);
    ini.WriteString(kSection, QStringLiteral("Guid"), s.Guid);
    ini.WriteString(kSection, QStringLiteral("Email"), s.Email);
    ini.WriteBool(kSection, QStringLiteral("Remember"), true);
    ini.UpdateFile();
}

void TAppSession::DeleteSessionFile()
{
    Guard lock(State().Lock);
    const QString path = SessionFilePath();
    if (QFile::exists(path))
        QFile::remove(path);
}

bool TAppSession::HasToken()
{
    return !Read(&SessionState::Token).isEmpty();
}

void TAppSession::SetRemember(bool value)
{
    SessionState &s = State();
    Guard lock(s.Lock);
    s.Remember = value;
    if (!value)
        DeleteSessionFile();
}

void TAppSession::SetSessionToken(const QString &token)
{
    SessionState &s = State();
    Guard lock(s.Lock);
    s.Token = token;
    s.ExpiryNotified = false;
    SaveSession();
}

void TAppSession::SetSessionEmail(const QString &email)
{
    SessionState &s = State();
    Guard lock(s.Lock);
    s.Email = email;
    SaveSession();
}

void TAppSession::SetSessionGuid(const QString &guid)
{
    SessionState &s = State();
    Guard lock(s.Lock);
    s.Guid = guid;
    SaveSession();
}

void TAppSession::SetProjectUser(const QString &projectUserGuid, const QString &displayName)
{
    SessionState &s = State();
    Guard lock(s.Lock);
    s.ProjectUserGuid = projectUserGuid;
    s.DisplayName = displayName;
}

void TAppSession::ClearSession()
{
    SessionState &s = State();
    Guard lock(s.Lock);
    s.Token.clear();
    s.Guid.clear();
    s.Email.clear();
    s.ProjectUserGuid.clear();
    s.DisplayName.clear();
    s.Remember = false;
    DeleteSessionFile();
}

bool TAppSession::MarkExpiredOnce()
{
    SessionState &s = State();
    Guard lock(s.Lock);
    const bool first = !s.ExpiryNotified;
    s.ExpiryNotified = true;
    return first;
}

QString TAppSession::Token() { return Read(&SessionState::Token); }
QString TAppSession::Guid() { return Read(&SessionState::Guid); }
QString TAppSession::Email() { return Read(&SessionState::Email); }
QString TAppSession::ProjectUserGuid() { return Read(&SessionState::ProjectUserGuid); }
QString TAppSession::DisplayName() { return Read(&SessionState::DisplayName); }
bool TAppSession::Remember() { return Read(&SessionState::Remember); }
bool TAppSession::ExpiryNotified() { return Read(&SessionState::ExpiryNotified); }
std::function<void()> TAppSession::OnSessionExpired() { return Read(&SessionState::OnSessionExpired); }

void TAppSession::SetOnSessionExpired(std::function<void()> handler)
{
    SessionState &s = State();
    Guard lock(s.Lock);
    s.OnSessionExpired = std::move(handler);
}
