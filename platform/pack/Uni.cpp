/*
 * Connects to SQL Server through DB-Library and turns its results into rows of an in-memory
 * dataset. A connection copies its properties into a plain login value, opens a session from that,
 * and owns the resulting DBPROCESS until it is closed. A query runs its text on that session:
 * preparing executes the statement, builds the field definitions and buffers the rows, and opening
 * then moves the buffered rows into the table's store. Driver errors arrive through callbacks,
 * wait in a per-thread string and are raised as EDatabaseError by the call that failed. Logins
 * share one driver configuration file, so a mutex lets them through one by one.
 */
#include "Uni.h"

#include "System.SysUtils.h"

#include <sybdb.h>
#include <sybfront.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <mutex>

namespace {

// DB-Library reports through process-wide handlers; each thread keeps its own last message so
// a connect on a worker and a query on the main thread never mix their texts.
thread_local QString t_driverMessage;

// Keeps the first library error and does not overwrite a text already there. A server message
// stored by MessageHandler therefore survives the general error DB-Library raises after it, and
// the user sees the specific cause.
int ErrorHandler(DBPROCESS *, int, int, int, char *dberrstr, char *oserrstr)
{
    QString text = QString::fromUtf8(dberrstr ? dberrstr : "");
    if (oserrstr && *oserrstr)
        text += QStringLiteral(" (%1)").arg(QString::fromUtf8(oserrstr));
    if (t_driverMessage.isEmpty())
        t_driverMessage = text;
    // INT_CANCEL makes the failing DB-Library call return an error to its caller; INT_EXIT would
    // end the program.
    return INT_CANCEL;
}

// Unlike ErrorHandler this replaces the stored text, so the latest serious server message wins
// over library errors and earlier messages.
int MessageHandler(DBPROCESS *, DBINT, int, int severity, char *msgtext, char *, char *, int)
{
    // Severity 10 and below are informational (database changed, language changed).
    if (severity > 10 && msgtext)
        t_driverMessage = QString::fromUtf8(msgtext);
    return 0;
}

// dbinit must come before other DB-Library calls, and the handlers are shared by the process, so
// call_once runs the setup a single time even when several threads log in together.
void EnsureDriver()
{
    static std::once_flag once;
    std::call_once(once, [] {
        dbinit();
        dberrhandle(&ErrorHandler);
        dbmsghandle(&MessageHandler);
    });
}

// Reads and clears the calling thread's message, so one failure's text cannot show up in the next.
// It has to run on the thread that made the failing call, because the string is thread-local.
QString TakeDriverMessage(const QString &fallback)
{
    QString text = t_driverMessage.isEmpty() ? fallback : t_driverMessage;
    t_driverMessage.clear();
    return text;
}

// A login field: the whole value as its own field, never spliced into another.
bool SetLoginField(LOGINREC *login, const QString &value, int which)
{
    // An empty value is not sent at all and counts as success, which leaves the driver's default
    // for that field.
    return value.isEmpty() || dbsetlname(login, value.toUtf8().constData(), which) == SUCCEED;
}

bool StartsWithText(const QString &text, const char *prefix)
{
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

// Characters that would let a server name carry a port, a second host or an option.
bool IsPlainHostName(const QString &host)
{
    if (host.isEmpty())
        return false;
    // Spaces and control characters (0x20 and below) are refused along with the separators. "db01"
    // passes, while "db01:1444" fails on the colon; a numeric IPv6 address fails for the same
    // reason.
    for (QChar c : host)
        if (c.unicode() <= 0x20 || c == QLatin1Char(':') || c == QLatin1Char(',') || c == QLatin1Char(';')
            || c == QLatin1Char('=') || c == QLatin1Char('\\') || c == QLatin1Char('/'))
            return false;
    return true;
}

// The first address of the family for a host name, as numeric text; empty when there is none.
QString ResolveHost(const QString &host, int family)
{
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found) != 0 || !found)
        return {};
    char text[INET6_ADDRSTRLEN] = {};
    // The address sits at a different offset in the IPv4 and IPv6 structures, so the cast follows
    // the family of the entry found, not the one requested, which may be AF_UNSPEC.
    const void *address = found->ai_family == AF_INET6
                              ? static_cast<const void *>(&reinterpret_cast<sockaddr_in6 *>(found->ai_addr)->sin6_addr)
                              : static_cast<const void *>(&reinterpret_cast<sockaddr_in *>(found->ai_addr)->sin_addr);
    const bool ok = inet_ntop(found->ai_family, address, text, sizeof text) != nullptr;
    // The address pointer leads into this list, so the list can be freed only after inet_ntop has
    // made its text.
    freeaddrinfo(found);
    return ok ? QString::fromLatin1(text) : QString();
}

// Logins are made one at a time: the driver's configuration file is one for the process.
std::mutex g_loginMutex;

// The process's own driver configuration (a private folder, removed at exit), naming one server
// entry that requires encryption. DB-Library reads it before any other configuration; an entry
// is written for a login that requires encryption and emptied again after it.
class TRequiredEncryptionConfig {
public:
    // Serves both as the section name in the file and as the server name given to dbopen; the two
    // must match for the driver to find the entry.
    static constexpr const char *kEntry = "vd-encrypted-login";

    // Answers the entry name to open, or empty when the file cannot be written.
    QString Write(const QString &host, int port, const QString &instance)
    {
        if (!Ready())
            return {};
        QString text = QStringLiteral("[%1]\n\thost = %2\n\ttds version = 7.4\n\tencryption = require\n")
                           .arg(QLatin1String(kEntry), host);
        // An entry names either a port or an instance, never both. With an instance the port is
        // left out, just as OpenSession does in its plain target text.
        text += instance.isEmpty() ? QStringLiteral("\tport = %1\n").arg(port) : QStringLiteral("\tinstance = %1\n").arg(instance);
        return Store(text.toUtf8()) ? QString::fromLatin1(kEntry) : QString();
    }
    void Clear() { Store(QByteArray()); }

private:
    // Sets the file up on first use: it picks the path, creates the file empty and points the
    // driver at it. Store writes to m_path, so the path has to be assigned before the first Store.
    bool Ready()
    {
        if (m_path.isEmpty() && m_dir.isValid()) {
            m_path = m_dir.filePath(QStringLiteral("freetds.conf"));
            if (!Store(QByteArray()))
                return false;
            // dbsetifile takes a non-const char pointer, hence the local array instead of a
            // temporary's constData().
            QByteArray file = QFile::encodeName(m_path);
            dbsetifile(file.data());
        }
        return !m_path.isEmpty();
    }
    bool Store(const QByteArray &bytes)
    {
        // Truncate makes each write replace the whole file, so storing an empty array removes the
        // entry. Comparing the written count with the size also catches a short write.
        QFile f(m_path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }
    QTemporaryDir m_dir;
    QString m_path;
};

// Converts one cell of the current row; columns count from 1. The type groups here must stay in
// step with ColumnType, or a field would be declared as one type and filled with another.
QVariant CellValue(DBPROCESS *proc, int column)
{
    BYTE *data = dbdata(proc, column);
    const DBINT length = dbdatlen(proc, column);
    // A null data pointer stands for SQL NULL and becomes an invalid QVariant, distinct from 0 or
    // an empty string.
    if (!data)
        return QVariant();
    const int type = dbcoltype(proc, column);
    switch (type) {
    case SYBINT1: case SYBINT2: case SYBINT4: case SYBINT8: {
        // The integer widths are all widened to 64 bits, so one field type, ftLargeint, covers
        // them.
        DBBIGINT value = 0;
        dbconvert(proc, type, data, length, SYBINT8, reinterpret_cast<BYTE *>(&value), sizeof value);
        return QVariant(qint64(value));
    }
    case SYBBIT: return QVariant(*data != 0);
    case SYBFLT8: case SYBREAL: case SYBMONEY: case SYBMONEY4: case SYBDECIMAL: case SYBNUMERIC: {
        DBFLT8 value = 0;
        dbconvert(proc, type, data, length, SYBFLT8, reinterpret_cast<BYTE *>(&value), sizeof value);
        return QVariant(double(value));
    }
    case SYBIMAGE: case SYBBINARY: case SYBVARBINARY:
        return QVariant(QByteArray(reinterpret_cast<const char *>(data), int(length)));
    default: {
        // Text can grow in conversion, and types such as dates have a text form longer than their
        // stored bytes. An 8-byte value gets 8 * 4 + 64 = 96 bytes; the 64 keeps room even for
        // very short values.
        QByteArray text(int(length) * 4 + 64, Qt::Uninitialized);
        const DBINT written = dbconvert(proc, type, data, length, SYBCHAR, reinterpret_cast<BYTE *>(text.data()),
                                        DBINT(text.size()));
        // A negative count means the conversion failed, which gives an empty string instead of an
        // error. White space is trimmed at both ends, not just the padding of fixed-width columns.
        return QVariant(written < 0 ? QString() : QString::fromUtf8(text.constData(), int(written)).trimmed());
    }
    }
}

// Types not listed become wide strings, matching the text conversion in the default branch of
// CellValue.
TFieldType ColumnType(int type)
{
    switch (type) {
    case SYBINT1: case SYBINT2: case SYBINT4: case SYBINT8: return TFieldType::ftLargeint;
    case SYBBIT: return TFieldType::ftBoolean;
    case SYBFLT8: case SYBREAL: case SYBMONEY: case SYBMONEY4: case SYBDECIMAL: case SYBNUMERIC: return TFieldType::ftFloat;
    case SYBIMAGE: case SYBBINARY: case SYBVARBINARY: return TFieldType::ftBlob;
    default: return TFieldType::ftWideString;
    }
}

} // namespace

// --- TUniConnection ---------------------------------------------------------------------------------

TUniConnection::TUniConnection(TComponent *owner) : TComponent(owner), FSpecificOptions(MakeHeld<TStringList>()) {}

TUniConnection::~TUniConnection()
{
    Close();
}

// Checks the properties and copies them into a value that OpenSession can use without touching the
// connection's fields. Bad settings throw here, before the driver is involved.
TUniConnection::TLogin TUniConnection::Snapshot() const
{
    TLogin login;
    QString server = Trim(FServer);
    if (StartsWithText(server, "np:") || StartsWithText(server, "lpc:"))
        throw EDatabaseError(QStringLiteral("SQL Server: only TCP connections are available (server '%1')").arg(server));
    if (StartsWithText(server, "tcp:"))
        server = server.mid(4);
    // "tcp:db01\SQL1" has lost its four-character prefix by now, so the backslash is at 4, Host
    // becomes "db01" and Instance "SQL1".
    const qsizetype slash = server.indexOf(QLatin1Char('\\'));
    login.Host = slash < 0 ? server : server.left(slash);
    login.Instance = slash < 0 ? QString() : server.mid(slash + 1);
    // A trailing backslash gives an empty instance, which IsPlainHostName refuses; a second
    // backslash stays inside the instance and is refused too.
    if (!IsPlainHostName(login.Host) || (slash >= 0 && !IsPlainHostName(login.Instance)))
        throw EDatabaseError(QStringLiteral("SQL Server: invalid server name '%1'").arg(FServer));
    if (FPort < 0 || FPort > 65535)
        throw EDatabaseError(QStringLiteral("SQL Server: invalid port %1").arg(FPort));
    // Port 0 means the default, 1433. The port has no effect when an instance is named, because
    // OpenSession then leaves it out.
    login.Port = FPort > 0 ? FPort : 1433;
    login.Database = FDatabase;
    login.User = FUsername;
    login.Password = FPassword;
    // Each option is its own value from here on; none is ever joined into a connection string.
    const auto option = [this](const char *name) { return FSpecificOptions->Values(QLatin1String(name)); };
    // Missing and non-numeric options both give the fallback, so a mistyped number does not raise
    // an error here.
    const auto number = [&option](const char *name, int fallback) {
        bool ok = false;
        const int value = option(name).trimmed().toInt(&ok);
        return ok ? value : fallback;
    };
    login.ApplicationName = option("ApplicationName");
    login.WorkstationID = option("WorkstationID");
    login.Language = option("Language");
    // Assigned only when the option is not blank, so the Charset that TLogin starts with otherwise
    // stays.
    if (!Trim(option("Charset")).isEmpty())
        login.Charset = Trim(option("Charset"));
    const int timeout = number("ConnectionTimeout", 5);
    // Zero and negative time-outs also become 5 seconds, so a login cannot be asked to wait
    // without limit.
    login.TimeoutSeconds = timeout > 0 ? timeout : 5;
    // Negative values become 0, for which OpenSession sets no command time-out.
    login.CommandTimeout = std::max(0, number("CommandTimeout", 0));
    const int packet = number("PacketSize", 0);
    if (packet != 0 && (packet < 512 || packet > 32767))
        throw EDatabaseError(QStringLiteral("SQL Server: invalid packet size %1 (512 to 32767)").arg(packet));
    login.PacketSize = packet;
    const QString ipVersion = Trim(option("IPVersion"));
    // Any value other than ivIPv6 or ivBoth, including a missing option, selects IPv4.
    login.AddressFamily = SameText(ipVersion, QStringLiteral("ivIPv6"))   ? AF_INET6
                          : SameText(ipVersion, QStringLiteral("ivBoth")) ? AF_UNSPEC
                                                                          : AF_INET;
    login.RequireEncryption = SameText(Trim(option("Encrypt")), QStringLiteral("True"));
    return login;
}

// Returns an open DBPROCESS that the caller then owns and must pass to Attach or CloseSession.
// Failure gives null and a text in error, not an exception.
void *TUniConnection::OpenSession(const TLogin &values, QString &error)
{
    EnsureDriver();
    // Drops text left by earlier calls on this thread; ErrorHandler would otherwise keep it in
    // place of this login's error.
    t_driverMessage.clear();
    LOGINREC *login = dblogin();
    if (!login) {
        error = TakeDriverMessage(QStringLiteral("SQL Server: the driver could not start a login"));
        return nullptr;
    }
    // The chain stops at the first refused field, and that refusal's driver message is the one
    // reported below.
    const bool filled = SetLoginField(login, values.User, DBSETUSER) && SetLoginField(login, values.Password, DBSETPWD)
                        && SetLoginField(login, values.ApplicationName, DBSETAPP)
                        && SetLoginField(login, values.WorkstationID, DBSETHOST)
                        && SetLoginField(login, values.Database, DBSETDBNAME)
                        && SetLoginField(login, values.Language, DBSETNATLANG)
                        && SetLoginField(login, values.Charset, DBSETCHARSET)
                        && (values.PacketSize == 0 || dbsetllong(login, values.PacketSize, DBSETPACKET) == SUCCEED)
                        // TDS 7.4 logins ask the server for encryption in their pre-login (the
                        // driver's default level is "request"; DB-Library has no per-login switch
                        // to require it, so Encrypt=True asks the same way).
                        && dbsetlversion(login, DBVERSION_74) == SUCCEED;
    if (!filled) {
        dbloginfree(login);
        error = TakeDriverMessage(QStringLiteral("SQL Server: the login values were refused by the driver"));
        return nullptr;
    }
    // The login time-out is the driver's one process-wide setting.
    dbsetlogintime(values.TimeoutSeconds);
    // The host was checked to carry no separator, so it cannot name another port or server.
    QString host = values.Host;
    // IPv4: the address is looked up here, so the driver never tries another family first.
    if (values.AddressFamily == AF_INET) {
        host = ResolveHost(values.Host, AF_INET);
        if (host.isEmpty()) {
            dbloginfree(login);
            error = QStringLiteral("SQL Server: no IPv4 address for %1").arg(values.Host);
            return nullptr;
        }
    }
    // The target reads "host:1433" without an instance and "host\SQL1" with one. It is also the
    // name shown in connection errors, even when the login goes through the configuration entry.
    QString target = values.Instance.isEmpty() ? QStringLiteral("%1:%2").arg(host).arg(values.Port)
                                               : host + QLatin1Char('\\') + values.Instance;
    DBPROCESS *proc = nullptr;
    {
        // The lock is held from writing the entry through dbopen to clearing it, so no other login
        // can change the file while the driver reads it. Logins without required encryption wait
        // here as well, since dbopen may read the same file.
        std::lock_guard lock(g_loginMutex);
        static TRequiredEncryptionConfig config;
        if (values.RequireEncryption) {
            // The login goes only over an encrypted link: a server that offers none gets nothing.
            const QString entry = config.Write(host, values.Port, values.Instance);
            if (entry.isEmpty()) {
                dbloginfree(login);
                error = QStringLiteral("SQL Server: encryption is required but the driver could not be told so");
                return nullptr;
            }
            // The driver gets the entry's name instead of the target; host, port or instance, and
            // the encryption demand come from the file.
            proc = dbopen(login, entry.toUtf8().constData());
            config.Clear();
        } else {
            proc = dbopen(login, target.toUtf8().constData());
        }
    }
    // The login record is needed only for dbopen, so it is freed whether or not the connection
    // succeeded.
    dbloginfree(login);
    if (!proc && values.RequireEncryption) {
        error = TakeDriverMessage(QStringLiteral("SQL Server: unable to connect to %1").arg(target));
        error += QStringLiteral(" (encryption is required: the server must offer it)");
        return nullptr;
    }
    if (!proc) {
        error = TakeDriverMessage(QStringLiteral("SQL Server: unable to connect to %1").arg(target));
        return nullptr;
    }
    // dbsetopt takes the option's value as text, hence the number turned into a byte array.
    if (values.CommandTimeout > 0)
        dbsetopt(proc, DBSETTIME, QByteArray::number(values.CommandTimeout).constData(), 0);
    return proc;
}

void TUniConnection::CloseSession(void *session)
{
    if (session)
        dbclose(static_cast<DBPROCESS *>(session));
}

// Takes ownership of a session made by OpenSession, closing the current one first. It must not be
// given the session already held, because Close would free it before it is stored again.
void TUniConnection::Attach(void *session)
{
    Close();
    FSession = session;
}

// Does nothing when a session exists, so changed properties take effect only after a Close.
void TUniConnection::Open()
{
    if (FSession)
        return;
    QString error;
    void *session = OpenSession(Snapshot(), error);
    if (!session)
        throw EDatabaseError(error);
    FSession = session;
}

// Can be called repeatedly: CloseSession ignores null, and clearing the pointer prevents a second
// dbclose on the same session.
void TUniConnection::Close()
{
    CloseSession(FSession);
    FSession = nullptr;
}

// --- TUniQuery ----------------------------------------------------------------------------------------

TUniQuery::TUniQuery(TComponent *owner) : TFDMemTable(owner), FSQL(MakeHeld<TStringList>()) {}

TUniQuery::~TUniQuery() = default;

// Sends the SQL text and returns with its results still unread. The caller must step through them
// with dbresults, as ExecSQL and InternalPrepare do.
void *TUniQuery::Run()
{
    if (!FConnection || !FConnection->Connected())
        throw EDatabaseError(QStringLiteral("%1: the connection is not open").arg(ClassName()));
    auto *proc = static_cast<DBPROCESS *>(FConnection->Session());
    dbcancel(proc); // drop what an earlier statement left unread
    t_driverMessage.clear();
    // dbcmd fills the command buffer and dbsqlexec sends it and waits for the server, so a failure
    // of either is reported the same way.
    if (dbcmd(proc, FSQL->GetText().toUtf8().constData()) != SUCCEED || dbsqlexec(proc) != SUCCEED)
        throw EDatabaseError(TakeDriverMessage(QStringLiteral("SQL Server: the statement failed")));
    return proc;
}

void TUniQuery::ExecSQL()
{
    if (Active())
        Close();
    auto *proc = static_cast<DBPROCESS *>(Run());
    RETCODE rc;
    while ((rc = dbresults(proc)) == SUCCEED)
        while (dbnextrow(proc) != NO_MORE_ROWS) {
        }
    // The loop also ends when a later statement of the batch fails, so an error after a successful
    // first statement is raised here and not in Run.
    if (rc == FAIL)
        throw EDatabaseError(TakeDriverMessage(QStringLiteral("SQL Server: the statement failed")));
}

// Executes the statement already at this stage, because the columns are known only from its
// result. The rows wait in FPending until InternalOpen stores them.
void TUniQuery::InternalPrepare()
{
    auto *proc = static_cast<DBPROCESS *>(Run());
    FPending.clear();
    FieldDefs().Clear();
    RETCODE rc;
    bool haveRows = false;
    while ((rc = dbresults(proc)) == SUCCEED) {
        const int columns = dbnumcols(proc);
        // Only the first result with columns is kept. For an UPDATE followed by two SELECTs, the
        // UPDATE has 0 columns and is skipped, the first SELECT fills the dataset, and the second
        // is read and dropped so that the batch runs to its end.
        if (haveRows || columns == 0) {
            while (dbnextrow(proc) != NO_MORE_ROWS) {
            }
            continue;
        }
        haveRows = true;
        for (int c = 1; c <= columns; ++c) {
            QString name = QString::fromUtf8(dbcolname(proc, c));
            // Field names must be present and unique. Columns "id", "id" and one without a name
            // become "id", "Column_2" and "Column_3".
            if (name.isEmpty() || FieldDefs().IndexOf(name) >= 0)
                name = QStringLiteral("Column_%1").arg(c);
            FieldDefs().Add(name, ColumnType(dbcoltype(proc, c)));
        }
        while (dbnextrow(proc) == REG_ROW) {
            std::vector<QVariant> row;
            for (int c = 1; c <= columns; ++c)
                row.push_back(CellValue(proc, c));
            FPending.push_back(std::move(row));
        }
    }
    if (rc == FAIL)
        throw EDatabaseError(TakeDriverMessage(QStringLiteral("SQL Server: the statement failed")));
    // This concerns a missing result set, not an empty one: a SELECT that finds nothing still has
    // columns, sets haveRows and opens with zero rows.
    if (!haveRows)
        throw EDatabaseError(QStringLiteral("%1: the statement returns no rows").arg(ClassName()));
}

void TUniQuery::InternalOpen()
{
    TFDMemTable::InternalOpen();
    // Moved to a local first, so FPending is already empty if storing a row throws.
    std::vector<std::vector<QVariant>> rows = std::move(FPending);
    FPending.clear();
    // Inserting at the current count appends each row, which keeps the server's order.
    for (auto &row : rows)
        StoreInsert(StoredCount(), std::move(row));
}

// Refuses inserts and edits by throwing, since no statement is generated from changed rows.
void TUniQuery::WriteRecord(TDataSetState, int, std::vector<QVariant> &)
{
    throw EDatabaseError(QStringLiteral("%1: rows of a SQL Server result are not written back; change the table "
                                        "with a statement (ExecSQL)")
                             .arg(ClassName()));
}

void TUniQuery::WriteDelete(int pos)
{
    // Goes through WriteRecord so that a delete is refused with the same message; the empty row is
    // there just to satisfy the signature.
    std::vector<QVariant> none;
    WriteRecord(TDataSetState::dsBrowse, pos, none);
}

// --- TvdSQLServerConnection ---------------------------------------------------------------------------

QString TvdSQLServerConnection::TextOption(const QString &name) const
{
    return SpecificOptions()->Values(name);
}

// A blank value removes the option, so readers fall back to their defaults. Otherwise the existing
// line is replaced in place, which avoids two lines with the same name.
void TvdSQLServerConnection::SetTextOption(const QString &name, const QString &value)
{
    TStringList &options = *SpecificOptions();
    const int index = options.IndexOfName(name);
    if (Trim(value).isEmpty()) {
        if (index >= 0)
            options.Delete(index);
    } else if (index >= 0) {
        options.Put(index, name + QLatin1Char('=') + value);
    } else {
        options.Add(name + QLatin1Char('=') + value);
    }
}

// A missing option reads as false, as does any text other than "True" in any letter case.
bool TvdSQLServerConnection::BoolOption(const QString &name) const
{
    return SameText(TextOption(name), QStringLiteral("True"));
}

void TvdSQLServerConnection::SetAutoTranslate(bool v)
{
    // Records an explicit choice, even one equal to the default, so Connect does not overwrite it.
    FAutoTranslateAssigned = true;
    SetBoolOption(QStringLiteral("AutoTranslate"), v);
}

void TvdSQLServerConnection::SetBoolOption(const QString &name, bool value)
{
    // False is stored as text and not removed, which keeps it distinguishable from an option never
    // set.
    SetTextOption(name, value ? QStringLiteral("True") : QStringLiteral("False"));
}

// The default covers both a missing option and text that is not a whole number.
int TvdSQLServerConnection::IntOption(const QString &name, int defaultValue) const
{
    bool ok = false;
    const int value = TextOption(name).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

void TvdSQLServerConnection::SetConnectionTimeout(int v)
{
    // Tells Connect to keep this value instead of writing its own 5 seconds.
    FConnectionTimeoutAssigned = true;
    SetTextOption(QStringLiteral("ConnectionTimeout"), QString::number(v));
}

void TvdSQLServerConnection::Connect()
{
    // Open returns at once while a session exists, so closing first is what makes Connect log in
    // again with the current settings.
    Close();
    if (Trim(ProviderName()).isEmpty())
        SetProviderName(QStringLiteral("SQL Server"));
    SetLoginPrompt(false);
    if (!FAutoTranslateAssigned)
        SetTextOption(QStringLiteral("AutoTranslate"), QStringLiteral("False"));
    // The defaults must be in the option list before Open, because Snapshot reads the time-out
    // from there.
    if (!FConnectionTimeoutAssigned)
        SetTextOption(QStringLiteral("ConnectionTimeout"), QStringLiteral("5"));
    SetTextOption(QStringLiteral("OLEDBProvider"), QStringLiteral("prDirect"));
    Open();
}
