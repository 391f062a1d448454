/*
 * Turns unhandled exceptions and script errors into JSON files in a queue folder and sends them
 * one at a time. Both capture methods end in Record, which masks secrets, drops repeats, writes
 * the file and passes its path to Enqueue; PumpUploads posts the first waiting path, and
 * FinishUpload starts the next. One state object, guarded by a mutex, holds the waiting paths and
 * the limits of the run. The file is the lasting copy, so a record made without a session token
 * waits on disk until FlushPending queues it.
 */
#include "Vd.CrashReporter.h"

#include "System.JSON.h"
#include "System.SysUtils.h"
#include "Vd.ApiClient.h"
#include "Vd.AppConfig.h"
#include "Vd.AppSession.h"
#include "Vd.ErrorTranslator.h"
#include "Vd.NotificationService.h"
#include "Vd.ProjectRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QSysInfo>
#include <QTimeZone>
#include <QUuid>

namespace {

// Uploading and InFlight change together, and at most one path is in flight. Lock is not
// recursive: code that holds it must not call Enqueue, PumpUploads, FinishUpload or
// IsQueuedOrInFlight, which take it themselves.
struct TReporterState {
    QMutex Lock;
    QStringList Queue; // record paths waiting to be sent, oldest first
    bool Uploading = false;
    QString InFlight;
    // Counts the records let through by Record, including one whose file could not be written
    // afterwards; repeats are not counted.
    int RecordsThisRun = 0;
    QString LastKey;
    QDateTime LastTime; // invalid: never
    std::function<QDateTime()> Clock;
};

TReporterState &State()
{
    // Created on first use, so an error captured during static initialization already finds it
    // ready.
    static TReporterState state;
    return state;
}

// A clock given to SetClock governs only the duplicate window; occurredAt in the record is read
// from the system clock.
QDateTime Now()
{
    TReporterState &s = State();
    return s.Clock ? s.Clock() : QDateTime::currentDateTime();
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Record names are upper-case GUIDs, so two different records never differ by case alone and
// ignoring it cannot merge them.
bool SamePath(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// "2026-03-01T14:05:09.250+03:00", or "...Z" at UTC.
QString OccurredAt(const QDateTime &local)
{
    const int offset = local.offsetFromUtc();
    QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (offset == 0)
        return text + QLatin1Char('Z');
    // The sign is taken from offset because abs drops it: -12600 seconds are 210 minutes, hence 3
    // and 30, written "-03:30".
    const int minutes = std::abs(offset) / 60;
    return text + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString PlatformName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#elif defined(Q_OS_IOS)
    return QStringLiteral("iOS");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macOS");
#elif defined(Q_OS_ANDROID)
    return QStringLiteral("Android");
#else
    // Desktop Linux ends up here as well.
    return QStringLiteral("Unknown");
#endif
}

QString OsVersion()
{
    // Splitting at each run of non-digits turns "6.5.0-14-generic" into 6, 5, 0 and 14, of which
    // the first three are used. A version with fewer parts is filled up with 0.
    const QStringList parts = QSysInfo::kernelVersion().split(QRegularExpression(QStringLiteral("[^0-9]+")));
    const auto number = [&parts](int i) { return i < parts.size() ? parts[i].toInt() : 0; };
    return QStringLiteral("%1 (Version %2.%3.%4)")
        .arg(QSysInfo::prettyProductName())
        .arg(number(0))
        .arg(number(1))
        .arg(number(2));
}

// The message must already be redacted: it enters the record as given, and the summary and
// position are derived from it too.
QString BuildRecord(const QString &reportId, const QString &kind, const QString &exceptionClass,
                    const QString &message)
{
    const TVdTranslatedLog translated = TranslateRuntimeError(message);
    const TProjectRunner &runner = ProjectRunner();
    TJSONObject record;
    record.AddPair(QStringLiteral("reportId"), reportId)
        .AddPair(QStringLiteral("occurredAt"), OccurredAt(QDateTime::currentDateTime()))
        .AddPair(QStringLiteral("kind"), kind)
        .AddPair(QStringLiteral("exceptionClass"), exceptionClass)
        .AddPair(QStringLiteral("message"), message)
        .AddPair(QStringLiteral("summary"), translated.Summary)
        .AddPair(QStringLiteral("position"), translated.Position)
        .AddPair(QStringLiteral("appVersion"), TAppConfig::AppVersion())
        .AddPair(QStringLiteral("platform"), PlatformName())
        .AddPair(QStringLiteral("osVersion"), OsVersion())
        .AddPair(QStringLiteral("deviceId"), GetDeviceId())
        .AddPair(QStringLiteral("userGuid"), TAppSession::ProjectUserGuid())
        .AddPair(QStringLiteral("userEmail"), TAppSession::Email())
        .AddPair(QStringLiteral("firmGuid"), runner.CurrentFirmGuid())
        .AddPair(QStringLiteral("projectGuid"), runner.CurrentProjectGuid())
        .AddPair(QStringLiteral("projectName"), runner.CurrentProjectName());
    return record.ToJSON();
}

bool EnsureQueueFolder(const QString &folder)
{
    // Records are written into a folder of our own, never through a link to another one.
    if (QFileInfo(folder).isSymLink()) {
        qWarning("Crash queue %s is a link; no record is written", qUtf8Printable(folder));
        return false;
    }
    if (!QDir().mkpath(folder))
        return false;
    // On Unix a folder needs the execute bit before files in it can be opened; read and write
    // alone would lock the owner out.
    QFile::setPermissions(folder, kOwnerOnly | QFileDevice::ExeOwner);
    return true;
}

// A new file, owner-only from its first byte.
bool WriteRecord(const QString &path, const QString &text)
{
    QFile file(path);
    // NewOnly makes the open fail when the path already exists, so an earlier record is never
    // overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    // A record cut short, by a full disk for instance, would later be sent as broken JSON, so none
    // is left behind.
    if (!written)
        QFile::remove(path);
    return written;
}

bool IsQueuedOrInFlight(const QString &path)
{
    TReporterState &s = State();
    QMutexLocker lock(&s.Lock);
    if (SamePath(s.InFlight, path))
        return true;
    for (const QString &queued : std::as_const(s.Queue))
        if (SamePath(queued, path))
            return true;
    return false;
}

// Each pass removes the oldest file that is neither waiting nor being sent, until the count fits.
// When all the files left are busy it gives up, and the folder stays over the limit for now.
// Record calls this before Enqueue, so the new file is not yet protected, but as the newest it is
// the last choice.
void TrimQueueFolder()
{
    const QDir dir(TCrashReporter::QueueFolder());
    if (!dir.exists())
        return;
    QFileInfoList files = dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::NoSort);
    qsizetype count = files.size();
    while (count > TCrashReporter::MaxFiles) {
        qsizetype oldest = -1;
        for (qsizetype i = 0; i < files.size(); ++i) {
            if (IsQueuedOrInFlight(files[i].absoluteFilePath()))
                continue;
            if (oldest < 0 || files[i].lastModified() < files[oldest].lastModified())
                oldest = i;
        }
        if (oldest < 0)
            return;
        QFile::remove(files[oldest].absoluteFilePath());
        // The entry leaves the list and the count even when the file could not be removed, so the
        // loop cannot pick it again and is sure to end.
        files.removeAt(oldest);
        --count;
    }
}

void PumpUploads();

// Every started upload must end here, or Uploading stays true and the queue stands still. The
// inner block gives up the lock before PumpUploads takes it again.
void FinishUpload()
{
    {
        TReporterState &s = State();
        QMutexLocker lock(&s.Lock);
        s.Uploading = false;
        s.InFlight.clear();
    }
    PumpUploads();
}

void PumpUploads()
{
    if (!TAppSession::HasToken())
        return;
    QString path;
    {
        TReporterState &s = State();
        QMutexLocker lock(&s.Lock);
        // Testing Uploading and setting it happen under one lock, so two callers cannot both start
        // an upload.
        if (s.Uploading || s.Queue.isEmpty())
            return;
        path = s.Queue.takeFirst();
        s.InFlight = path;
        s.Uploading = true;
    }
    QFile file(path);
    // A record that is gone or unreadable is passed over, and FinishUpload goes on to the next
    // path.
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        FinishUpload();
        return;
    }
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    TApiClient::PostJsonQuiet(
        QStringLiteral("Diagnostics/CrashReport"), text,
        [path](TJSONValue *reply) {
            const TJSONObject *o = reply ? reply->AsObject() : nullptr;
            const TJSONValue *status = o ? o->GetValue(QStringLiteral("status")) : nullptr;
            // Only a confirmed record is deleted. After a refusal or a failed request the file
            // stays but its path is not queued again, so one bad record cannot hold up the others;
            // a later FlushPending can pick it up.
            if (status && status->AsBoolean(false) && QFile::exists(path))
                QFile::remove(path);
            FinishUpload();
        },
        [](const QString &, int) { FinishUpload(); });
}

// A path already waiting or in flight is dropped, so repeated FlushPending calls do not queue a
// record twice. The lock ends before PumpUploads, which needs it.
void Enqueue(const QString &path)
{
    if (path.isEmpty() || !QFile::exists(path))
        return;
    {
        TReporterState &s = State();
        QMutexLocker lock(&s.Lock);
        if (SamePath(s.InFlight, path))
            return;
        for (const QString &queued : std::as_const(s.Queue))
            if (SamePath(queued, path))
                return;
        s.Queue.append(path);
    }
    PumpUploads();
}

void Record(const QString &kind, const QString &exceptionClass, const QString &rawMessage)
{
    // Redaction comes first because the key, the file and the upload are all made from its result.
    // Two errors that differ only in a masked secret therefore count as the same.
    const QString message = TCrashReporter::RedactSecrets(rawMessage);
    const QString key = kind + QLatin1Char('|') + exceptionClass + QLatin1Char('|') + message + QLatin1Char('|') +
                        ProjectRunner().CurrentProjectGuid();
    {
        TReporterState &s = State();
        const QDateTime now = Now();
        QMutexLocker lock(&s.Lock);
        // Only the last key is remembered: the errors A, A, B, A in quick succession make three
        // records, because B displaces A.
        const bool duplicate = !key.isEmpty() && key == s.LastKey && s.LastTime.isValid() &&
                               s.LastTime.secsTo(now) < TCrashReporter::DuplicateWindowSeconds;
        if (duplicate)
            return; // the window counts from the first record of a burst
        s.LastKey = key;
        s.LastTime = now;
        if (s.RecordsThisRun >= TCrashReporter::MaxRecordsPerRun)
            return;
        ++s.RecordsThisRun;
    }
    const QString reportId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString folder = TCrashReporter::QueueFolder();
    const QString path = QDir(folder).filePath(reportId + QStringLiteral(".json"));
    if (!EnsureQueueFolder(folder) || !WriteRecord(path, BuildRecord(reportId, kind, exceptionClass, message)))
        return;
    TrimQueueFolder();
    if (TAppSession::HasToken())
        Enqueue(path);
}

bool ContainsAny(const QString &text, std::initializer_list<const char *> needles)
{
    for (const char *needle : needles)
        if (text.contains(QString::fromUtf8(needle)))
            return true;
    return false;
}

// The Turkish wording is also sought in the message as it came, so that match does not depend on
// how UpperCase treats letters such as 'ı'.
bool IsSyntaxError(const QString &message)
{
    const QString upper = UpperCase(message);
    return ContainsAny(upper, {"SYNTAX ERROR", "SÖZDIZIMI HATASI", "SOZDIZIMI HATASI"}) ||
           ContainsAny(message, {"Sözdizimi hatası"});
}

// The order decides when several marks occur: "[Compile] unknown property X" is script_validate,
// because that group is tested first. The search respects case, and a message without a mark
// counts as a runtime error.
QString ScriptErrorKind(const QString &message)
{
    if (ContainsAny(message, {"[Validate]", "[Doğrulama]", "[Dogrulama]", "unknown property", "Unknown property",
                              "tanımsız property", "tanimsiz property"}))
        return QStringLiteral("script_validate");
    if (ContainsAny(message, {"[Compile]", "[Derleme]", "could not be compiled", "could not be loaded", "derlenemedi",
                              "yüklenemedi", "yuklenemedi"}))
        return QStringLiteral("script_compile");
    return QStringLiteral("script_runtime");
}

// "EConvertError: ..." names its class; anything else before ": " does not.
QString ScriptErrorClass(const QString &message)
{
    const qsizetype colon = message.indexOf(QStringLiteral(": "));
    if (colon < 1)
        return {};
    const QString head = Trim(message.left(colon));
    static const QRegularExpression className(QStringLiteral("^E[A-Za-z0-9_]+$"));
    return className.match(head).hasMatch() ? head : QString();
}

} // namespace

QString TCrashReporter::QueueFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("crash-queue"));
}

QString TCrashReporter::RedactSecrets(const QString &message)
{
    // A named secret: passwords, tokens of every kind (jwtToken, access_token...), secrets and
    // API keys, written "name=value", "name: value" or as a JSON member ("name":"value"). The
    // value runs to the next blank, separator or quote: what a connection string, a query
    // string or a JSON text would put after it.
    static const QRegularExpression named(QStringLiteral(
        R"((?i)\b(password|passwd|pwd|secret|client_secret|[a-z_]*token|api[_-]?key|apikey|authorization)\b)"
        R"((["']?\s*[=:]\s*)("[^"]*"|'[^']*'|[^\s;&,"'}\]]*))"));
    // A bearer value, wherever it stands ("Authorization: Bearer ...", a log line).
    static const QRegularExpression bearer(QStringLiteral(R"((?i)\b(bearer)(\s+)([A-Za-z0-9\-._~+/]+=*))"));

    QString text = message;
    // The session's own token, in whatever form it appears.
    const QString token = TAppSession::Token();
    // A very short token could match ordinary words, and an empty one would match at every
    // position and fill the text with stars.
    if (token.size() >= 8)
        text.replace(token, QStringLiteral("***"));
    // The bearer pattern must run first. "Authorization: Bearer abc" becomes "Authorization:
    // Bearer ***", then the named pattern masks the word Bearer as well. In the other order
    // "Bearer" alone would be masked, leaving "*** abc" with nothing for the bearer pattern to
    // find.
    for (const QRegularExpression *re : {&bearer, &named}) {
        QString out;
        qsizetype last = 0;
        for (auto it = re->globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // Group 3 is the value in both patterns. An empty value hides nothing, and one already
            // masked is left as it is.
            if (m.capturedLength(3) == 0 || m.captured(3) == QLatin1String("***"))
                continue;
            // Copies everything up to the value, so the name and separator stay readable. Quotes
            // belong to the value and go with it: "pwd":"abc" becomes "pwd":***.
            out += QStringView(text).mid(last, m.capturedStart(3) - last);
            out += QStringLiteral("***");
            last = m.capturedEnd(3);
        }
        out += QStringView(text).mid(last);
        text = out;
    }
    return text;
}

void TCrashReporter::CaptureUnhandled(const std::exception *e)
{
    if (!e)
        return;
    // Exception carries its own class name and Unicode message; any other std::exception is filed
    // under "Exception", with what() read in the local 8-bit encoding.
    const auto *ours = dynamic_cast<const Exception *>(e);
    const QString className = QString::fromLatin1(ours ? ours->ClassName() : "Exception");
    const QString text = ours ? ours->Message : QString::fromLocal8Bit(e->what());
    Record(QStringLiteral("unhandled"), className, QStringLiteral("[HATA] ") + className + QStringLiteral(": ") + text);
}

// Blank messages and syntax errors end here and use up nothing of the run's limit.
void TCrashReporter::CaptureScriptError(const QString &message)
{
    if (Trim(message).isEmpty() || IsSyntaxError(message))
        return;
    Record(ScriptErrorKind(message), ScriptErrorClass(message), message);
}

// Queues the files in name order, which for GUID names says nothing about their age. The first
// Enqueue may already start an upload; the other paths wait behind it.
void TCrashReporter::FlushPending()
{
    if (!TAppSession::HasToken())
        return;
    const QDir dir(QueueFolder());
    if (!dir.exists())
        return;
    for (const QFileInfo &file : dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        Enqueue(file.absoluteFilePath());
}

// An empty function brings back the system clock.
void TCrashReporter::SetClock(std::function<QDateTime()> clock)
{
    TReporterState &s = State();
    QMutexLocker lock(&s.Lock);
    s.Clock = std::move(clock);
}

// Clears only the state in memory: the record files stay on disk, and a clock that was set stays
// in force.
void TCrashReporter::ResetRun()
{
    TReporterState &s = State();
    QMutexLocker lock(&s.Lock);
    s.Queue.clear();
    s.Uploading = false;
    s.InFlight.clear();
    s.RecordsThisRun = 0;
    s.LastKey.clear();
    s.LastTime = QDateTime();
}

bool TCrashReporter::UploadsPending()
{
    TReporterState &s = State();
    QMutexLocker lock(&s.Lock);
    return s.Uploading || !s.Queue.isEmpty();
}
