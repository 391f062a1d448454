#include "Vd.AppSession.h"

#include "System.IniFiles.h"
#include "Vd.OwnFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QDebug>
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
    quint64 Generation = 1;
    bool WriteFailed = false; // the last save failed and was reported; the next success re-arms it
    std::function<void()> OnSessionExpired;
};

SessionState &State()
{
    static SessionState state;
    return state;
}

using Guard = std::lock_guard<std::recursive_mutex>;

// The session GUID is an identifier: letters, digits and the marks a GUID is written with.
// Anything else the server sends in its place is not kept (it could not be written as one line).
bool IsIdentifier(const QString &value)
{
    if (value.size() > 128)
        return false;
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                        u == u'-' || u == u'_' || u == u'{' || u == u'}' || u == u'.';
        if (!ok)
            return false;
    }
    return true;
}

// A value of the file is one line after "Key=", and the reader trims it. A value that could
// break the line, lose its blanks at either end or read as another (a control character, a
// line or paragraph separator, a blank at an end, a leading double quote) is written quoted
// with backslash escapes; every other value is written as it is, as earlier versions wrote
// all of them, so their files read the same.
bool NeedsQuotes(const QString &value)
{
    if (value.isEmpty())
        return false;
    if (value.front().unicode() <= 0x20 || value.back().unicode() <= 0x20 || value.front() == u'"')
        return true;
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || u == 0x85 || u == 0x2028 || u == 0x2029)
            return true;
    }
    return false;
}

QString FileValue(const QString &value)
{
    if (!NeedsQuotes(value))
        return value;
    QString quoted;
    quoted.reserve(value.size() + 8);
    quoted += u'"';
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"': quoted += QLatin1String("\\\""); break;
        case u'\\': quoted += QLatin1String("\\\\"); break;
        case u'\n': quoted += QLatin1String("\\n"); break;
        case u'\r': quoted += QLatin1String("\\r"); break;
        case u'\t': quoted += QLatin1String("\\t"); break;
        default:
            if (u < 0x20 || u == 0x7F || u == 0x85 || u == 0x2028 || u == 0x2029)
                quoted += QStringLiteral("\\u%1").arg(unsigned(u), 4, 16, QLatin1Char('0'));
            else
                quoted += c;
        }
    }
    quoted += u'"';
    return quoted;
}

// The value FileValue wrote. A quoted value that does not decode is read as it stands: an
// earlier version wrote every value plain.
QString ValueFromFile(const QString &text)
{
    if (text.size() < 2 || text.front() != u'"' || text.back() != u'"')
        return text;
    QString value;
    value.reserve(text.size());
    for (qsizetype i = 1; i < text.size() - 1; ++i) {
        const QChar c = text[i];
        if (c == u'"')
            return text;
        if (c != u'\\') {
            value += c;
            continue;
        }
        if (++i >= text.size() - 1)
            return text;
        switch (text[i].unicode()) {
        case u'"': value += u'"'; break;
        case u'\\': value += u'\\'; break;
        case u'n': value += u'\n'; break;
        case u'r': value += u'\r'; break;
        case u't': value += u'\t'; break;
        case u'u': {
            bool ok = false;
            const uint code = i + 4 < text.size() - 1 ? text.mid(i + 1, 4).toUInt(&ok, 16) : 0;
            if (!ok)
                return text;
            value += QChar(char16_t(code));
            i += 4;
            break;
        }
        default:
            return text;
        }
    }
    return value;
}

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
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return false;
    // A session file holds a bearer token: one that another user could have written, or that
    // others can read, is not ours to trust.
    if (const QString reason = TOwnFile::UntrustedReason(path); !reason.isEmpty()) {
        qWarning("Session file %s ignored: %s", qUtf8Printable(path), qUtf8Printable(reason));
        return false;
    }
    try {
        TMemIniFile ini(path);
        if (ini.ReadBool(kSection, QStringLiteral("Remember"), false)) {
            // Read back as written: a token that begins with a quote was written quoted.
            const QString token = ValueFromFile(ini.ReadString(kSection, QStringLiteral("Token"), QString()));
            if (!token.isEmpty() && !TAppSession::IsTokenText(token)) {
                qWarning("Session file %s ignored: its token is not usable", qUtf8Printable(path));
                return false;
            }
            s.Token = token;
            ++s.Generation;
            // Only what a save writes is taken back: a GUID that is not an identifier is not ours.
            const QString guid = ValueFromFile(ini.ReadString(kSection, QStringLiteral("Guid"), QString()));
            s.Guid = IsIdentifier(guid) ? guid : QString();
            s.Email = ValueFromFile(ini.ReadString(kSection, QStringLiteral("Email"), QString()));
            s.Remember = !s.Token.isEmpty();
            return s.Remember;
        }
    } catch (const Exception &e) {
        qWarning("Session file %s ignored: %s", qUtf8Printable(path), qUtf8Printable(e.Message));
        return false;
    }
    // Not remembered: the file has no business being there.
    DeleteSessionFile();
    return false;
}

bool TAppSession::SaveSession()
{
    SessionState &s = State();
    Guard lock(s.Lock);
    if (!s.Remember)
        return true;
    const QString path = SessionFilePath();
    try {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // A file we would not load is not read either: its other sections are not carried over.
        const bool keepOld = QFileInfo::exists(path) && TOwnFile::UntrustedReason(path).isEmpty();
        // Written as a new regular file: a link in its place goes, its target stays untouched.
        if (QString reason; !TOwnFile::Claim(path, &reason))
            throw Exception(reason);
        TMemIniFile ini(path);
        if (!keepOld)
            ini.Clear();
        ini.FilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // No value can add a line or a section: the token and the GUID are checked when they are
        // stored, every value is quoted when it needs it.
        ini.WriteString(kSection, QStringLiteral("Token"), FileValue(s.Token));
        ini.WriteString(kSection, QStringLiteral("Guid"), FileValue(s.Guid));
        ini.WriteString(kSection, QStringLiteral("Email"), FileValue(s.Email));
        ini.WriteBool(kSection, QStringLiteral("Remember"), true);
        ini.UpdateFile();
    } catch (const Exception &e) {
        // Reported once until a save succeeds again; the session in memory stays as it is.
        if (!s.WriteFailed)
            qWarning("Session file %s could not be written: %s", qUtf8Printable(path), qUtf8Printable(e.Message));
        s.WriteFailed = true;
        return false;
    }
    s.WriteFailed = false;
    return true;
}

void TAppSession::DeleteSessionFile()
{
    Guard lock(State().Lock);
    const QString path = SessionFilePath();
    if (QFile::exists(path) || QFileInfo(path).isSymLink())
        QFile::remove(path); // a link itself, never its target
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

bool TAppSession::SetSessionToken(const QString &token)
{
    SessionState &s = State();
    Guard lock(s.Lock);
    s.Token = token;
    s.ExpiryNotified = false;
    ++s.Generation;
    return SaveSession();
}

bool TAppSession::RefreshToken(quint64 generation, const QString &token)
{
    SessionState &s = State();
    Guard lock(s.Lock);
    if (generation != s.Generation || s.Token.isEmpty())
        return false;
    // The same session goes on with a new token: its generation stays.
    s.Token = token;
    s.ExpiryNotified = false;
    SaveSession(); // a save that fails still leaves the token in use
    return true;
}

quint64 TAppSession::Generation()
{
    return Read(&SessionState::Generation);
}

TSessionSnapshot TAppSession::Snapshot()
{
    SessionState &s = State();
    Guard lock(s.Lock);
    return {s.Token, s.Generation};
}

bool TAppSession::IsTokenText(const QString &token)
{
    if (token.isEmpty() || token.size() > MaxTokenLength)
        return false;
    for (const QChar c : token)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F)
            return false;
    return true;
}

bool TAppSession::SetSessionEmail(const QString &email)
{
    SessionState &s = State();
    Guard lock(s.Lock);
    s.Email = email;
    return SaveSession();
}

bool TAppSession::SetSessionGuid(const QString &guid)
{
    SessionState &s = State();
    Guard lock(s.Lock);
    if (!IsIdentifier(guid)) {
        qWarning("Session GUID ignored: it is not an identifier");
        s.Guid.clear();
    } else {
        s.Guid = guid;
    }
    return SaveSession();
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
    ++s.Generation;
    DeleteSessionFile();
}

bool TAppSession::ClearSessionOf(quint64 generation)
{
    SessionState &s = State();
    Guard lock(s.Lock);
    if (generation != s.Generation)
        return false;
    ClearSession();
    return true;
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
