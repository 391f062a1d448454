#include "FireDAC.Comp.Client.h"

#include "System.SysUtils.h"

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <set>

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

// Gives one parameter of a statement a value, as the engine stores it.
void BindValue(sqlite3 *db, sqlite3_stmt *stmt, int index, const QVariant &value)
{
    int rc;
    switch (value.isNull() ? QMetaType::UnknownType : value.typeId()) {
    case QMetaType::UnknownType: case QMetaType::Nullptr: rc = sqlite3_bind_null(stmt, index); break;
    case QMetaType::Bool: rc = sqlite3_bind_int64(stmt, index, value.toBool() ? 1 : 0); break;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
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

int TFDConnection::ExecSQL(const QString &sql, const TBinder &bind)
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
        if (bind)
            bind(stmt.Handle);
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
    FRowsAffected = ReadyConnection().ExecSQL(FSQL->GetText(), [this](sqlite3_stmt *stmt) { BindParams(stmt); });
}

void TFDQuery::InternalPrepare()
{
    TFDConnection &connection = ReadyConnection();
    TFDConnection::TRunGuard running(connection);
    sqlite3 *db = connection.Handle();
    const QByteArray text = FSQL->GetText().toUtf8();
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
    BindParams(stmt.Handle);
    ReadWriteTarget(db, stmt.Handle);
    if (!views.isEmpty() && FTarget.Refusal.isEmpty())
        FTarget.Refusal = QStringLiteral("it reads the view '%1'").arg(views.first());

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

// --- parameters -------------------------------------------------------------------------------

void TFDParam::SetValue(const QVariant &value)
{
    FValue = value;
    FBound = true;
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
            const QString name = sql.mid(i + 1, end - i - 1);
            if (!std::any_of(names.cbegin(), names.cend(), [&](const QString &k) { return SameText(k, name); }))
                names << name;
            i = end;
        } else {
            ++i;
        }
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
        BindValue(db, stmt, i, param->Value());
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
    }
    // One table by name is not yet one table: a join of a table with itself reads it twice.
    // The plan of the main query must have a single loop over it.
    {
        const QByteArray plan = "EXPLAIN QUERY PLAN " + QByteArray(sqlite3_sql(stmt));
        TStatement explain;
        if (sqlite3_prepare_v2(db, plan.constData(), int(plan.size()), &explain.Handle, nullptr) != SQLITE_OK)
            RaiseEngineError(db);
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
    const QByteArray pragma = "PRAGMA " + QuotedName(FTarget.Schema) + ".table_info(" + QuotedName(FTarget.Table) + ")";
    if (sqlite3_prepare_v2(db, pragma.constData(), int(pragma.size()), &info.Handle, nullptr) != SQLITE_OK)
        RaiseEngineError(db);
    std::vector<std::pair<int, QByteArray>> key;
    int tableColumns = 0;
    int rc;
    while ((rc = sqlite3_step(info.Handle)) == SQLITE_ROW) { // cid, name, type, notnull, default, pk
        ++tableColumns;
        if (const int pk = sqlite3_column_int(info.Handle, 5); pk > 0)
            key.emplace_back(pk, QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(info.Handle, 1))));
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
    std::vector<QByteArray> distinct = FTarget.Columns;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    FTarget.AllColumns = int(distinct.size()) >= tableColumns;
    FTarget.HasRowid = sqlite3_table_column_metadata(db, FTarget.Schema.constData(), FTarget.Table.constData(),
                                                     "rowid", nullptr, nullptr, nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!FTarget.HasRowid && FTarget.KeyFields.empty())
        FTarget.Refusal = QStringLiteral("it does not hold the whole primary key of the table '%1'")
                              .arg(QString::fromUtf8(FTarget.Table));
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

// The condition that names the row at pos, its values bound from the first parameter on: its
// key, or its rowid found from the values it was read with.
TFDQuery::TRowCondition TFDQuery::RowCondition(TFDConnection &connection, int pos) const
{
    TRowCondition row;
    if (!FTarget.KeyFields.empty()) {
        for (std::size_t i = 0; i < FTarget.KeyFields.size(); ++i) {
            const int field = FTarget.KeyFields[i];
            row.Sql += (i ? " AND " : "") + QuotedName(FTarget.Columns[std::size_t(field)]) + " IS ?";
            row.Values.push_back(StoredValue(pos, field));
        }
        return row;
    }
    sqlite3 *db = connection.Handle();
    QByteArray sql = "SELECT rowid FROM " + QualifiedTable() + " WHERE ";
    for (std::size_t f = 0; f < FTarget.Columns.size(); ++f)
        sql += (f ? " AND " : "") + QuotedName(FTarget.Columns[f]) + " IS ?";
    sql += " LIMIT 2";
    TStatement stmt;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt.Handle, nullptr) != SQLITE_OK)
        RaiseEngineError(db);
    for (std::size_t f = 0; f < FTarget.Columns.size(); ++f)
        BindValue(db, stmt.Handle, int(f) + 1, StoredValue(pos, int(f)));
    std::vector<qint64> found;
    int rc;
    while ((rc = sqlite3_step(stmt.Handle)) == SQLITE_ROW)
        found.push_back(sqlite3_column_int64(stmt.Handle, 0));
    if (rc != SQLITE_DONE)
        connection.RaiseStatementError();
    if (found.empty())
        RaiseRowGone();
    // Rows alike in every column are the same row to whoever reads them; rows alike only in the
    // columns the query holds are not.
    if (found.size() > 1 && !FTarget.AllColumns)
        throw EDatabaseError(QStringLiteral("%1: the row cannot be told apart from others of the table '%2': "
                                            "the query holds neither its key nor all of its columns")
                                 .arg(ClassName(), QString::fromUtf8(FTarget.Table)));
    row.Sql = "rowid = ?";
    row.Values.push_back(QVariant(found.front()));
    return row;
}

void TFDQuery::RaiseRowGone() const
{
    throw EDatabaseError(QStringLiteral("%1: the row is no longer in the table '%2' as it was read")
                             .arg(ClassName(), QString::fromUtf8(FTarget.Table)));
}

// Runs one statement with these values; returns the rows it changed.
int TFDQuery::RunWrite(TFDConnection &connection, const QByteArray &sql, const std::vector<QVariant> &values) const
{
    sqlite3 *db = connection.Handle();
    TStatement stmt;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt.Handle, nullptr) != SQLITE_OK)
        RaiseEngineError(db);
    for (std::size_t i = 0; i < values.size(); ++i)
        BindValue(db, stmt.Handle, int(i) + 1, values[i]);
    if (sqlite3_step(stmt.Handle) != SQLITE_DONE)
        connection.RaiseStatementError();
    return sqlite3_changes(db);
}

void TFDQuery::WriteRecord(TDataSetState state, int pos, std::vector<QVariant> &values)
{
    CheckWritable();
    TFDConnection &connection = ReadyConnection();
    TFDConnection::TRunGuard running(connection);
    sqlite3 *db = connection.Handle();
    const int fieldCount = int(FTarget.Columns.size());
    std::vector<QVariant> bound;
    QByteArray sql;
    if (state == TDataSetState::dsInsert) {
        QByteArray names, marks;
        for (int f = 0; f < fieldCount; ++f)
            if (!values[std::size_t(f)].isNull()) { // left empty: the column's default
                names += (bound.empty() ? "" : ",") + QuotedName(FTarget.Columns[std::size_t(f)]);
                marks += bound.empty() ? "?" : ",?";
                bound.push_back(values[std::size_t(f)]);
            }
        sql = "INSERT INTO " + QualifiedTable() + (bound.empty() ? QByteArray(" DEFAULT VALUES")
                                                                  : " (" + names + ") VALUES (" + marks + ")");
        RunWrite(connection, sql, bound);
    } else {
        sql = "UPDATE " + QualifiedTable() + " SET ";
        for (int f = 0; f < fieldCount; ++f)
            if (values[std::size_t(f)] != StoredValue(pos, f)) { // the changed columns only
                sql += (bound.empty() ? "" : ", ") + QuotedName(FTarget.Columns[std::size_t(f)]) + " = ?";
                bound.push_back(values[std::size_t(f)]);
            }
        if (bound.empty())
            return; // nothing changed
        TRowCondition row = RowCondition(connection, pos);
        bound.insert(bound.end(), row.Values.begin(), row.Values.end());
        if (RunWrite(connection, sql + " WHERE " + row.Sql, bound) == 0)
            RaiseRowGone();
        return;
    }
    if (!FTarget.HasRowid)
        return;
    // The new row as the table keeps it: its assigned key and the defaults of what was left empty.
    QByteArray reread = "SELECT ";
    for (int f = 0; f < fieldCount; ++f)
        reread += (f ? "," : "") + QuotedName(FTarget.Columns[std::size_t(f)]);
    reread += " FROM " + QualifiedTable() + " WHERE rowid = ?";
    TStatement back;
    if (sqlite3_prepare_v2(db, reread.constData(), int(reread.size()), &back.Handle, nullptr) != SQLITE_OK)
        RaiseEngineError(db);
    sqlite3_bind_int64(back.Handle, 1, sqlite3_last_insert_rowid(db));
    if (sqlite3_step(back.Handle) == SQLITE_ROW)
        for (int f = 0; f < fieldCount; ++f) {
            const TFieldType type = FieldDefs()[f].DataType;
            const QVariant stored = ColumnValue(back.Handle, f);
            if (Fits(type, stored))
                values[std::size_t(f)] = ToFieldValue(type, stored);
        }
}

void TFDQuery::WriteDelete(int pos)
{
    CheckWritable();
    TFDConnection &connection = ReadyConnection();
    TFDConnection::TRunGuard running(connection);
    const TRowCondition row = RowCondition(connection, pos);
    if (RunWrite(connection, "DELETE FROM " + QualifiedTable() + " WHERE " + row.Sql, row.Values) == 0)
        RaiseRowGone();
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
