#pragma once
// The SQLite side of the database pack, over SQLCipher's sqlite3 API (page encryption).
//
// TFDConnection opens one database file as its Params say ("Database", "CreateDatabase",
// "Encrypt", "Password"). TFDQuery runs its SQL text on such a connection: Open reads the whole
// result into memory (it is an in-memory table from then on); ExecSQL runs statements that
// return no rows. TvdSQLiteQuery is the script-facing query with Exec and OpenOrExecute.
//
// QueryTimeout bounds every statement the connection runs (seconds; 0, the default, sets no
// bound): a statement still running after it is stopped by the engine's progress handler and
// raises EDatabaseError "[SQLite] the query was stopped: it ran longer than N s (QueryTimeout)".
// Interrupt stops a running statement from any thread; closing or freeing the connection (as
// the project's databases are released when it closes) interrupts what still runs on it.
//
// A query may be pinned to the connection's current session: once the connection is opened on
// other settings (another file, another password) a pinned query refuses to run rather than
// run against the new database.
//
// Parameters: each ":name" of the SQL text (outside quotes and comments) is a parameter of the
// query (Params, ParamByName, ParamValues; names compare ignoring ASCII case). Values go to the
// engine as bound values, never into the text: texts, numbers, Booleans as 1 or 0, dates and
// times as ISO text, Null as NULL. ExecSQL refuses to run any statement while a parameter of the
// text has no value; several statements run as one unit (a savepoint), so one that fails
// leaves none of them done.
//
// Field kinds come from the declared column types (INTEGER an integer; REAL, FLOAT, DOUBLE,
// NUMERIC, DECIMAL a float; BOOLEAN a Boolean; DATE, DATETIME, TIMESTAMP, TIME a date, a date
// and time or a time; BLOB bytes; text otherwise), from the values only where there is no
// declared type. A value that does not fit its field's kind (a text in an integer column, a text
// that is no date in a date column) keeps its own: it reads back as it was stored.
//
// Writing rows back: when every column of an opened query is a plain column of one table
// (no join, no expression, no view), a posted edit or insert and a deleted row are written to
// that table as they happen. Each row is known by the identity it was read with: the table's
// rowid (read with the row as one more, hidden column, whatever the table's own columns are
// called), or, for a table without rowids, its primary key as stored. Exactly one row must
// change, else the write raises "the row was not written to the table ..." with the reason; the
// row is then read back as the table holds it (defaults, triggers). A row that cannot be
// written raises from Post and stays in edit or insert; from Delete and stays in place.
// A table with an ON CONFLICT REPLACE clause deletes the rows a posted row collides with: those
// of them the query shows leave it with the Post, so it holds what the table holds. A posted row
// the read-back does not find (a trigger deleted it or moved it to another rowid) leaves the
// query too, and the cursor moves as after a Delete. A DATE column is written the date alone, a
// TIME column the time alone, whatever time or day the field's value carries. Two fields over
// one column ("select b, b as b2") write it once; a post that gives them different values raises.
// A date parameter (AsDate, AsTime) holds and writes only its date or its time.

#include "Data.MemTable.h"

#include "System.DateUtils.h"

#include <QPointer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

class TFDConnection : public TComponent {
    Q_OBJECT
    Q_PROPERTY(bool Connected READ Connected WRITE SetConnected)
    Q_PROPERTY(bool LoginPrompt MEMBER FLoginPrompt)
    Q_PROPERTY(QString DriverName MEMBER FDriverName)
    Q_PROPERTY(TStringList *Params READ Params)
    Q_PROPERTY(int QueryTimeout READ QueryTimeout WRITE SetQueryTimeout)

public:
    Q_INVOKABLE explicit TFDConnection(TComponent *owner = nullptr);
    ~TFDConnection() override;

    bool Connected() const { return FDb != nullptr; }
    void SetConnected(bool value) { value ? Open() : Close(); }
    // Opens the database the params name. Raises EDatabaseError with the engine's message
    // when the file cannot be opened or the key does not fit; the connection then stays closed.
    Q_INVOKABLE void Open();
    Q_INVOKABLE void Close();
    TStringList *Params() const { return FParams.get(); }
    int QueryTimeout() const { return FQueryTimeout; }
    void SetQueryTimeout(int seconds) { FQueryTimeout = seconds > 0 ? seconds : 0; }
    // Stops the statement that runs now (safe from any thread).
    void Interrupt();

    // Runs one statement step under the time-out; the guard starts the clock for a statement.
    class TRunGuard {
    public:
        explicit TRunGuard(TFDConnection &connection);
        ~TRunGuard();
        TRunGuard(const TRunGuard &) = delete;
        TRunGuard &operator=(const TRunGuard &) = delete;

    private:
        TFDConnection &FConnection;
    };
    // The error of a statement that failed: the time-out's or the interrupt's own text when
    // one of them stopped it, else the engine's message.
    [[noreturn]] void RaiseStatementError();
    void SetLoginPrompt(bool value) { FLoginPrompt = value; }
    void SetDriverName(const QString &value) { FDriverName = value; }

    // Runs statements that return no rows (several, separated by semicolons, are allowed);
    // returns the rows the last one changed. The binder gives each statement its parameters.
    Q_INVOKABLE int ExecSQL(const QString &sql) { return ExecSQL(sql, nullptr); }
    using TBinder = std::function<void(sqlite3_stmt *)>;
    int ExecSQL(const QString &sql, const TBinder &bind);

    sqlite3 *Handle() const { return FDb; }
    // Grows whenever the connection opens on settings other than the last open's.
    quint64 Session() const { return FSession; }

private:
    bool FLoginPrompt = true;
    QString FDriverName;
    std::unique_ptr<TStringList> FParams;
    static int Progress(void *self);

    sqlite3 *FDb = nullptr;
    int FQueryTimeout = 0;
    int FRunning = 0; // nesting of TRunGuard
    std::chrono::steady_clock::time_point FDeadline;
    std::atomic<bool> FInterrupted{false};
    std::atomic<bool> FTimedOut{false};
    std::mutex FHandleMutex; // Interrupt (any thread) against Close
    QString FLastOpenSettings;
    quint64 FSession = 0;
};

// One ":name" parameter of a query. Unbound until a value is given (Clear binds null). A value
// given as a date or time (AsDateTime, AsDate, AsTime, or a script's date value) goes to the
// engine as ISO text: AsDate keeps the date alone ("2024-03-15"), AsTime the time of day alone
// ("08:30:00"), AsDateTime both.
class TFDParam : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name)
    Q_PROPERTY(QVariant Value READ Value WRITE SetValue)
    Q_PROPERTY(QString AsString READ AsString WRITE SetAsString)
    Q_PROPERTY(qint64 AsInteger READ AsLargeInt WRITE SetAsLargeInt)
    Q_PROPERTY(qint64 AsLargeInt READ AsLargeInt WRITE SetAsLargeInt)
    Q_PROPERTY(double AsFloat READ AsFloat WRITE SetAsFloat)
    Q_PROPERTY(double AsCurrency READ AsFloat WRITE SetAsFloat)
    Q_PROPERTY(bool AsBoolean READ AsBoolean WRITE SetAsBoolean)
    Q_PROPERTY(double AsDateTime READ AsDateTime WRITE SetAsDateTime)
    Q_PROPERTY(double AsDate READ AsDateTime WRITE SetAsDate)
    Q_PROPERTY(double AsTime READ AsDateTime WRITE SetAsTime)
    Q_PROPERTY(Data::TFieldType DataType READ DataType)
    Q_PROPERTY(bool IsNull READ IsNull)
    Q_PROPERTY(bool Bound READ Bound)

public:
    explicit TFDParam(const QString &name) : FName(name) {}
    QString ClassName() const override { return QStringLiteral("TFDParam"); }

    QString Name() const { return FName; }
    QVariant Value() const { return FValue; }
    void SetValue(const QVariant &value);
    // A date or time given as one reads as the text it is written as ("2024-03-15").
    QString AsString() const;
    void SetAsString(const QString &value) { SetValue(value); }
    qint64 AsLargeInt() const { return FValue.toLongLong(); }
    void SetAsLargeInt(qint64 value) { SetValue(value); }
    double AsFloat() const { return FValue.toDouble(); }
    void SetAsFloat(double value) { SetValue(value); }
    bool AsBoolean() const { return FValue.toBool(); }
    void SetAsBoolean(bool value) { SetValue(value); }
    // A text value is read as a date in ISO form or in the system's; another raises EConvertError.
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime value) { SetDateTimeValue(value, TFieldType::ftDateTime); }
    void SetAsDate(TDateTime value) { SetDateTimeValue(value, TFieldType::ftDate); }
    void SetAsTime(TDateTime value) { SetDateTimeValue(value, TFieldType::ftTime); }
    // ftDate, ftTime or ftDateTime for a value given as one; ftUnknown for any other.
    TFieldType DataType() const { return FDataType; }
    bool IsNull() const { return FValue.isNull(); }
    bool Bound() const { return FBound; }
    Q_INVOKABLE void Clear() { SetValue(QVariant()); }
    // The value as the engine takes it.
    QVariant BoundValue() const;

private:
    void SetDateTimeValue(TDateTime value, TFieldType type);
    QString FName;
    QVariant FValue;
    TFieldType FDataType = TFieldType::ftUnknown;
    bool FBound = false;
};

// A query's parameters, in the order their names first appear in the SQL text.
class TFDParams : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("IndexedProperty:Items", "GetItem")
    Q_CLASSINFO("DefaultProperty", "Items")
    Q_PROPERTY(int Count READ Count)

public:
    explicit TFDParams(class TFDQuery *query) : FQuery(query) {}
    ~TFDParams() override;
    QString ClassName() const override { return QStringLiteral("TFDParams"); }

    int Count() const;
    // Outside 0 .. Count - 1 raises EListError.
    Q_INVOKABLE TFDParam *GetItem(int Index) const;
    // nil when absent.
    Q_INVOKABLE TFDParam *FindParam(const QString &Name) const;
    // Raises EDatabaseError "Parameter 'name' not found".
    Q_INVOKABLE TFDParam *ParamByName(const QString &Name) const;

private:
    friend class TFDQuery;
    // Makes the list the names of the text, keeping the values of names that stay.
    void SetNames(const QStringList &names);
    TFDQuery *FQuery;
    std::vector<std::unique_ptr<TFDParam>> FItems;
};

class TFDQuery : public TFDMemTable {
    Q_OBJECT
    Q_CLASSINFO("IndexedProperty:ParamValues", "GetParamValue,SetParamValue")
    Q_PROPERTY(TFDConnection *Connection READ Connection WRITE SetConnection)
    Q_PROPERTY(TStringList *SQL READ SQL)
    Q_PROPERTY(int RowsAffected READ RowsAffected)
    Q_PROPERTY(TFDParams *Params READ Params)

public:
    Q_INVOKABLE explicit TFDQuery(TComponent *owner = nullptr);
    ~TFDQuery() override;

    TFDConnection *Connection() const { return FConnection.data(); }
    void SetConnection(TFDConnection *connection) { FConnection = connection; }
    TStringList *SQL() const { return FSQL.get(); }
    int RowsAffected() const { return FRowsAffected; }

    // Runs the SQL text as statements without a result set.
    Q_INVOKABLE void ExecSQL();
    // From now on the query runs only on the connection's current session.
    void PinToConnectionSession();

    // The parameters of the SQL text as it is now.
    TFDParams *Params() const;
    Q_INVOKABLE TFDParam *ParamByName(const QString &Value) const { return Params()->ParamByName(Value); }
    // ParamValues[name]: ParamByName(name).Value.
    Q_INVOKABLE QVariant GetParamValue(const QString &ParamName) const { return ParamByName(ParamName)->Value(); }
    Q_INVOKABLE void SetParamValue(const QString &ParamName, const QVariant &Value)
    {
        ParamByName(ParamName)->SetValue(Value);
    }
    // The ":name" parameters of a SQL text, each once, in order of first appearance.
    static QStringList ParamNames(const QString &sql);

protected:
    void InternalPrepare() override;
    void InternalOpen() override;
    void InternalClose() override;
    void WriteRecord(TDataSetState state, int pos, std::vector<QVariant> &values) override;
    void WriteDelete(int pos) override;
    int StoreInsert(int insertAt, std::vector<QVariant> &&values) override;
    void StoreDelete(int pos) override;
    int RecordStored(int pos, bool &kept) override;
    // Gives a prepared statement the parameters' values; raises for one without a value.
    void BindParams(sqlite3_stmt *stmt) const;
    // The open connection to run on: opened when closed; raises when there is none, or when
    // the query is pinned to an earlier session.
    TFDConnection &ReadyConnection();

private:
    QPointer<TFDConnection> FConnection;
    std::unique_ptr<TStringList> FSQL;
    std::vector<std::vector<QVariant>> FPending; // rows read by InternalPrepare
    quint64 FPinnedSession = 0;
    int FRowsAffected = 0;
    std::unique_ptr<TFDParams> FParams;
    mutable QString FParamsText; // the SQL text the parameters were read from

    // Where the rows of the open result are written back, read when it opens.
    enum class TIdentity { None, Rowid, Key };
    struct TWriteTarget {
        QString Refusal;              // why rows cannot be written; empty when they can
        QByteArray Schema, Table;     // the table, as the engine names them
        std::vector<QByteArray> Columns; // the table column behind each field
        std::vector<int> KeyFields;   // fields holding the whole primary key; empty when not all there
        // The first field over each field's column: the field itself, or an earlier one when the
        // query reads the column twice ("select b, b as b2").
        std::vector<int> FirstField;
        bool SharesColumns = false;
        bool HasRowid = true;         // not a WITHOUT ROWID table
        QByteArray RowidName;         // a name of the rowid no column of the table takes
        QByteArray RowidAlias;        // a key of one INTEGER column: the rowid under another name, mostly
        TIdentity Identity = TIdentity::None;
        // The table's schema lets a write replace other rows (ON CONFLICT REPLACE). Then its
        // unique constraints (an INTEGER PRIMARY KEY among them), and whether one of them is on
        // an expression, which no lookup here follows (every row is then looked for).
        bool Replaces = false;
        struct TUniqueColumn {
            QByteArray Name, Collation;
            QByteArray Default; // the column's default expression; empty when it has none
            int Field = -1;     // the field holding it; -1 when the query does not read it
        };
        std::vector<std::vector<TUniqueColumn>> Uniques;
        bool UniqueOnExpression = false;
    };
    // Which row of the table a record is.
    struct TRowIdentity {
        qint64 Rowid = 0;
        std::vector<QVariant> Key; // the primary key's values as stored (TIdentity::Key)
        bool Known = false;
    };
    struct TRowCondition {
        QByteArray Sql;
        std::vector<QVariant> Values;
    };
    TWriteTarget FTarget;
    std::unordered_map<quint64, TRowIdentity> FIdentities; // by record id
    std::vector<TRowIdentity> FPendingIdentities;          // of the rows read by InternalPrepare
    std::optional<TRowIdentity> FInserted;                 // of the row being inserted, once written
    std::vector<quint64> FReplaced; // records whose rows the write being posted deleted
    bool FWrittenGone = false;      // the row just written is not in the table (a trigger moved or deleted it)

    void ReadWriteTarget(sqlite3 *db, sqlite3_stmt *stmt);
    void ChooseIdentity(sqlite3 *db, const QString &sql, sqlite3_stmt *&stmt);
    void ReadReplacing(sqlite3 *db);
    std::vector<TRowIdentity> CollidingRows(TFDConnection &connection, int pos, const std::vector<QVariant> &values,
                                            const std::vector<int> &changed) const;
    void FindReplaced(TFDConnection &connection, quint64 written, std::vector<TRowIdentity> candidates,
                      const TRowIdentity *identity);
    static TRowIdentity RowidIdentity(qint64 rowid);
    static bool SameRow(const TRowIdentity &a, const TRowIdentity &b);
    TRowIdentity KeyIdentity(const std::vector<QVariant> &row) const;
    TRowIdentity &IdentityAt(int pos, const QString &action);
    void CheckWritable() const;
    TRowCondition RowCondition(const TRowIdentity &identity) const;
    int RunWrite(TFDConnection &connection, const QByteArray &sql, const std::vector<QVariant> &values) const;
    QString NothingChanged(TFDConnection &connection, const TRowCondition &row, bool deleting) const;
    QString IgnoredBy(TFDConnection &connection, bool inserting) const;
    const std::vector<QVariant> &ColumnValues(TDataSetState state, int pos, const std::vector<QVariant> &values,
                                              std::vector<QVariant> &merged) const;
    QVariant WriteValue(int field, const QVariant &value) const;
    bool ReadBack(TFDConnection &connection, const TRowCondition &row, std::vector<QVariant> &values,
                  TRowIdentity &identity) const;
    [[noreturn]] void RaiseNotWritten(const QString &action, const QString &reason) const;
    QByteArray QualifiedTable() const;
};

// Reading Found is GetFound: back to the first row, then whether there is one. A row loop
// therefore tests EndOfRows, never Found.
class TvdSQLiteQuery : public TFDQuery {
    Q_OBJECT
    Q_PROPERTY(bool Found READ GetFound)

public:
    Q_INVOKABLE explicit TvdSQLiteQuery(TComponent *owner = nullptr) : TFDQuery(owner) {}

    // Row by row, for scripts.
    Q_INVOKABLE void FirstRow() { First(); }
    Q_INVOKABLE void NextRow() { Next(); }
    Q_INVOKABLE bool EndOfRows() const { return Eof(); }
    // Raise the data set's field-not-found error for an unknown name.
    Q_INVOKABLE QString FieldText(const QString &AFieldName) const { return FieldByName(AFieldName)->AsString(); }
    Q_INVOKABLE int FieldInteger(const QString &AFieldName) const { return FieldByName(AFieldName)->AsInteger(); }
    // When open: back to the first row, then whether there is one.
    Q_INVOKABLE bool GetFound();
    bool Found() { return GetFound(); }
    // Runs the statement without a result set; raises on error.
    Q_INVOKABLE void Exec() { ExecSQL(); }
    // Opens a statement that returns rows (true), runs any other (false).
    Q_INVOKABLE bool OpenOrExecute();
};
