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

#include "Data.MemTable.h"

#include <QPointer>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

struct sqlite3;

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
    // returns the rows the last one changed.
    Q_INVOKABLE int ExecSQL(const QString &sql);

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

class TFDQuery : public TFDMemTable {
    Q_OBJECT
    Q_PROPERTY(TFDConnection *Connection READ Connection WRITE SetConnection)
    Q_PROPERTY(TStringList *SQL READ SQL)
    Q_PROPERTY(int RowsAffected READ RowsAffected)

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

protected:
    void InternalPrepare() override;
    void InternalOpen() override;
    void InternalClose() override;
    // The open connection to run on: opened when closed; raises when there is none, or when
    // the query is pinned to an earlier session.
    TFDConnection &ReadyConnection();

private:
    QPointer<TFDConnection> FConnection;
    std::unique_ptr<TStringList> FSQL;
    std::vector<std::vector<QVariant>> FPending; // rows read by InternalPrepare
    quint64 FPinnedSession = 0;
    int FRowsAffected = 0;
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
