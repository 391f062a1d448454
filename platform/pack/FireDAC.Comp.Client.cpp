#include "FireDAC.Comp.Client.h"

#include "SQLiteCipher.h"
#include "System.DateUtils.Format.h"
#include "System.SysUtils.h"

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <set>

namespace {

[[noreturn]] void RaiseEngineError(sqlite3 *db, const QString &context = {})
{
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
    throw EDatabaseError(QStringLiteral("[SQLite] %1%2").arg(context.isEmpty() ? QString() : context + QStringLiteral(": "), message));
}

// Opens the file, gives it the key (none when empty) and reads the schema, which proves the key
// (or the absence of one) fits the file. The cipher and the settings are chosen before the
// first page is read or written; legacy picks SQLCipher 3's. Answers the handle, or null with
// the engine's code and message.
sqlite3 *OpenKeyed(const QByteArray &path, int flags, const QByteArray &key, TPageCipher cipher, bool legacy,
                   int &code, QString &message)
{
    sqlite3 *db = nullptr;
    code = sqlite3_open_v2(path.constData(), &db, flags, nullptr);
    const bool opened = code == SQLITE_OK;
    if (opened && !key.isEmpty()) {
        code = KeyDatabase(db, key, cipher);
        if (code == SQLITE_OK && legacy)
            code = sqlite3_exec(db, "PRAGMA cipher_compatibility = 3;", nullptr, nullptr, nullptr);
    }
    if (code == SQLITE_OK)
        code = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
    if (code == SQLITE_OK)
        return db;
    message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
    if (!opened)
        code = SQLITE_CANTOPEN;
    sqlite3_close_v2(db);
    return nullptr;
}

// The keyed files of this process that last opened with SQLCipher 3's settings.
class TLegacyFiles {
public:
    bool Contains(const QByteArray &path)
    {
        std::lock_guard lock(FMutex);
        return FPaths.count(path) != 0;
    }
    void Mark(const QByteArray &path, bool legacy)
    {
        std::lock_guard lock(FMutex);
        if (legacy)
            FPaths.insert(path);
        else
            FPaths.erase(path);
    }

private:
    std::mutex FMutex;
    std::set<QByteArray> FPaths;
};

TLegacyFiles &LegacyFiles()
{
    static TLegacyFiles files;
    return files;
}

// The connections open in this process. SQLCipher frees its memory from an exit handler it
// registers when the engine starts; the handler registered here after it (so run before it)
// closes whatever is still open, so that an object freed later at exit (the global object and
// its connection) finds its database closed instead of closing it on freed memory.
class TOpenConnections {
public:
    void Add(TFDConnection *connection)
    {
        std::lock_guard lock(FMutex);
        if (!FHandlerSet) {
            std::atexit(&TOpenConnections::CloseAll);
            FHandlerSet = true;
        }
        FOpen.insert(connection);
    }
    void Remove(TFDConnection *connection)
    {
        std::lock_guard lock(FMutex);
        FOpen.erase(connection);
    }

private:
    static void CloseAll();
    std::mutex FMutex;
    std::set<TFDConnection *> FOpen;
    bool FHandlerSet = false;
};

TOpenConnections &OpenConnections()
{
    // Never freed: the exit handler above may run after the program's static objects are gone.
    static auto *connections = new TOpenConnections;
    return *connections;
}

void TOpenConnections::CloseAll()
{
    std::set<TFDConnection *> open;
    {
        std::lock_guard lock(OpenConnections().FMutex);
        open.swap(OpenConnections().FOpen);
    }
    for (TFDConnection *connection : open)
        connection->Close();
}

// Finalizes a prepared statement on every path.
struct TStatement {
    sqlite3_stmt *Handle = nullptr;
    ~TStatement() { sqlite3_finalize(Handle); }
};

void Prepare(sqlite3 *db, const QByteArray &sql, TStatement &stmt)
{
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt.Handle, nullptr) != SQLITE_OK)
        RaiseEngineError(db);
}

// One cell as the engine stored it: integer, double, text, bytes or null.
QVariant ColumnValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                          sqlite3_column_bytes(stmt, column)));
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, column)));
    }
    default: return QVariant();
    }
}

// The field kind of a declared column type: SQLite's affinity rules first (INT: integer; CHAR,
// CLOB, TEXT: text; BLOB: bytes; REAL, FLOA, DOUB: float), then, among the types of numeric
// affinity, the names of Booleans, dates and times and decimals; text for any other name.
TFieldType DeclaredFieldType(const char *declared)
{
    const QByteArray type = QByteArray(declared).toUpper();
    const auto has = [&type](const char *part) { return type.contains(part); };
    if (has("INT"))
        return TFieldType::ftLargeint;
    if (has("CHAR") || has("CLOB") || has("TEXT"))
        return TFieldType::ftWideString;
    if (has("BLOB"))
        return TFieldType::ftBlob;
    if (has("REAL") || has("FLOA") || has("DOUB"))
        return TFieldType::ftFloat;
    if (has("BOOL"))
        return TFieldType::ftBoolean;
    if (has("DATETIME") || has("TIMESTAMP"))
        return TFieldType::ftDateTime;
    if (has("DATE"))
        return TFieldType::ftDate;
    if (has("TIME"))
        return TFieldType::ftTime;
    if (has("NUMERIC") || has("DECIMAL"))
        return TFieldType::ftFloat;
    return TFieldType::ftWideString;
}

// The kind of a column without a declared type (an expression, or a column declared without
// one), from the values it holds: whole numbers alone an integer, numbers a float, bytes alone
// bytes, anything else (a text among them, or nothing but nulls) text.
TFieldType ValueFieldType(const std::vector<std::vector<QVariant>> &rows, int column)
{
    bool integers = false, floats = false, bytes = false, texts = false;
    for (const auto &row : rows) {
        switch (row[std::size_t(column)].typeId()) {
        case QMetaType::LongLong: integers = true; break;
        case QMetaType::Double: floats = true; break;
        case QMetaType::QByteArray: bytes = true; break;
        case QMetaType::QString: texts = true; break;
        default: break;
        }
    }
    if (texts || (bytes && (integers || floats)))
        return TFieldType::ftWideString;
    if (bytes)
        return TFieldType::ftBlob;
    if (floats)
        return TFieldType::ftFloat;
    return integers ? TFieldType::ftLargeint : TFieldType::ftWideString;
}

// A stored value as its field holds it: in the field's own type when it converts without loss
// (a whole number into a float field, 0 or another number into a Boolean, an ISO date text into
// a date), else as it was stored, so a text in an integer column still reads as that text.
QVariant ReadCell(TFieldType type, QVariant &&value)
{
    const int stored = value.typeId();
    switch (FieldFamily(type)) {
    case TFieldFamily::Float:
        if (stored == QMetaType::LongLong && std::abs(value.toLongLong()) <= (qint64(1) << 53))
            return QVariant(double(value.toLongLong()));
        break;
    case TFieldFamily::Boolean:
        if (stored == QMetaType::LongLong)
            return QVariant(value.toLongLong() != 0);
        break;
    case TFieldFamily::DateTime:
        if (stored == QMetaType::QString) {
            TDateTime when = 0;
            if (TryISOTextToDateTime(value.toString(), when))
                return QVariant(when);
        }
        break;
    case TFieldFamily::Text:
        if (stored == QMetaType::LongLong || stored == QMetaType::Double)
            return QVariant(value.toString());
        break;
    default:
        break;
    }
    return std::move(value);
}

// A date or time value as a column of this kind holds it: the date alone for a DATE, the time of
// day alone for a TIME (to the millisecond, as the text keeps it), the whole value otherwise.
TDateTime ColumnDateTime(TFieldType type, TDateTime value)
{
    if (type != TFieldType::ftDate && type != TFieldType::ftTime)
        return value;
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(CheckedDateTime(value), y, mo, d, h, mi, s, ms);
    return type == TFieldType::ftDate ? EncodeDate(y, mo, d) : EncodeTime(h, mi, s, ms);
}

// Gives one parameter of a statement a value, as the engine stores it: Booleans as 1 or 0,
// dates and times as ISO text.
void BindValue(sqlite3 *db, sqlite3_stmt *stmt, int index, const QVariant &value)
{
    int rc;
    switch (value.isNull() ? QMetaType::UnknownType : value.typeId()) {
    case QMetaType::UnknownType: case QMetaType::Nullptr: rc = sqlite3_bind_null(stmt, index); break;
    case QMetaType::Bool: rc = sqlite3_bind_int64(stmt, index, value.toBool() ? 1 : 0); break;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
    case QMetaType::Long: case QMetaType::ULong:
        rc = sqlite3_bind_int64(stmt, index, value.toLongLong());
        break;
    case QMetaType::ULongLong:
        rc = value.toULongLong() > quint64(std::numeric_limits<qint64>::max())
                 ? sqlite3_bind_double(stmt, index, value.toDouble())
                 : sqlite3_bind_int64(stmt, index, value.toLongLong());
        break;
    case QMetaType::Double: case QMetaType::Float: rc = sqlite3_bind_double(stmt, index, value.toDouble()); break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        rc = sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QDateTime: case QMetaType::QDate: case QMetaType::QTime: {
        const TISOTextParts parts = value.typeId() == QMetaType::QDate   ? TISOTextParts::Date
                                    : value.typeId() == QMetaType::QTime ? TISOTextParts::Time
                                                                         : TISOTextParts::DateTime;
        const QDateTime when = value.typeId() == QMetaType::QDate   ? QDateTime(value.toDate(), QTime(0, 0))
                               : value.typeId() == QMetaType::QTime ? QDateTime(QDate(1899, 12, 30), value.toTime())
                                                                    : value.toDateTime();
        BindValue(db, stmt, index, DateTimeToISOText(QDateTimeToDateTime(when), parts));
        return;
    }
    case QMetaType::QVariant: // a value wrapped once more
        BindValue(db, stmt, index, *static_cast<const QVariant *>(value.constData()));
        return;
    default: {
        const QByteArray text = value.toString().toUtf8();
        rc = sqlite3_bind_text64(stmt, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
        break;
    }
    }
    if (rc != SQLITE_OK)
        RaiseEngineError(db);
}

// An identifier as SQL text: in double quotes, with its own quotes doubled.
QByteArray QuotedName(const QByteArray &name)
{
    QByteArray quoted = name;
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

// Records the views a statement reads through while it is prepared.
int NoteViews(void *views, int action, const char *, const char *, const char *, const char *inner)
{
    if (action == SQLITE_READ && inner)
        static_cast<QStringList *>(views)->append(QString::fromUtf8(inner));
    return SQLITE_OK;
}

// The parts of a SQL text outside quotes and comments that matter here: words (names and
// keywords), ":name" parameters, parentheses and semicolons, each with where it stands.
struct TSqlToken {
    enum TKind { Word, Param, Open, Close, Semicolon } Kind;
    qsizetype Start, End; // [Start, End); a parameter's includes its colon
};

std::vector<TSqlToken> SqlTokens(const QString &sql)
{
    std::vector<TSqlToken> tokens;
    const qsizetype n = sql.size();
    const auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            const qsizetype end = sql.indexOf(close, i + 1);
            i = end < 0 ? n : end + 1; // a doubled quote is two quoted runs side by side
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameChar(sql[i + 1])) {
            qsizetype end = i + 1;
            while (end < n && isNameChar(sql[end]))
                ++end;
            tokens.push_back({TSqlToken::Param, i, end});
            i = end;
        } else if (isNameChar(c)) {
            qsizetype end = i + 1;
            while (end < n && isNameChar(sql[end]))
                ++end;
            tokens.push_back({TSqlToken::Word, i, end});
            i = end;
        } else {
            if (c == QLatin1Char('('))
                tokens.push_back({TSqlToken::Open, i, i + 1});
            else if (c == QLatin1Char(')'))
                tokens.push_back({TSqlToken::Close, i, i + 1});
            else if (c == QLatin1Char(';'))
                tokens.push_back({TSqlToken::Semicolon, i, i + 1});
            ++i;
        }
    }
    return tokens;
}

// Whether the token is this keyword (given in capitals), ASCII case ignored.
bool IsWord(const QString &sql, const TSqlToken &token, QLatin1String word)
{
    if (token.Kind != TSqlToken::Word || token.End - token.Start != word.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        char16_t c = sql[token.Start + i].unicode();
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
        if (c != char16_t(word[i].unicode()))
            return false;
    }
    return true;
}

// Whether a text of statements may run inside a savepoint of its own: it holds more than one
// statement (one alone is atomic already) and none of them steers transactions or the
// connection (BEGIN, COMMIT, a savepoint, ATTACH, VACUUM, a pragma), which a savepoint around
// them would break or silently undo. Statements end at a semicolon that completes them, so
// the semicolons inside a trigger's body do not count.
bool RunsAsOneUnit(const QString &sql)
{
    static const QLatin1String steering[] = {
        QLatin1String("BEGIN"),  QLatin1String("COMMIT"), QLatin1String("END"),    QLatin1String("ROLLBACK"),
        QLatin1String("SAVEPOINT"), QLatin1String("RELEASE"), QLatin1String("ATTACH"), QLatin1String("DETACH"),
        QLatin1String("VACUUM"), QLatin1String("PRAGMA"),
    };
    int statements = 0;
    qsizetype start = 0;
    bool first = true;
    for (const TSqlToken &token : SqlTokens(sql)) {
        if (token.Kind == TSqlToken::Word && first) {
            first = false;
            ++statements;
            for (QLatin1String word : steering)
                if (IsWord(sql, token, word))
                    return false;
        } else if (token.Kind == TSqlToken::Semicolon) {
            if (sqlite3_complete(sql.mid(start, token.End - start).toUtf8().constData())) {
                start = token.End;
                first = true;
            }
        }
    }
    return statements > 1;
}

// The first statement of a query's text with the table's rowid read as one more column, last
// (so that column numbers in ORDER BY still name the same columns). Empty, with the reason,
// when the rows of the statement are not rows of the table one for one.
QString WithRowidColumn(const QString &sql, const QByteArray &rowidName, QString &why)
{
    const std::vector<TSqlToken> tokens = SqlTokens(sql);
    int depth = 0;
    qsizetype from = -1;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const TSqlToken &token = tokens[i];
        if (i == 0 && !IsWord(sql, token, QLatin1String("SELECT"))) {
            why = QStringLiteral("it does not begin with SELECT");
            return {};
        }
        if (i == 1 && IsWord(sql, token, QLatin1String("DISTINCT"))) {
            why = QStringLiteral("it reads distinct rows");
            return {};
        }
        if (token.Kind == TSqlToken::Open) {
            ++depth;
        } else if (token.Kind == TSqlToken::Close) {
            --depth;
        } else if (depth == 0 && token.Kind == TSqlToken::Semicolon) {
            break;
        } else if (depth == 0 && (IsWord(sql, token, QLatin1String("GROUP")) || IsWord(sql, token, QLatin1String("HAVING")))) {
            why = QStringLiteral("it groups rows");
            return {};
        } else if (depth == 0 && from < 0 && IsWord(sql, token, QLatin1String("FROM"))) {
            from = token.Start;
        }
    }
    if (from < 0) {
        why = QStringLiteral("it reads no table");
        return {};
    }
    return sql.left(from) + QStringLiteral(", ") + QString::fromLatin1(rowidName) + QLatin1Char(' ') + sql.mid(from);
}

} // namespace

// --- TFDConnection --------------------------------------------------------------------------------

TFDConnection::TFDConnection(TComponent *owner) : TComponent(owner), FParams(MakeHeld<TStringList>()) {}

TFDConnection::~TFDConnection()
{
    Close();
}

void TFDConnection::Open()
{
    if (FDb)
        return;
    const QString database = FParams->Values(QStringLiteral("Database"));
    if (Trim(database).isEmpty())
        throw EDatabaseError(QStringLiteral("[SQLite] no database file given"));
    const bool create = SameText(FParams->Values(QStringLiteral("CreateDatabase")), QStringLiteral("True"));
    const QString encrypt = FParams->Values(QStringLiteral("Encrypt"));
    const QString password = FParams->Values(QStringLiteral("Password"));

    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_FULLMUTEX;
    const QByteArray path = QFileInfo(database).absoluteFilePath().toUtf8();
    const QByteArray key = password.toUtf8();
    const TPageCipher cipher = SameText(encrypt, QStringLiteral("aes-128")) ? TPageCipher::Aes128Cbc : TPageCipher::Aes256Cbc;
    // A keyed file the current settings do not read may be one written with the settings of
    // SQLCipher 3, the engine this program used before: it opens with those, as it is. It is
    // not migrated: opening never writes, and an older copy of the program that shares the
    // file keeps reading it. A wrong key fails both ways and reports the first failure. A file
    // that opened with the earlier settings tries those first the next time (the current key
    // derivation costs several times the earlier one's); a new or empty file never does, so
    // it is always made with the current settings.
    const bool keyed = !key.isEmpty();
    bool legacy = keyed && LegacyFiles().Contains(path) && QFileInfo(database).size() > 0;
    int code = SQLITE_OK;
    QString message;
    sqlite3 *db = OpenKeyed(path, flags, key, cipher, legacy, code, message);
    if (!db && keyed && code == SQLITE_NOTADB) {
        int otherCode = SQLITE_OK;
        QString otherMessage;
        db = OpenKeyed(path, flags, key, cipher, !legacy, otherCode, otherMessage);
        legacy = !legacy;
    }
    if (db && keyed)
        LegacyFiles().Mark(path, legacy);
    // A key that does not fit (or a file that is no database) keeps the text it always had;
    // SQLite now says "file is not a database".
    if (code == SQLITE_NOTADB)
        message = QStringLiteral("file is encrypted or is not a database");
    if (!db)
        throw EDatabaseError(code == SQLITE_CANTOPEN || message.isEmpty()
                                 ? QStringLiteral("[SQLite] cannot open %1: %2").arg(database, message)
                                 : QStringLiteral("[SQLite] %1: %2").arg(database, message));
    // Every few thousand steps of the engine the time-out and the interrupt are looked at.
    sqlite3_progress_handler(db, 1000, &TFDConnection::Progress, this);
    {
        std::lock_guard lock(FHandleMutex);
        FDb = db;
    }
    OpenConnections().Add(this);
    const QString settings = FParams->GetText();
    if (settings != FLastOpenSettings || FSession == 0) {
        FLastOpenSettings = settings;
        ++FSession;
    }
}

void TFDConnection::Close()
{
    if (!FDb)
        return;
    if (FRunning > 0) // closed from inside a running statement (a nested event loop)
        Interrupt();
    {
        std::lock_guard lock(FHandleMutex);
        // A statement still running keeps the handle until it is finalized; none outlives its call.
        sqlite3_close_v2(FDb);
        FDb = nullptr;
    }
    OpenConnections().Remove(this);
}

void TFDConnection::Interrupt()
{
    FInterrupted = true;
    std::lock_guard lock(FHandleMutex);
    if (FDb)
        sqlite3_interrupt(FDb);
}

int TFDConnection::Progress(void *self)
{
    auto *c = static_cast<TFDConnection *>(self);
    if (c->FInterrupted)
        return 1;
    if (c->FQueryTimeout > 0 && std::chrono::steady_clock::now() > c->FDeadline) {
        c->FTimedOut = true;
        return 1;
    }
    return 0;
}

TFDConnection::TRunGuard::TRunGuard(TFDConnection &connection) : FConnection(connection)
{
    if (FConnection.FRunning++ == 0) {
        FConnection.FInterrupted = false;
        FConnection.FTimedOut = false;
        FConnection.FDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(FConnection.FQueryTimeout);
    }
}

TFDConnection::TRunGuard::~TRunGuard() { --FConnection.FRunning; }

void TFDConnection::RaiseStatementError()
{
    if (FTimedOut)
        throw EDatabaseError(
            QStringLiteral("[SQLite] the query was stopped: it ran longer than %1 s (QueryTimeout)").arg(FQueryTimeout));
    if (FInterrupted)
        throw EDatabaseError(QStringLiteral("[SQLite] the query was interrupted"));
    RaiseEngineError(FDb);
}

int TFDConnection::ExecSQL(const QString &sql, const TBinder &bind)
{
    Open();
    TRunGuard running(*this);
    // Several statements are one unit: when one fails, those before it are undone.
    const bool unit = RunsAsOneUnit(sql);
    if (unit && sqlite3_exec(FDb, "SAVEPOINT vd_exec", nullptr, nullptr, nullptr) != SQLITE_OK)
        RaiseEngineError(FDb);
    const auto undo = [this] {
        // Undone even after a time-out or an interrupt: the handler must not stop the undoing.
        sqlite3_progress_handler(FDb, 0, nullptr, nullptr);
        sqlite3_exec(FDb, "ROLLBACK TO vd_exec; RELEASE vd_exec", nullptr, nullptr, nullptr);
        sqlite3_progress_handler(FDb, 1000, &TFDConnection::Progress, this);
    };
    int changed = 0;
    try {
        const QByteArray text = sql.toUtf8();
        const char *tail = text.constData();
        const char *const end = tail + text.size();
        while (tail < end) {
            TStatement stmt;
            if (sqlite3_prepare_v2(FDb, tail, int(end - tail), &stmt.Handle, &tail) != SQLITE_OK)
                RaiseEngineError(FDb);
            if (!stmt.Handle) // white space or a comment after the last statement
                break;
            if (bind)
                bind(stmt.Handle);
            int rc;
            while ((rc = sqlite3_step(stmt.Handle)) == SQLITE_ROW) {
            }
            if (rc != SQLITE_DONE)
                RaiseStatementError();
            changed = sqlite3_changes(FDb);
        }
        // Releasing the outermost savepoint commits: a deferred constraint may fail here.
        if (unit && sqlite3_exec(FDb, "RELEASE vd_exec", nullptr, nullptr, nullptr) != SQLITE_OK)
            RaiseEngineError(FDb);
    } catch (...) {
        if (unit && FDb)
            undo();
        throw;
    }
    return changed;
}

// --- TFDQuery ---------------------------------------------------------------------------------------

TFDQuery::TFDQuery(TComponent *owner)
    : TFDMemTable(owner), FSQL(MakeHeld<TStringList>()), FParams(MakeHeld<TFDParams>(this))
{
}

TFDQuery::~TFDQuery() = default;

void TFDQuery::PinToConnectionSession()
{
    FPinnedSession = FConnection ? FConnection->Session() : 0;
}

TFDConnection &TFDQuery::ReadyConnection()
{
    if (!FConnection)
        throw EDatabaseError(QStringLiteral("%1: no connection").arg(ClassName()));
    FConnection->Open();
    if (FPinnedSession != 0 && FConnection->Session() != FPinnedSession)
        throw EDatabaseError(QStringLiteral(
            "%1: the connection was reopened on another database since this query was made; make a new query")
                                 .arg(ClassName()));
    return *FConnection;
}

void TFDQuery::ExecSQL()
{
    if (Active())
        Close();
    TFDConnection &connection = ReadyConnection();
    // Every statement's parameters have values before the first statement runs.
    TFDParams *params = Params();
    for (int i = 0; i < params->Count(); ++i)
        if (!params->GetItem(i)->Bound())
            throw EDatabaseError(QStringLiteral("%1: the parameter ':%2' has no value").arg(ClassName(), params->GetItem(i)->Name()));
    FRowsAffected = connection.ExecSQL(FSQL->GetText(), [this](sqlite3_stmt *stmt) { BindParams(stmt); });
}

void TFDQuery::InternalPrepare()
{
    TFDConnection &connection = ReadyConnection();
    TFDConnection::TRunGuard running(connection);
    sqlite3 *db = connection.Handle();
    const QString sql = FSQL->GetText();
    const QByteArray text = sql.toUtf8();
    TStatement stmt;
    QStringList views;
    sqlite3_set_authorizer(db, &NoteViews, &views);
    const int prepared = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt.Handle, nullptr);
    sqlite3_set_authorizer(db, nullptr, nullptr);
    if (prepared != SQLITE_OK)
        RaiseEngineError(db);
    const int columns = stmt.Handle ? sqlite3_column_count(stmt.Handle) : 0;
    if (columns == 0)
        throw EDatabaseError(QStringLiteral("%1: the statement returns no rows; run it with Exec").arg(ClassName()));
    ReadWriteTarget(db, stmt.Handle);
    if (!views.isEmpty() && FTarget.Refusal.isEmpty())
        FTarget.Refusal = QStringLiteral("it reads the view '%1'").arg(views.first());
    if (FTarget.Refusal.isEmpty())
        ChooseIdentity(db, sql, stmt.Handle);
    BindParams(stmt.Handle);

    std::vector<std::vector<QVariant>> rows;
    std::vector<TRowIdentity> identities;
    int rc;
    while ((rc = sqlite3_step(stmt.Handle)) == SQLITE_ROW) {
        std::vector<QVariant> row;
        row.reserve(std::size_t(columns));
        for (int c = 0; c < columns; ++c)
            row.push_back(ColumnValue(stmt.Handle, c));
        if (FTarget.Identity == TIdentity::Rowid)
            identities.push_back(RowidIdentity(sqlite3_column_int64(stmt.Handle, columns)));
        else if (FTarget.Identity == TIdentity::Key)
            identities.push_back(KeyIdentity(row));
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        connection.RaiseStatementError();

    FieldDefs().Clear();
    std::vector<TFieldType> types;
    for (int c = 0; c < columns; ++c) {
        const char *declared = sqlite3_column_decltype(stmt.Handle, c);
        types.push_back(declared && *declared ? DeclaredFieldType(declared) : ValueFieldType(rows, c));
        QString name = QString::fromUtf8(sqlite3_column_name(stmt.Handle, c));
        if (name.isEmpty() || FieldDefs().IndexOf(name) >= 0) // unnamed or repeated columns stay reachable
            name = QStringLiteral("%1_%2").arg(name.isEmpty() ? QStringLiteral("Column") : name).arg(c + 1);
        FieldDefs().Add(name, types.back());
    }
    for (auto &row : rows)
        for (int c = 0; c < columns; ++c)
            row[std::size_t(c)] = ReadCell(types[std::size_t(c)], std::move(row[std::size_t(c)]));
    FPending = std::move(rows);
    FPendingIdentities = std::move(identities);
}

void TFDQuery::InternalOpen()
{
    TFDMemTable::InternalOpen();
    std::vector<std::vector<QVariant>> rows = std::move(FPending);
    std::vector<TRowIdentity> identities = std::move(FPendingIdentities);
    FPending.clear();
    FPendingIdentities.clear();
    FIdentities.clear();
    FIdentities.reserve(identities.size());
    const std::vector<quint64> ids = StoreLoaded(std::move(rows));
    for (std::size_t i = 0; i < ids.size() && i < identities.size(); ++i)
        FIdentities.emplace(ids[i], std::move(identities[i]));
}

void TFDQuery::InternalClose()
{
    FReplaced.clear();
    FPending.clear();
    FPendingIdentities.clear();
    FIdentities.clear();
    TFDMemTable::InternalClose();
}

int TFDQuery::StoreInsert(int insertAt, std::vector<QVariant> &&values)
{
    const int pos = TFDMemTable::StoreInsert(insertAt, std::move(values));
    if (FInserted) {
        FIdentities[StoredId(pos)] = std::move(*FInserted);
        FInserted.reset();
    }
    return pos;
}

void TFDQuery::StoreDelete(int pos)
{
    FIdentities.erase(StoredId(pos));
    TFDMemTable::StoreDelete(pos);
}

// --- parameters -------------------------------------------------------------------------------

void TFDParam::SetValue(const QVariant &value)
{
    // A value the script layer wrapped once more is the value inside.
    FValue = value.typeId() == QMetaType::QVariant ? *static_cast<const QVariant *>(value.constData()) : value;
    FDataType = TFieldType::ftUnknown;
    FBound = true;
}

void TFDParam::SetDateTimeValue(TDateTime value, TFieldType type)
{
    FValue = QVariant(ColumnDateTime(type, value));
    FDataType = type;
    FBound = true;
}

TDateTime TFDParam::AsDateTime() const
{
    if (FValue.isNull())
        return 0;
    if (FValue.typeId() == QMetaType::QString) {
        TDateTime value = 0;
        if (TryISOTextToDateTime(FValue.toString(), value) || TryStrToDateTime(FValue.toString(), value))
            return value;
        throw EConvertError(QStringLiteral("Parameter '%1': '%2' is not a valid date and time value").arg(FName, FValue.toString()));
    }
    return FValue.toDouble();
}

QString TFDParam::AsString() const
{
    return BoundValue().toString();
}

QVariant TFDParam::BoundValue() const
{
    if (FieldFamily(FDataType) == TFieldFamily::DateTime && FValue.typeId() == QMetaType::Double)
        return DateTimeFieldText(FDataType, FValue.toDouble());
    return FValue;
}

TFDParams::~TFDParams() = default;

int TFDParams::Count() const
{
    FQuery->Params(); // read the text's names as they are now
    return int(FItems.size());
}

TFDParam *TFDParams::GetItem(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FItems[std::size_t(Index)].get();
}

TFDParam *TFDParams::FindParam(const QString &Name) const
{
    FQuery->Params();
    for (const auto &param : FItems)
        if (SameText(param->Name(), Name))
            return param.get();
    return nullptr;
}

TFDParam *TFDParams::ParamByName(const QString &Name) const
{
    TFDParam *param = FindParam(Name);
    if (!param)
        throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(Name));
    return param;
}

void TFDParams::SetNames(const QStringList &names)
{
    std::vector<std::unique_ptr<TFDParam>> items;
    items.reserve(std::size_t(names.size()));
    for (const QString &name : names) {
        auto kept = std::find_if(FItems.begin(), FItems.end(),
                                 [&](const auto &p) { return p && SameText(p->Name(), name); });
        items.push_back(kept != FItems.end() ? std::move(*kept) : MakeHeld<TFDParam>(name));
    }
    FItems = std::move(items);
}

QStringList TFDQuery::ParamNames(const QString &sql)
{
    QStringList names;
    for (const TSqlToken &token : SqlTokens(sql)) {
        if (token.Kind != TSqlToken::Param)
            continue;
        const QString name = sql.mid(token.Start + 1, token.End - token.Start - 1);
        if (!std::any_of(names.cbegin(), names.cend(), [&](const QString &k) { return SameText(k, name); }))
            names << name;
    }
    return names;
}

TFDParams *TFDQuery::Params() const
{
    const QString text = FSQL->GetText();
    if (text != FParamsText) {
        FParams->SetNames(ParamNames(text));
        FParamsText = text;
    }
    return FParams.get();
}

void TFDQuery::BindParams(sqlite3_stmt *stmt) const
{
    const int count = sqlite3_bind_parameter_count(stmt);
    if (count == 0)
        return;
    TFDParams *params = Params();
    sqlite3 *db = sqlite3_db_handle(stmt);
    for (int i = 1; i <= count; ++i) {
        const char *raw = sqlite3_bind_parameter_name(stmt, i);
        const QString name = raw ? QString::fromUtf8(raw + 1) : QString();
        const TFDParam *param = raw && raw[0] == ':' ? params->FindParam(name) : nullptr;
        if (!param || !param->Bound())
            throw EDatabaseError(QStringLiteral("%1: the parameter '%2' has no value")
                                     .arg(ClassName(), raw ? QString::fromUtf8(raw) : QStringLiteral("?%1").arg(i)));
        BindValue(db, stmt, i, param->BoundValue());
    }
}

// --- writing rows back ---------------------------------------------------------------------------

void TFDQuery::ReadWriteTarget(sqlite3 *db, sqlite3_stmt *stmt)
{
    FTarget = TWriteTarget();
    const int columns = sqlite3_column_count(stmt);
    for (int c = 0; c < columns; ++c) {
        const char *schema = sqlite3_column_database_name(stmt, c);
        const char *table = sqlite3_column_table_name(stmt, c);
        const char *origin = sqlite3_column_origin_name(stmt, c);
        if (!schema || !table || !origin) {
            FTarget.Refusal = QStringLiteral("its column '%1' is not a column of a table")
                                  .arg(QString::fromUtf8(sqlite3_column_name(stmt, c)));
            return;
        }
        if (c == 0) {
            FTarget.Schema = schema;
            FTarget.Table = table;
        } else if (FTarget.Schema != schema || FTarget.Table != table) {
            FTarget.Refusal = QStringLiteral("its columns come from more than one table (%1, %2)")
                                  .arg(QString::fromUtf8(FTarget.Table), QString::fromUtf8(table));
            return;
        }
        FTarget.Columns.emplace_back(origin);
        const auto first = std::find(FTarget.Columns.begin(), FTarget.Columns.end(), FTarget.Columns.back());
        FTarget.FirstField.push_back(int(first - FTarget.Columns.begin()));
        FTarget.SharesColumns = FTarget.SharesColumns || FTarget.FirstField.back() != c;
    }
    // One table by name is not yet one table: a join of a table with itself reads it twice.
    // The plan of the main query must have a single loop over it.
    {
        const QByteArray plan = "EXPLAIN QUERY PLAN " + QByteArray(sqlite3_sql(stmt));
        TStatement explain;
        Prepare(db, plan, explain);
        int loops = 0;
        std::set<int> fromTerms;
        bool other = false;
        // The plan's rows are (selectid, order, from, detail) in the engine's older form, where
        // the main query is selectid 0, and (id, parent, notused, detail) in the newer one,
        // where its steps have parent 0.
        const bool older = qstrcmp(sqlite3_column_name(explain.Handle, 0), "selectid") == 0;
        while (sqlite3_step(explain.Handle) == SQLITE_ROW) {
            if (sqlite3_column_int(explain.Handle, older ? 0 : 1) != 0)
                continue;
            const QByteArray detail(reinterpret_cast<const char *>(sqlite3_column_text(explain.Handle, 3)));
            const bool loop = detail.startsWith("SCAN ") || detail.startsWith("SEARCH ") || detail.startsWith("MULTI-INDEX OR");
            if (loop && older) // the older form may name one loop twice (an OR over two indexes)
                fromTerms.insert(sqlite3_column_int(explain.Handle, 2));
            else if (loop)
                ++loops;
            if (detail.startsWith("CO-ROUTINE") || detail.startsWith("MATERIALIZE") || detail.startsWith("COMPOUND")
                || (loop && (detail.contains("SUBQUERY") || detail.contains("(subquery"))))
                other = true;
        }
        if (older)
            loops = int(fromTerms.size());
        if (loops != 1 || other) {
            FTarget.Refusal = loops > 1 ? QStringLiteral("it joins tables") : QStringLiteral("it is not a query of one table");
            return;
        }
    }
    // The table's columns and primary key.
    // (A pragma takes no bound values: the names go in quoted.)
    TStatement info;
    Prepare(db, "PRAGMA " + QuotedName(FTarget.Schema) + ".table_info(" + QuotedName(FTarget.Table) + ")", info);
    std::vector<std::pair<int, QByteArray>> key;
    QByteArray keyType;
    std::vector<QByteArray> names;
    int rc;
    while ((rc = sqlite3_step(info.Handle)) == SQLITE_ROW) { // cid, name, type, notnull, default, pk
        names.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(info.Handle, 1)));
        if (const int pk = sqlite3_column_int(info.Handle, 5); pk > 0) {
            key.emplace_back(pk, names.back());
            keyType = reinterpret_cast<const char *>(sqlite3_column_text(info.Handle, 2));
        }
    }
    if (rc != SQLITE_DONE)
        RaiseEngineError(db);
    std::sort(key.begin(), key.end());
    for (const auto &[order, column] : key) {
        const auto at = std::find(FTarget.Columns.begin(), FTarget.Columns.end(), column);
        if (at == FTarget.Columns.end()) {
            FTarget.KeyFields.clear();
            break;
        }
        FTarget.KeyFields.push_back(int(at - FTarget.Columns.begin()));
    }
    FTarget.HasRowid = sqlite3_table_column_metadata(db, FTarget.Schema.constData(), FTarget.Table.constData(),
                                                     "rowid", nullptr, nullptr, nullptr, nullptr, nullptr) == SQLITE_OK;
    if (FTarget.HasRowid) {
        // The rowid answers to three names; a column of the table may take any of them.
        for (const char *name : {"rowid", "_rowid_", "oid"})
            if (std::none_of(names.begin(), names.end(), [name](const QByteArray &n) { return qstricmp(n.constData(), name) == 0; })) {
                FTarget.RowidName = name;
                break;
            }
        // A key of one column declared INTEGER is the rowid under another name.
        if (key.size() == 1 && qstricmp(keyType.constData(), "INTEGER") == 0)
            FTarget.RowidAlias = key.front().second;
    }
    if (!FTarget.HasRowid && FTarget.KeyFields.empty()) {
        FTarget.Refusal = QStringLiteral("it does not hold the whole primary key of the table '%1'")
                              .arg(QString::fromUtf8(FTarget.Table));
        return;
    }
    ReadReplacing(db);
}

// Whether a write may delete other rows of the table: a REPLACE conflict clause anywhere in its
// definition (a UNIQUE or PRIMARY KEY column or constraint) deletes the rows a written row
// collides with. For such a table, its unique constraints: their columns, with the collation
// the constraint compares them by and the default an insert gives a column left out.
void TFDQuery::ReadReplacing(sqlite3 *db)
{
    const QByteArray schemaName = QuotedName(FTarget.Schema);
    const QByteArray table = QuotedName(FTarget.Table);
    TStatement schema;
    Prepare(db, "SELECT sql FROM " + schemaName + (FTarget.Schema == "temp" ? ".sqlite_temp_master" : ".sqlite_master")
                    + " WHERE type = 'table' AND name = ?",
            schema);
    BindValue(db, schema.Handle, 1, QString::fromUtf8(FTarget.Table));
    if (sqlite3_step(schema.Handle) != SQLITE_ROW)
        return;
    const QString definition = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(schema.Handle, 0)));
    const std::vector<TSqlToken> tokens = SqlTokens(definition);
    FTarget.Replaces = std::any_of(tokens.begin(), tokens.end(), [&definition](const TSqlToken &token) {
        return IsWord(definition, token, QLatin1String("REPLACE"));
    });
    if (!FTarget.Replaces)
        return;
    using TUniqueColumn = TWriteTarget::TUniqueColumn;
    const auto column = [this](const char *name, const char *collation) {
        TUniqueColumn c{name, collation, {}, -1};
        const auto at = std::find(FTarget.Columns.begin(), FTarget.Columns.end(), c.Name);
        if (at != FTarget.Columns.end())
            c.Field = int(at - FTarget.Columns.begin());
        return c;
    };
    TStatement list;
    Prepare(db, "PRAGMA " + schemaName + ".index_list(" + table + ")", list);
    std::vector<QByteArray> unique;
    bool keyIndexed = false;
    while (sqlite3_step(list.Handle) == SQLITE_ROW) { // seq, name, unique, origin, partial
        if (!sqlite3_column_int(list.Handle, 2))
            continue;
        unique.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(list.Handle, 1)));
        keyIndexed |= qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(list.Handle, 3)), "pk") == 0;
    }
    for (const QByteArray &index : unique) {
        TStatement info;
        Prepare(db, "PRAGMA " + schemaName + ".index_xinfo(" + QuotedName(index) + ")", info);
        std::vector<TUniqueColumn> columns;
        while (sqlite3_step(info.Handle) == SQLITE_ROW) { // seqno, cid, name, desc, coll, key
            if (!sqlite3_column_int(info.Handle, 5))
                continue;
            const char *name = reinterpret_cast<const char *>(sqlite3_column_text(info.Handle, 2));
            if (!name)
                FTarget.UniqueOnExpression = true;
            else
                columns.push_back(column(name, reinterpret_cast<const char *>(sqlite3_column_text(info.Handle, 4))));
        }
        FTarget.Uniques.push_back(std::move(columns));
    }
    // An INTEGER PRIMARY KEY is the rowid and has no index of its own.
    if (!FTarget.RowidAlias.isEmpty() && !keyIndexed)
        FTarget.Uniques.push_back({column(FTarget.RowidAlias.constData(), "BINARY")});
    // What an insert gives the columns it leaves out.
    TStatement info;
    Prepare(db, "PRAGMA " + schemaName + ".table_info(" + table + ")", info);
    while (sqlite3_step(info.Handle) == SQLITE_ROW) { // cid, name, type, notnull, default, pk
        const QByteArray name(reinterpret_cast<const char *>(sqlite3_column_text(info.Handle, 1)));
        const QByteArray fallback(reinterpret_cast<const char *>(sqlite3_column_text(info.Handle, 4)));
        if (fallback.isEmpty() || qstricmp(fallback.constData(), "NULL") == 0)
            continue;
        for (auto &columns : FTarget.Uniques)
            for (TUniqueColumn &c : columns)
                if (c.Name == name)
                    c.Default = fallback;
    }
}

// How the rows of the result are told apart: by the table's rowid, read with each row (the
// statement then reads one more column), else by the table's primary key when the query holds
// all of it. A query with neither cannot write its rows.
void TFDQuery::ChooseIdentity(sqlite3 *db, const QString &sql, sqlite3_stmt *&stmt)
{
    QString why = QStringLiteral("the columns of the table hide its rowid");
    if (FTarget.HasRowid && !FTarget.RowidName.isEmpty()) {
        const QString withRowid = WithRowidColumn(sql, FTarget.RowidName, why);
        if (!withRowid.isEmpty()) {
            const QByteArray text = withRowid.toUtf8();
            sqlite3_stmt *reading = nullptr;
            const int columns = sqlite3_column_count(stmt);
            if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &reading, nullptr) == SQLITE_OK && reading
                && sqlite3_column_count(reading) == columns + 1
                && qstrcmp(sqlite3_column_table_name(reading, columns), FTarget.Table.constData()) == 0
                && qstrcmp(sqlite3_column_database_name(reading, columns), FTarget.Schema.constData()) == 0) {
                sqlite3_finalize(stmt);
                stmt = reading;
                FTarget.Identity = TIdentity::Rowid;
                return;
            }
            sqlite3_finalize(reading);
            why = QStringLiteral("its rowid cannot be read with it");
        }
    }
    if (!FTarget.KeyFields.empty()) {
        FTarget.Identity = TIdentity::Key;
        return;
    }
    FTarget.Refusal = QStringLiteral("its rows cannot be told apart: %1, and it does not hold the whole primary key of the table '%2'")
                          .arg(why, QString::fromUtf8(FTarget.Table));
}

// Whether two identities name the same row: the same rowid, or the same key stored alike (1 and
// '1' are two keys).
bool TFDQuery::SameRow(const TRowIdentity &a, const TRowIdentity &b)
{
    if (a.Rowid != b.Rowid || a.Key.size() != b.Key.size())
        return false;
    for (std::size_t i = 0; i < a.Key.size(); ++i)
        if (a.Key[i].typeId() != b.Key[i].typeId() || a.Key[i] != b.Key[i])
            return false;
    return true;
}

TFDQuery::TRowIdentity TFDQuery::RowidIdentity(qint64 rowid)
{
    TRowIdentity identity;
    identity.Rowid = rowid;
    identity.Known = true;
    return identity;
}

// The key's values of a row as the table holds them (before they become field values). A key
// with a null part names no row: a primary key of a table with rowids may hold nulls, many.
TFDQuery::TRowIdentity TFDQuery::KeyIdentity(const std::vector<QVariant> &row) const
{
    TRowIdentity identity;
    identity.Known = true;
    for (int field : FTarget.KeyFields) {
        identity.Key.push_back(row[std::size_t(field)]);
        if (row[std::size_t(field)].isNull())
            identity.Known = false;
    }
    return identity;
}

void TFDQuery::CheckWritable() const
{
    if (!FTarget.Refusal.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: the row cannot be written to the database: %2").arg(ClassName(), FTarget.Refusal));
}

QByteArray TFDQuery::QualifiedTable() const
{
    return QuotedName(FTarget.Schema) + '.' + QuotedName(FTarget.Table);
}

// The condition naming one row by its identity, with the values it binds.
TFDQuery::TRowCondition TFDQuery::RowCondition(const TRowIdentity &identity) const
{
    TRowCondition row;
    if (FTarget.Identity == TIdentity::Rowid) {
        row.Sql = FTarget.RowidName + " = ?";
        row.Values.push_back(QVariant(identity.Rowid));
        return row;
    }
    for (std::size_t i = 0; i < FTarget.KeyFields.size(); ++i) {
        row.Sql += (i ? " AND " : "") + QuotedName(FTarget.Columns[std::size_t(FTarget.KeyFields[i])]) + " = ?";
        row.Values.push_back(identity.Key[i]);
    }
    return row;
}

TFDQuery::TRowIdentity &TFDQuery::IdentityAt(int pos, const QString &action)
{
    const auto found = FIdentities.find(StoredId(pos));
    if (found == FIdentities.end() || !found->second.Known)
        RaiseNotWritten(action, FTarget.Identity == TIdentity::Key
                                    ? QStringLiteral("its key has no value, so it cannot be told from other rows")
                                    : QStringLiteral("it was not read back from the table after it was written"));
    return found->second;
}

void TFDQuery::RaiseNotWritten(const QString &action, const QString &reason) const
{
    throw EDatabaseError(QStringLiteral("%1: the row was not %2 the table '%3': %4")
                             .arg(ClassName(), action, QString::fromUtf8(FTarget.Table), reason));
}

// Runs one statement with these values; returns the rows it changed.
int TFDQuery::RunWrite(TFDConnection &connection, const QByteArray &sql, const std::vector<QVariant> &values) const
{
    sqlite3 *db = connection.Handle();
    TStatement stmt;
    Prepare(db, sql, stmt);
    for (std::size_t i = 0; i < values.size(); ++i)
        BindValue(db, stmt.Handle, int(i) + 1, values[i]);
    if (sqlite3_step(stmt.Handle) != SQLITE_DONE)
        connection.RaiseStatementError();
    return sqlite3_changes(db);
}

// What made the database ignore a write, by the table's schema: a trigger of the table that
// ignores the statement (RAISE(IGNORE); for an insert, a trigger on inserts, else one on updates),
// or an ON CONFLICT IGNORE clause of its definition. Both are named when the schema has both, or
// neither (the schema changed since).
QString TFDQuery::IgnoredBy(TFDConnection &connection, bool inserting) const
{
    // A TEMP trigger on a table of another schema is kept among the temporary schema's.
    const bool temp = FTarget.Schema == "temp";
    const QByteArray master = QuotedName(FTarget.Schema) + (temp ? ".sqlite_temp_master" : ".sqlite_master");
    TStatement stmt;
    Prepare(connection.Handle(),
            "SELECT type, sql FROM " + master + " WHERE tbl_name = ?1 AND type IN ('table', 'trigger')"
                + (temp ? QByteArray() : " UNION ALL SELECT type, sql FROM temp.sqlite_temp_master WHERE tbl_name = ?1 AND type = 'trigger'"),
            stmt);
    BindValue(connection.Handle(), stmt.Handle, 1, QString::fromUtf8(FTarget.Table));
    bool trigger = false, clause = false;
    int rc;
    while ((rc = sqlite3_step(stmt.Handle)) == SQLITE_ROW) {
        const bool isTable = qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(stmt.Handle, 0)), "table") == 0;
        const QString sql = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt.Handle, 1)));
        const std::vector<TSqlToken> tokens = SqlTokens(sql);
        const auto word = [&](std::size_t i, const char *w) {
            return i < tokens.size() && IsWord(sql, tokens[i], QLatin1String(w));
        };
        if (isTable) {
            for (std::size_t i = 0; i + 1 < tokens.size(); ++i)
                clause = clause || (word(i, "CONFLICT") && word(i + 1, "IGNORE"));
            continue;
        }
        // CREATE [TEMP] TRIGGER [IF NOT EXISTS] name [BEFORE | AFTER | INSTEAD OF] event ...: the
        // first of the three event words is the trigger's event.
        bool onEvent = false;
        for (std::size_t i = 0; i < tokens.size(); ++i)
            if (word(i, "INSERT") || word(i, "UPDATE") || word(i, "DELETE")) {
                onEvent = word(i, inserting ? "INSERT" : "UPDATE");
                break;
            }
        for (std::size_t i = 0; onEvent && i + 2 < tokens.size(); ++i)
            trigger = trigger || (word(i, "RAISE") && tokens[i + 1].Kind == TSqlToken::Open && word(i + 2, "IGNORE"));
    }
    if (rc != SQLITE_DONE)
        connection.RaiseStatementError();
    if (trigger != clause)
        return trigger ? QStringLiteral("a trigger") : QStringLiteral("an ON CONFLICT IGNORE clause");
    return QStringLiteral("a trigger or an ON CONFLICT IGNORE clause");
}

// Why a statement meant for one row changed none: the row is gone, or the database left it as it
// was (only a trigger can keep a row from being deleted).
QString TFDQuery::NothingChanged(TFDConnection &connection, const TRowCondition &row, bool deleting) const
{
    TStatement stmt;
    Prepare(connection.Handle(), "SELECT 1 FROM " + QualifiedTable() + " WHERE " + row.Sql, stmt);
    for (std::size_t i = 0; i < row.Values.size(); ++i)
        BindValue(connection.Handle(), stmt.Handle, int(i) + 1, row.Values[i]);
    const int rc = sqlite3_step(stmt.Handle);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        connection.RaiseStatementError();
    if (rc == SQLITE_DONE)
        return QStringLiteral("it is no longer in the table");
    return QStringLiteral("the database left it as it was (%1 ignored the change)")
        .arg(deleting ? QStringLiteral("a trigger") : IgnoredBy(connection, false));
}

// A field's value as it goes to the table: a date or time as ISO text, a DATE column's the date
// alone and a TIME column's the time of day alone.
QVariant TFDQuery::WriteValue(int field, const QVariant &value) const
{
    const TFieldType type = FieldDefs()[field].DataType;
    if (FieldFamily(type) == TFieldFamily::DateTime && value.typeId() == QMetaType::Double)
        return DateTimeFieldText(type, ColumnDateTime(type, value.toDouble()));
    return value;
}

// Reads the row back as the table holds it now (its defaults, what its triggers did, the key
// it was given) into values, and its identity; false when it is not found.
bool TFDQuery::ReadBack(TFDConnection &connection, const TRowCondition &row, std::vector<QVariant> &values,
                        TRowIdentity &identity) const
{
    const int fieldCount = int(FTarget.Columns.size());
    QByteArray sql = "SELECT ";
    for (int f = 0; f < fieldCount; ++f)
        sql += (f ? "," : "") + QuotedName(FTarget.Columns[std::size_t(f)]);
    if (FTarget.Identity == TIdentity::Rowid)
        sql += "," + FTarget.RowidName;
    sql += " FROM " + QualifiedTable() + " WHERE " + row.Sql;
    sqlite3 *db = connection.Handle();
    TStatement stmt;
    Prepare(db, sql, stmt);
    for (std::size_t i = 0; i < row.Values.size(); ++i)
        BindValue(db, stmt.Handle, int(i) + 1, row.Values[i]);
    const int rc = sqlite3_step(stmt.Handle);
    if (rc == SQLITE_DONE)
        return false;
    if (rc != SQLITE_ROW)
        connection.RaiseStatementError();
    std::vector<QVariant> stored;
    stored.reserve(std::size_t(fieldCount));
    for (int f = 0; f < fieldCount; ++f)
        stored.push_back(ColumnValue(stmt.Handle, f));
    identity = FTarget.Identity == TIdentity::Rowid ? RowidIdentity(sqlite3_column_int64(stmt.Handle, fieldCount))
                                                    : KeyIdentity(stored);
    for (int f = 0; f < fieldCount; ++f)
        values[std::size_t(f)] = ReadCell(FieldDefs()[f].DataType, std::move(stored[std::size_t(f)]));
    return true;
}

// The values a post writes, one per field. When the query reads a column through several fields
// ("select b, b as b2"), every field over it is given the one value the column gets: the value
// an edit changed (an insert gave) in any of them, the row's own when none did. Fields that
// were given values the column would hold differently make the post fail: which the script meant
// cannot be told (a panel's PanelToFields sets every field, the untouched ones too). values
// itself when no column is read twice, else merged.
const std::vector<QVariant> &TFDQuery::ColumnValues(TDataSetState state, int pos, const std::vector<QVariant> &values,
                                                    std::vector<QVariant> &merged) const
{
    if (!FTarget.SharesColumns)
        return values;
    merged = values;
    const bool insert = state == TDataSetState::dsInsert;
    const int fieldCount = int(FTarget.Columns.size());
    for (int f = 0; f < fieldCount; ++f) {
        if (FTarget.FirstField[std::size_t(f)] != f)
            continue;
        int given = -1; // the field whose value the column gets
        for (int g = f; g < fieldCount; ++g) {
            if (FTarget.FirstField[std::size_t(g)] != f)
                continue;
            const QVariant &value = values[std::size_t(g)];
            if (insert ? value.isNull() : value == StoredValue(pos, g))
                continue;
            if (given >= 0 && WriteValue(g, value) != WriteValue(given, values[std::size_t(given)]))
                RaiseNotWritten(QStringLiteral("written to"),
                                QStringLiteral("its fields '%1' and '%2' were given different values for the column '%3'")
                                    .arg(FieldDefs()[given].Name, FieldDefs()[g].Name,
                                         QString::fromUtf8(FTarget.Columns[std::size_t(f)])));
            if (given < 0)
                given = g;
        }
        if (given >= 0)
            merged[std::size_t(f)] = values[std::size_t(given)];
    }
    return merged;
}

void TFDQuery::WriteRecord(TDataSetState state, int pos, std::vector<QVariant> &values)
{
    CheckWritable();
    TFDConnection &connection = ReadyConnection();
    TFDConnection::TRunGuard running(connection);
    const int fieldCount = int(FTarget.Columns.size());
    const QString written = QStringLiteral("written to");
    FReplaced.clear();
    FWrittenGone = false;
    std::vector<QVariant> merged;
    // What goes to the table: a column read through several fields once, by its first field.
    const std::vector<QVariant> &source = ColumnValues(state, pos, values, merged);
    const auto writesColumn = [this](int f) { return FTarget.FirstField[std::size_t(f)] == f; };
    std::vector<QVariant> bound;
    if (state == TDataSetState::dsInsert) {
        QByteArray names, marks;
        for (int f = 0; f < fieldCount; ++f)
            if (writesColumn(f) && !source[std::size_t(f)].isNull()) { // left empty: the column's default
                names += (bound.empty() ? "" : ",") + QuotedName(FTarget.Columns[std::size_t(f)]);
                marks += bound.empty() ? "?" : ",?";
                bound.push_back(WriteValue(f, source[std::size_t(f)]));
            }
        const QByteArray sql = "INSERT INTO " + QualifiedTable()
                               + (bound.empty() ? QByteArray(" DEFAULT VALUES") : " (" + names + ") VALUES (" + marks + ")");
        std::vector<TRowIdentity> colliding;
        if (FTarget.Replaces)
            colliding = CollidingRows(connection, -1, source, {});
        if (RunWrite(connection, sql, bound) != 1)
            RaiseNotWritten(written, QStringLiteral("the database did not insert it (%1 ignored it)").arg(IgnoredBy(connection, true)));
        // The new row's identity: the rowid it was given, or the key it was given.
        TRowIdentity identity;
        if (FTarget.Identity == TIdentity::Rowid) {
            identity = RowidIdentity(sqlite3_last_insert_rowid(connection.Handle()));
        } else {
            std::vector<QVariant> keyed(FTarget.Columns.size());
            for (int field : FTarget.KeyFields)
                keyed[std::size_t(field)] = WriteValue(field, source[std::size_t(field)]);
            identity = KeyIdentity(keyed);
        }
        const bool read = identity.Known && ReadBack(connection, RowCondition(identity), values, identity);
        if (FTarget.Replaces)
            FindReplaced(connection, 0, std::move(colliding), read ? &identity : nullptr);
        // Looked for and not found: an AFTER INSERT trigger deleted it or moved it away.
        FWrittenGone = identity.Known && !read;
        FInserted = std::move(identity);
        return;
    }

    TRowIdentity &identity = IdentityAt(pos, written);
    std::vector<int> changed;
    QByteArray sql = "UPDATE " + QualifiedTable() + " SET ";
    for (int f = 0; f < fieldCount; ++f)
        if (writesColumn(f) && source[std::size_t(f)] != StoredValue(pos, f)) { // the changed columns only
            sql += (bound.empty() ? "" : ", ") + QuotedName(FTarget.Columns[std::size_t(f)]) + " = ?";
            bound.push_back(WriteValue(f, source[std::size_t(f)]));
            changed.push_back(f);
        }
    if (bound.empty())
        return; // nothing changed
    const TRowCondition row = RowCondition(identity);
    const std::size_t assigned = bound.size();
    bound.insert(bound.end(), row.Values.begin(), row.Values.end());
    std::vector<TRowIdentity> colliding;
    if (FTarget.Replaces)
        colliding = CollidingRows(connection, pos, source, changed);
    if (RunWrite(connection, sql + " WHERE " + row.Sql, bound) != 1)
        RaiseNotWritten(written, NothingChanged(connection, row, false));
    // Where the row is now. A new key of a table without rowids moves it. A new value of the
    // INTEGER PRIMARY KEY moves it too when that column is the rowid under another name, which its
    // declaration does not always tell ("integer primary key desc" is not): the row is looked for
    // at its old rowid first.
    bool read = false;
    if (FTarget.Identity == TIdentity::Key) {
        for (std::size_t i = 0; i < assigned; ++i) {
            const auto at = std::find(FTarget.KeyFields.begin(), FTarget.KeyFields.end(), changed[i]);
            if (at != FTarget.KeyFields.end())
                identity.Key[std::size_t(at - FTarget.KeyFields.begin())] = bound[i];
        }
        read = ReadBack(connection, RowCondition(identity), values, identity);
    } else {
        read = ReadBack(connection, row, values, identity);
        for (std::size_t i = 0; i < assigned && !read; ++i) {
            bool whole = false;
            const qint64 rowid = bound[i].toLongLong(&whole);
            if (FTarget.Columns[std::size_t(changed[i])] == FTarget.RowidAlias && whole) {
                identity = RowidIdentity(rowid);
                read = ReadBack(connection, RowCondition(identity), values, identity);
            }
        }
    }
    if (FTarget.Replaces)
        FindReplaced(connection, StoredId(pos), std::move(colliding), read ? &identity : nullptr);
    // Not where it was written: an AFTER UPDATE trigger deleted it or moved it to another rowid.
    FWrittenGone = !read;
}

// The rows a write is about to replace: for each unique constraint whose columns it gives
// values, the rows holding those values (the new ones; for an edit, the row's own in the
// columns it leaves; for an insert, the defaults of the columns it leaves out), not counting
// the row edited itself. pos is the record edited, -1 for an insert; values what is written.
std::vector<TFDQuery::TRowIdentity> TFDQuery::CollidingRows(TFDConnection &connection, int pos,
                                                            const std::vector<QVariant> &values,
                                                            const std::vector<int> &changed) const
{
    std::vector<TRowIdentity> rows;
    const bool insert = pos < 0;
    const TRowIdentity *self = nullptr;
    TRowCondition selfRow;
    if (!insert) {
        self = &FIdentities.at(StoredId(pos));
        selfRow = RowCondition(*self);
    }
    QByteArray identity = FTarget.Identity == TIdentity::Rowid ? FTarget.RowidName : QByteArray();
    if (FTarget.Identity == TIdentity::Key)
        for (int field : FTarget.KeyFields)
            identity += (identity.isEmpty() ? "" : ",") + QuotedName(FTarget.Columns[std::size_t(field)]);
    sqlite3 *db = connection.Handle();
    for (const auto &unique : FTarget.Uniques) {
        QByteArray where;
        std::vector<QVariant> bound;
        bool given = false, possible = !unique.empty();
        for (const TWriteTarget::TUniqueColumn &column : unique) {
            const std::size_t field = std::size_t(column.Field);
            QByteArray value;
            if (column.Field >= 0
                && (insert ? !values[field].isNull()
                           : std::find(changed.begin(), changed.end(), column.Field) != changed.end())) {
                value = "?";
                bound.push_back(WriteValue(column.Field, values[field]));
                given = true;
            } else if (!insert) {
                value = "(SELECT " + QuotedName(column.Name) + " FROM " + QualifiedTable() + " WHERE " + selfRow.Sql + ")";
                bound.insert(bound.end(), selfRow.Values.begin(), selfRow.Values.end());
            } else if (!column.Default.isEmpty()) {
                value = "(" + column.Default + ")";
            } else {
                possible = false; // null, which collides with nothing
                break;
            }
            where += (where.isEmpty() ? "" : " AND ") + QuotedName(column.Name) + " = " + value + " COLLATE "
                     + QuotedName(column.Collation);
        }
        if (!possible || (!insert && !given))
            continue;
        TStatement stmt;
        Prepare(db, "SELECT " + identity + " FROM " + QualifiedTable() + " WHERE " + where, stmt);
        for (std::size_t i = 0; i < bound.size(); ++i)
            BindValue(db, stmt.Handle, int(i) + 1, bound[i]);
        int rc;
        while ((rc = sqlite3_step(stmt.Handle)) == SQLITE_ROW) {
            TRowIdentity row;
            if (FTarget.Identity == TIdentity::Rowid) {
                row = RowidIdentity(sqlite3_column_int64(stmt.Handle, 0));
            } else {
                row.Known = true;
                for (std::size_t k = 0; k < FTarget.KeyFields.size(); ++k) {
                    row.Key.push_back(ColumnValue(stmt.Handle, int(k)));
                    row.Known = row.Known && !row.Key.back().isNull();
                }
            }
            if (row.Known && !(self && SameRow(*self, row)))
                rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE)
            connection.RaiseStatementError();
    }
    return rows;
}

// The rows of the data set that the write just made deleted from the table: of the rows it
// collided with, those holding the written row's identity now (its key replaced theirs) and
// those the table no longer holds. A unique constraint on an expression makes every row of the
// data set a candidate. written is the record posted (0 for a new one), identity the written
// row's, when it was read back.
void TFDQuery::FindReplaced(TFDConnection &connection, quint64 written, std::vector<TRowIdentity> candidates,
                            const TRowIdentity *identity)
{
    if (FTarget.UniqueOnExpression) {
        candidates.clear();
        for (const auto &[id, theirs] : FIdentities)
            if (id != written && theirs.Known)
                candidates.push_back(theirs);
    }
    if (candidates.empty())
        return;
    sqlite3 *db = connection.Handle();
    std::vector<const TRowIdentity *> gone;
    TStatement probe; // prepared for the first row looked for
    for (const TRowIdentity &candidate : candidates) {
        if (identity && SameRow(*identity, candidate)) {
            gone.push_back(&candidate);
            continue;
        }
        const TRowCondition row = RowCondition(candidate);
        if (probe.Handle)
            sqlite3_reset(probe.Handle);
        else
            Prepare(db, "SELECT 1 FROM " + QualifiedTable() + " WHERE " + row.Sql, probe);
        for (std::size_t i = 0; i < row.Values.size(); ++i)
            BindValue(db, probe.Handle, int(i) + 1, row.Values[i]);
        const int rc = sqlite3_step(probe.Handle);
        if (rc == SQLITE_DONE)
            gone.push_back(&candidate);
        else if (rc != SQLITE_ROW)
            connection.RaiseStatementError();
    }
    if (gone.empty())
        return;
    for (const auto &[id, theirs] : FIdentities)
        if (id != written && theirs.Known
            && std::any_of(gone.begin(), gone.end(), [&theirs](const TRowIdentity *g) { return SameRow(theirs, *g); }))
            FReplaced.push_back(id);
}

// The rows the write took with it leave the data set; the posted record stays the current one.
// The row written and not found afterwards leaves too, and the cursor goes where a Delete of it
// would leave it.
int TFDQuery::RecordStored(int pos, bool &kept)
{
    if (FReplaced.empty() && !FWrittenGone)
        return TFDMemTable::RecordStored(pos, kept);
    const quint64 written = StoredId(pos);
    for (quint64 id : FReplaced) {
        FIdentities.erase(id);
        DropRecord(id);
    }
    FReplaced.clear();
    const int now = PositionOfId(written);
    if (FWrittenGone && now >= 0) {
        FWrittenGone = false;
        FIdentities.erase(written);
        DropRecord(written);
        kept = false;
        return std::min(now, StoredCount() - 1);
    }
    FWrittenGone = false;
    return now >= 0 ? TFDMemTable::RecordStored(now, kept) : std::min(pos, StoredCount() - 1);
}

void TFDQuery::WriteDelete(int pos)
{
    CheckWritable();
    TFDConnection &connection = ReadyConnection();
    TFDConnection::TRunGuard running(connection);
    const QString deleted = QStringLiteral("deleted from");
    const TRowCondition row = RowCondition(IdentityAt(pos, deleted));
    if (RunWrite(connection, "DELETE FROM " + QualifiedTable() + " WHERE " + row.Sql, row.Values) != 1)
        RaiseNotWritten(deleted, NothingChanged(connection, row, true));
}

bool TvdSQLiteQuery::GetFound()
{
    if (!Active())
        return false;
    First();
    return !Eof();
}

bool TvdSQLiteQuery::OpenOrExecute()
{
    if (Active())
        Close();
    TFDConnection &connection = ReadyConnection();
    const QByteArray text = SQL()->GetText().toUtf8();
    sqlite3_stmt *probe = nullptr;
    if (sqlite3_prepare_v2(connection.Handle(), text.constData(), int(text.size()), &probe, nullptr) != SQLITE_OK)
        RaiseEngineError(connection.Handle());
    const bool returnsRows = probe && sqlite3_column_count(probe) > 0;
    sqlite3_finalize(probe);
    returnsRows ? Open() : ExecSQL();
    return returnsRows;
}
