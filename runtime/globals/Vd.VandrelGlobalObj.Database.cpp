// The global object's own databases: one SQL Server and one SQLite connection that a script
// opens with one call, queries that come back as data sets, and the last error.

#include "Vd.VandrelGlobalObj.h"
#include "Vd.VandrelGlobalObj.Methods.h"

#include "Vd.JsonQuery.h"
#include "Vd.ScriptArgs.h"
#include "Vd.UiLan.h"

#include "diConvert.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>

namespace {

// Used both when the connection is made and when a script passes a blank provider, so a blank name
// and "SQL Server" count as the same provider when DBSQLServerConnect looks for a connection to
// reuse.
const QString kDefaultProvider = QStringLiteral("SQL Server");

// The server as the connection keeps it: a bare host name gets "tcp:" in front; a named
// instance or an explicit transport is kept as given.
QString ServerWithTransport(const QString &server)
{
    // "db1" becomes "tcp:db1", while "HOST\INST" and "TCP:db1" come back unchanged apart from
    // trimming. A blank server stays blank instead of turning into a bare "tcp:".
    const QString trimmed = Trim(server);
    if (trimmed.isEmpty() || trimmed.contains(QLatin1Char('\\')))
        return trimmed;
    for (const char *prefix : {"tcp:", "np:", "lpc:"})
        if (trimmed.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return trimmed;
    return QStringLiteral("tcp:") + trimmed;
}

// What a connect on a worker hands back. Shared, so it outlives whichever side ends last.
struct TConnectTask {
    // Guards the three result fields below, which the worker writes and the waiting thread reads.
    std::mutex Lock;
    std::condition_variable Done;
    // The wait tests this flag, not the notification itself, so neither a spurious wake-up nor a
    // notification sent between two waits can mislead the waiting thread.
    bool Finished = false;
    // Stays null when the connect failed; Error then holds the reason, if there is one.
    void *Session = nullptr;
    QString Error;
};

// Opens a link on the thread pool while this thread keeps the GUI alive: it waits in 25 ms
// steps and processes pending events between them, so timers and input are served.
void *OpenOnWorker(const TUniConnection::TLogin &login, QString &error)
{
    auto task = std::make_shared<TConnectTask>();
    // Both captures are copies: the worker holds its own share of the task and its own login, so
    // it never touches the connection object, which this thread may release during the wait.
    QThreadPool::globalInstance()->start([task, login] {
        QString message;
        void *session = nullptr;
        // No exception may leave the pool's thread, where it would end the program. Each path must
        // also reach the block below, because the waiting loop has no time limit and ends only
        // when Finished is set.
        try {
            session = TUniConnection::OpenSession(login, message);
        } catch (const std::exception &e) {
            message = QString::fromUtf8(e.what());
        } catch (...) {
            message = QStringLiteral("SQL Server: connect failed");
        }
        // Session and Error are stored under the same lock as Finished, so a waiter that sees the
        // flag also sees the complete result.
        std::lock_guard guard(task->Lock);
        task->Session = session;
        task->Error = message;
        task->Finished = true;
        task->Done.notify_all();
    });
    for (;;) {
        {
            std::unique_lock guard(task->Lock);
            // Returns the value of the test: False after 25 ms without a result, True as soon as
            // the worker reports. A connect of 60 ms thus takes two full waits with events served
            // after each, and ends in the third.
            if (task->Done.wait_for(guard, std::chrono::milliseconds(25), [&] { return task->Finished; })) {
                error = task->Error;
                return task->Session;
            }
        }
        // Runs after the inner block has released the lock, so the worker can deliver while events
        // are served. Any handler may run here, even one that calls back into the global object;
        // DBSQLServerConnect has to allow for that.
        QCoreApplication::processEvents();
    }
}

} // namespace

// --- SQL Server -------------------------------------------------------------------------------------

TvdSQLServerConnection *TVandrelGlobalObj::DBSQLServerConnection()
{
    // Made on demand, so a read after ReleaseDatabases builds a fresh pair. The query is tested
    // separately and always bound to the connection held at that moment.
    if (!FDBSQLServerConnection)
        FDBSQLServerConnection = MakeHeld<TvdSQLServerConnection>();
    if (!FDBSQLServerQuery) {
        FDBSQLServerQuery = MakeHeld<TUniQuery>();
        FDBSQLServerQuery->SetConnection(FDBSQLServerConnection.get());
    }
    // Applied on every read, not just the first, so a login prompt that a script has switched on
    // is switched off again the next time the connection is fetched.
    FDBSQLServerConnection->SetLoginPrompt(false);
    // Only a blank provider is filled in; one that a script or an earlier connect has set is kept.
    if (Trim(FDBSQLServerConnection->ProviderName()).isEmpty())
        FDBSQLServerConnection->SetProviderName(kDefaultProvider);
    return FDBSQLServerConnection.get();
}

// Reuses the open connection when the login matches; otherwise closes it, configures it afresh and
// opens the link on a worker. The settings stay on this thread: the worker gets a snapshot and
// returns a bare session, which is attached here.
bool TVandrelGlobalObj::DBSQLServerConnect(const QString &ProviderName, const QString &Server, const QString &UserName,
                                           const QString &UserPassword, const QString &Database, int Port,
                                           const QString &ApplicationName, const QString &WorkstationID)
{
    // Cleared before anything can fail, so after a True result neither slot still shows the text
    // of an earlier error.
    FDBLastError.clear();
    FGlobalResult.clear();
    // Stores the text in both slots and yields False, so each failing path can report and return
    // in one statement.
    const auto fail = [this](const QString &message) {
        FDBLastError = message;
        FGlobalResult = message;
        return false;
    };
    // A script event served while an earlier connect waits must not reconfigure the
    // connection that the worker is opening.
    if (FSQLServerConnecting)
        return fail(Localize(QStringLiteral(
            "DBSQLServerConnect: A connection attempt is already in progress.|"
            "DBSQLServerConnect: Bir bağlantı denemesi zaten sürüyor.")));
    // Turns standard exceptions from the configuring and attaching steps into a False result with
    // their text. The check for a running attempt stays outside, so a refused nested call cannot
    // reach the handler that clears the outer call's flag.
    try {
        TvdSQLServerConnection &connection = *DBSQLServerConnection();
        const QString provider = Trim(ProviderName).isEmpty() ? kDefaultProvider : Trim(ProviderName);
        const QString server = ServerWithTransport(Server);
        const QString database = Trim(Database);
        // The password counts too: another password may well mean another login's rights.
        if (connection.Connected() && SameText(connection.ProviderName(), provider)
            && SameText(connection.Server(), server) && SameText(connection.Database(), database)
            && SameText(connection.Username(), UserName) && connection.Password() == UserPassword
            && connection.Port() == Port)
            return true;

        // The old link is dropped before the new one is tried: if this attempt fails, the script
        // is left without a connection, not with the previous one.
        connection.Close();
        connection.SetProviderName(provider);
        connection.SetServer(server);
        connection.SetDatabase(database);
        connection.SetUsername(UserName);
        connection.SetPassword(UserPassword);
        connection.SetPort(Port);
        connection.SetLoginPrompt(false);
        // A blank application name or workstation leaves the connection's present value. Neither
        // takes part in the reuse test above, so a different value alone does not cause a
        // reconnect.
        if (!Trim(ApplicationName).isEmpty())
            connection.SetApplicationName(ApplicationName);
        if (!Trim(WorkstationID).isEmpty())
            connection.SetWorkstationID(WorkstationID);
        connection.SetAutoTranslate(false);
        connection.SetConnectionTimeout(5);
        connection.SetIPVersion(QStringLiteral("ivIPv4"));
        connection.SetEncrypt(true);
        // Must follow all the setters, since the worker sees only what this copy holds.
        const TUniConnection::TLogin login = connection.Snapshot();

        // Raised before events are served and lowered right after, so it covers exactly the time
        // in which a script event could call this method again.
        FSQLServerConnecting = true;
        QString error;
        void *session = OpenOnWorker(login, error);
        FSQLServerConnecting = false;
        // The project may have closed while events were served: the connection is gone then.
        if (!FDBSQLServerConnection) {
            // No connection object has taken the session over yet, so it has to be closed here.
            // The reference taken before the wait is no longer valid either, which is why the test
            // looks at the member.
            TUniConnection::CloseSession(session);
            return fail(QStringLiteral("DBSQLServerConnect: the connection was released while connecting."));
        }
        if (!session)
            return fail(error.isEmpty() ? QStringLiteral("SQL Server: connect failed") : error);
        FDBSQLServerConnection->Attach(session);
        return true;
    } catch (const std::exception &e) {
        // Needed when the exception came out of the wait, since a flag left set would refuse every
        // later connect. For earlier exceptions it is already False.
        FSQLServerConnecting = false;
        return fail(QString::fromUtf8(e.what()));
    }
}

// Each call makes an independent query, so several results can be open side by side, apart from
// the default query.
TUniQuery *TVandrelGlobalObj::DBSQLServerQueryWith(const QString &SQLStr)
{
    // Raises instead of connecting by itself: the script must have connected first.
    if (!FDBSQLServerConnection || !FDBSQLServerConnection->Connected())
        throw Exception(QStringLiteral("SQL Server baglantisi acik degil. Once baglanti acilmali."));
    auto query = std::make_unique<TUniQuery>();
    query->SetConnection(FDBSQLServerConnection.get());
    query->SQL()->SetText(SQLStr);
    // Opened while the smart pointer still owns the query, so a query whose SQL fails is freed as
    // the exception passes. Ownership goes to the caller only after success.
    query->Open();
    return query.release();
}

// --- SQLite ----------------------------------------------------------------------------------------

bool TVandrelGlobalObj::DBSQLiteConnect(const QString &ASQLiteDatabase, const QString &ASQLitePassword)
{
    // Unlike the SQL Server connect, this one reports failure by raising, and True is its only
    // result.
    FDBLastError.clear();
    if (Trim(ASQLiteDatabase).isEmpty())
        throw EArgumentException(QStringLiteral("DBSQLiteConnect: veritabanı yolu boş olamaz."));
    // A relative path is resolved against the current directory now, so the folder check, the
    // existence check and the Database parameter all name the same file.
    const QString path = QFileInfo(Trim(ASQLiteDatabase)).absoluteFilePath();
    // SQLite can create a missing database file but not the folders above it, so these are made
    // first.
    const QString folder = QFileInfo(path).absolutePath();
    if (!folder.isEmpty() && !QDir(folder).exists())
        QDir().mkpath(folder);

    // Connection and query are made together and released together; the code below relies on this
    // when it uses the query without a null test.
    if (!FDBSQLiteConnection) {
        FDBSQLiteConnection = MakeHeld<TFDConnection>();
        FDBSQLiteQuery = MakeHeld<TvdSQLiteQuery>();
        FDBSQLiteQuery->SetConnection(FDBSQLiteConnection.get());
    }
    // The default query is closed before the connection whose session it reads from. There is no
    // reuse here: a second call with the same path closes and opens again.
    if (FDBSQLiteQuery->Active())
        FDBSQLiteQuery->Close();
    FDBSQLiteConnection->Close();

    TFDConnection &connection = *FDBSQLiteConnection;
    connection.SetLoginPrompt(false);
    connection.SetDriverName(QStringLiteral("SQLite"));
    TStringList &params = *connection.Params();
    // Starts from an empty list, so nothing of the previous database remains: after a connect with
    // a password, one without it adds neither the Encrypt nor the Password line.
    params.Clear();
    params.Add(QStringLiteral("DriverID=SQLite"));
    params.Add(QStringLiteral("Database=") + path);
    // Creation is allowed only when the file does not exist yet.
    params.Add(QFileInfo(path).exists() ? QStringLiteral("CreateDatabase=False") : QStringLiteral("CreateDatabase=True"));
    // Any password the script gives is the key: blanks are a password too, never "no key".
    if (!ASQLitePassword.isEmpty()) {
        params.Add(QStringLiteral("Encrypt=aes-128"));
        params.Add(QStringLiteral("Password=") + ASQLitePassword);
    }
    connection.Open();
    if (!connection.Connected())
        throw EInvalidOperation(QStringLiteral("DBSQLiteConnect: baglanti acilamadi: ") + path);
    return true;
}

TvdSQLiteQuery *TVandrelGlobalObj::DBSQLiteQueryWith(const QString &SQLStr)
{
    if (!FDBSQLiteConnection)
        throw EInvalidOperation(QStringLiteral("DBSQLiteQueryWith: önce DBSQLiteConnect çağrılmalıdır."));
    if (Trim(SQLStr).isEmpty())
        throw EArgumentException(QStringLiteral("DBSQLiteQueryWith: SQL metni boş olamaz."));
    // Scripts can reach this connection through its property and may have closed it, so it is
    // opened before the query is tied to its session.
    FDBSQLiteConnection->Open();
    auto query = std::make_unique<TvdSQLiteQuery>();
    query->SetConnection(FDBSQLiteConnection.get());
    // A later DBSQLiteConnect to another file must not redirect this query there.
    query->PinToConnectionSession();
    query->SQL()->SetText(SQLStr);
    // Handed over unopened, unlike the SQL Server counterpart, so the caller can still adjust the
    // query before opening it.
    return query.release();
}

// Runs a statement on a temporary query that ends with the call, leaving the default query alone.
// The result is True whenever the end is reached; a failure can show only as an exception.
bool TVandrelGlobalObj::DBSQLiteExec(const QString &SQLStr)
{
    if (!FDBSQLiteConnection)
        throw EInvalidOperation(QStringLiteral("DBSQLiteExec: önce DBSQLiteConnect çağrılmalıdır."));
    if (Trim(SQLStr).isEmpty())
        throw EArgumentException(QStringLiteral("DBSQLiteExec: SQL metni boş olamaz."));
    FDBSQLiteConnection->Open();
    TvdSQLiteQuery query;
    query.SetConnection(FDBSQLiteConnection.get());
    query.SQL()->SetText(SQLStr);
    query.Exec();
    return true;
}

QString TVandrelGlobalObj::DBDatasetGetAsJSON(TObject *SourceQ)
{
    // The cast gives null for nil as well as for an object that is no data set, so both yield an
    // empty JSON array.
    auto *dataSet = dynamic_cast<TDataSet *>(SourceQ);
    return dataSet ? TVdJsonQuery::DataSetToJSONString(dataSet) : QStringLiteral("[]");
}

void TVandrelGlobalObj::ReleaseDatabases()
{
    // Queries go before the connections they point to. The emptied pointers also tell a connect
    // still waiting for its worker that its connection is gone.
    FDBSQLServerQuery.reset();
    FDBSQLServerConnection.reset();
    FDBSQLiteQuery.reset();
    FDBSQLiteConnection.reset();
}

// --- Script procedures ----------------------------------------------------------------------------

namespace {

using M = TdiVirtualMachine;
using namespace VdArgs;
using namespace VdGlobalObjScript;

void DBDatasetGetAsJSONProc(void *, M *m)
{
    if (Self(m))
        m->ReturnOutputArg(Variant(TVandrelGlobalObj::DBDatasetGetAsJSON(Obj(m, 0))));
}

void DBSQLServerConnectProc(void *, M *m)
{
    TVandrelGlobalObj *self = Self(m);
    if (!self)
        return;
    // The last two arguments may be left out. With seven given, the application name is read and
    // the workstation is passed on as empty.
    const int count = m->InputArgCount();
    const bool ok = self->DBSQLServerConnect(Str(m, 0), Str(m, 1), Str(m, 2), Str(m, 3), Str(m, 4), Int(m, 5),
                                             count > 6 ? Str(m, 6) : QString(), count > 7 ? Str(m, 7) : QString());
    m->ReturnOutputArg(Variant(ok));
}

void DBSQLServerQueryWithProc(void *, M *m)
{
    // ReturnTracked takes the raw pointer and offers it to the session's hook before the script
    // sees it.
    if (TVandrelGlobalObj *self = Self(m))
        ReturnTracked(m, self->DBSQLServerQueryWith(Str(m, 0)));
}

void DBSQLiteConnectProc(void *, M *m)
{
    if (TVandrelGlobalObj *self = Self(m))
        m->ReturnOutputArg(Variant(self->DBSQLiteConnect(Str(m, 0), Str(m, 1))));
}

void DBSQLiteQueryWithProc(void *, M *m)
{
    if (TVandrelGlobalObj *self = Self(m))
        ReturnTracked(m, self->DBSQLiteQueryWith(Str(m, 0)));
}

void DBSQLiteExecProc(void *, M *m)
{
    if (TVandrelGlobalObj *self = Self(m))
        m->ReturnOutputArg(Variant(self->DBSQLiteExec(Str(m, 0))));
}

// The parameter text must keep the order in which the procedure reads its arguments: Port stands
// sixth and is read as argument 5. Rows that return an object also name its class.
const TdiMethodRow kDatabaseRows[] = {
    {u"DBDatasetGetAsJSON", 1, tkString, &DBDatasetGetAsJSONProc, false, 1, u"SourceQ:TDataSet"},
    {u"DBSQLServerConnect", 8, tkVariant, &DBSQLServerConnectProc, false, 2,
     u"ProviderName:String; Server:String; UserName:String; UserPassword:String; Database:String; Port:Integer; "
     u"ApplicationName:String; WorkstationID:String"},
    {u"DBSQLServerQueryWith", 1, tkClass, &DBSQLServerQueryWithProc, false, 1, u"SQLStr:String",
     &TUniQuery::staticMetaObject},
    {u"DBSQLiteConnect", 2, tkVariant, &DBSQLiteConnectProc, false, 2,
     u"ASQLiteDatabase:String; ASQLiteUPassword:String"},
    {u"DBSQLiteQueryWith", 1, tkClass, &DBSQLiteQueryWithProc, false, 1, u"SQLStr:String",
     &TvdSQLiteQuery::staticMetaObject},
    {u"DBSQLiteExec", 1, tkVariant, &DBSQLiteExecProc, false, 1, u"SQLStr:String"},
};

// The JSON data set's script members beside its type information: Post with the optional
// date normalisation, the indexed Fields and a field's name.
void JsonQueryPostProc(void *, M *m)
{
    // The count is tested first, so a Post without an argument counts as False and no missing
    // argument is read.
    if (auto *query = dynamic_cast<TVdJsonQuery *>(m->CurrentObject()))
        query->Post(m->InputArgCount() > 0 && m->GetInputArgAsBoolean(0));
}

// Fields[i] is the field at i (nil out of range); read without an index (Q.Fields.Count), the
// data set's list of fields, as every data set's Fields.
void JsonQueryFieldsProc(void *, M *m)
{
    auto *query = dynamic_cast<TVdJsonQuery *>(m->CurrentObject());
    const TSimplifiedCode *code = m->CurrentInstruction();
    if (query && code && code->vInteger1 == 0) {
        m->ReturnOutputArg(ObjectToVariant(query->FieldsObject()));
        return;
    }
    m->ReturnOutputArg(ObjectToVariant(query ? query->Fields(m->GetArrayIndexAsInteger(0)) : nullptr));
}

void FieldNameProc(void *, M *m)
{
    const auto *field = dynamic_cast<TField *>(m->CurrentObject());
    m->ReturnOutputArg(Variant(field ? field->FieldName() : QString()));
}

// Only the address is used, as the data half of each handler pair; the procedures ignore that
// parameter.
int g_jsonQueryTag = 0; // data makes a handler assigned

} // namespace

std::span<const TdiMethodRow> VdGlobalObjDatabaseRows()
{
    // The span refers to a static table, so it stays valid for the whole run.
    return kDatabaseRows;
}

void VdDefineDatabaseClasses(TdiCustomScripter *scripter)
{
    const struct {
        TClass Class;
        const char *Name;
    } classes[] = {
        {&TFDConnection::staticMetaObject, "TFDConnection"},
        {&TvdSQLiteQuery::staticMetaObject, "TvdSQLiteQuery"},
        {&TvdSQLServerConnection::staticMetaObject, "TvdSQLServerConnection"},
        {&TUniQuery::staticMetaObject, "TUniQuery"},
        {&TVdJsonQuery::staticMetaObject, "TVdJSonQuery"},
    };
    for (const auto &c : classes)
        scripter->DefineClassByRTTI(c.Class, QString::fromLatin1(c.Name), kDefaultVisibilityFilter, true, roInclude);

    // The loop has already defined this class under the same name; this call is made for the class
    // object it returns, to which Post and Fields are added.
    TdiClass *query = scripter->DefineClassByRTTI(&TVdJsonQuery::staticMetaObject, QStringLiteral("TVdJSonQuery"),
                                                  kDefaultVisibilityFilter, false, roInclude);
    query->DefineMethod(QStringLiteral("Post"), 1, tkNone, nullptr, TGenericProc{&JsonQueryPostProc, &g_jsonQueryTag},
                        false, 1, QStringLiteral("DoDateSQL:Boolean"));
    // The second handler is left empty, so Fields has a reader and no writer; FieldName below is
    // set up the same way.
    query->DefineProp(QStringLiteral("Fields"), tkClass, TGenericProc{&JsonQueryFieldsProc, &g_jsonQueryTag},
                      TGenericProc{}, &TField::staticMetaObject, false, 1);
    scripter->DefineClassByRTTI(&TField::staticMetaObject, QStringLiteral("TField"), kDefaultVisibilityFilter, false, roInclude)
        ->DefineProp(QStringLiteral("FieldName"), tkString, TGenericProc{&FieldNameProc, &g_jsonQueryTag}, TGenericProc{});
}
