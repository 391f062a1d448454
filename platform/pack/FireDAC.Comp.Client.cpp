#include "FireDAC.Comp.Client.h"

#include "System.SysUtils.h"

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <QFileInfo>

namespace {

[[noreturn]] void RaiseEngineError(sqlite3 *db, const QString &context = {})
{
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
    throw EDatabaseError(QStringLiteral("[SQLite] %1%2").arg(context.isEmpty() ? QString() : context + QStringLiteral(": "), message));
}

// Finalizes a prepared statement on every path.
struct TStatement {
    sqlite3_stmt *Handle = nullptr;
    ~TStatement() { sqlite3_finalize(Handle); }
};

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

// The field kind of a declared column type, by SQLite's affinity rules; ftUnknown when the
// values decide (no declared type, BLOB or NUMERIC affinity).
TFieldType DeclaredFieldType(const char *declared)
{
    const QString type = UpperCase(QString::fromUtf8(declared ? declared : ""));
    if (type.contains(QLatin1String("BOOL")))
        return TFieldType::ftBoolean;
    if (type.contains(QLatin1String("INT")))
        return TFieldType::ftLargeint;
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) || type.contains(QLatin1String("TEXT"))
        || type.contains(QLatin1String("DATE")) || type.contains(QLatin1String("TIME")))
        return TFieldType::ftWideString;
    if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA")) || type.contains(QLatin1String("DOUB")))
        return TFieldType::ftFloat;
    return TFieldType::ftUnknown;
}

TFieldType StoredFieldType(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong: return TFieldType::ftLargeint;
    case QMetaType::Double: return TFieldType::ftFloat;
    case QMetaType::QByteArray: return TFieldType::ftBlob;
    default: return TFieldType::ftWideString;
    }
}

// Whether a stored value fits a field kind without losing anything.
bool Fits(TFieldType type, const QVariant &value)
{
    if (value.isNull())
        return true;
    const TFieldType stored = StoredFieldType(value);
    switch (type) {
    case TFieldType::ftLargeint: case TFieldType::ftBoolean: return stored == TFieldType::ftLargeint;
    case TFieldType::ftFloat: return stored == TFieldType::ftLargeint || stored == TFieldType::ftFloat;
    case TFieldType::ftBlob: return stored == TFieldType::ftBlob;
    default: return stored != TFieldType::ftBlob;
    }
}

// The kind of one result column: the declared one when every value fits it, else the kind
// of the first value, else text (a column that mixes kinds is read as text).
TFieldType ColumnFieldType(const char *declared, const std::vector<std::vector<QVariant>> &rows, int column)
{
    TFieldType type = DeclaredFieldType(declared);
    if (type == TFieldType::ftUnknown) {
        type = TFieldType::ftWideString;
        for (const auto &row : rows)
            if (!row[std::size_t(column)].isNull()) {
                type = StoredFieldType(row[std::size_t(column)]);
                break;
            }
    }
    for (const auto &row : rows)
        if (!Fits(type, row[std::size_t(column)]))
            return TFieldType::ftWideString;
    return type;
}

QVariant ToFieldValue(TFieldType type, const QVariant &value)
{
    if (value.isNull())
        return value;
    switch (type) {
    case TFieldType::ftBoolean: return QVariant(value.toLongLong() != 0);
    case TFieldType::ftFloat: return QVariant(value.toDouble());
    case TFieldType::ftWideString:
        return value.typeId() == QMetaType::QString ? value : QVariant(value.toString());
    default: return value;
    }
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

    sqlite3 *db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(QFileInfo(database).absoluteFilePath().toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close_v2(db);
        throw EDatabaseError(QStringLiteral("[SQLite] cannot open %1: %2").arg(database, message));
    }
    // The key goes in first; the cipher must be chosen before the first page is read or written.
    try {
        if (!password.isEmpty()) {
            const QByteArray key = password.toUtf8();
            if (sqlite3_key(db, key.constData(), int(key.size())) != SQLITE_OK)
                RaiseEngineError(db);
            if (SameText(encrypt, QStringLiteral("aes-128"))
                && sqlite3_exec(db, "PRAGMA cipher = 'aes-128-cbc';", nullptr, nullptr, nullptr) != SQLITE_OK)
                RaiseEngineError(db);
        }
        // Reading the schema proves the key (or the absence of one) fits the file.
        if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK)
            RaiseEngineError(db, database);
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    // Every few thousand steps of the engine the time-out and the interrupt are looked at.
    sqlite3_progress_handler(db, 1000, &TFDConnection::Progress, this);
    {
        std::lock_guard lock(FHandleMutex);
        FDb = db;
    }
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
    std::lock_guard lock(FHandleMutex);
    // A statement still running keeps the handle until it is finalized; none outlives its call.
    sqlite3_close_v2(FDb);
    FDb = nullptr;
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

int TFDConnection::ExecSQL(const QString &sql)
{
    Open();
    TRunGuard running(*this);
    const QByteArray text = sql.toUtf8();
    const char *tail = text.constData();
    const char *const end = tail + text.size();
    int changed = 0;
    while (tail < end) {
        TStatement stmt;
        if (sqlite3_prepare_v2(FDb, tail, int(end - tail), &stmt.Handle, &tail) != SQLITE_OK)
            RaiseEngineError(FDb);
        if (!stmt.Handle) // white space or a comment after the last statement
            break;
        int rc;
        while ((rc = sqlite3_step(stmt.Handle)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            RaiseStatementError();
        changed = sqlite3_changes(FDb);
    }
    return changed;
}

// --- TFDQuery ---------------------------------------------------------------------------------------

TFDQuery::TFDQuery(TComponent *owner) : TFDMemTable(owner), FSQL(MakeHeld<TStringList>()) {}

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
    FRowsAffected = ReadyConnection().ExecSQL(FSQL->GetText());
}

void TFDQuery::InternalPrepare()
{
    TFDConnection &connection = ReadyConnection();
    TFDConnection::TRunGuard running(connection);
    sqlite3 *db = connection.Handle();
    const QByteArray text = FSQL->GetText().toUtf8();
    TStatement stmt;
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt.Handle, nullptr) != SQLITE_OK)
        RaiseEngineError(db);
    const int columns = stmt.Handle ? sqlite3_column_count(stmt.Handle) : 0;
    if (columns == 0)
        throw EDatabaseError(QStringLiteral("%1: the statement returns no rows; run it with Exec").arg(ClassName()));

    std::vector<std::vector<QVariant>> rows;
    int rc;
    while ((rc = sqlite3_step(stmt.Handle)) == SQLITE_ROW) {
        std::vector<QVariant> row;
        row.reserve(std::size_t(columns));
        for (int c = 0; c < columns; ++c)
            row.push_back(ColumnValue(stmt.Handle, c));
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        connection.RaiseStatementError();

    FieldDefs().Clear();
    std::vector<TFieldType> types;
    for (int c = 0; c < columns; ++c) {
        types.push_back(ColumnFieldType(sqlite3_column_decltype(stmt.Handle, c), rows, c));
        QString name = QString::fromUtf8(sqlite3_column_name(stmt.Handle, c));
        if (name.isEmpty() || FieldDefs().IndexOf(name) >= 0) // unnamed or repeated columns stay reachable
            name = QStringLiteral("%1_%2").arg(name.isEmpty() ? QStringLiteral("Column") : name).arg(c + 1);
        FieldDefs().Add(name, types.back());
    }
    for (auto &row : rows)
        for (int c = 0; c < columns; ++c)
            row[std::size_t(c)] = ToFieldValue(types[std::size_t(c)], row[std::size_t(c)]);
    FPending = std::move(rows);
}

void TFDQuery::InternalOpen()
{
    TFDMemTable::InternalOpen();
    std::vector<std::vector<QVariant>> rows = std::move(FPending);
    FPending.clear();
    for (auto &row : rows)
        StoreInsert(StoredCount(), std::move(row));
}

void TFDQuery::InternalClose()
{
    FPending.clear();
    TFDMemTable::InternalClose();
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
