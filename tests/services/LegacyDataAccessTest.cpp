// The older data-access vocabulary: the encrypted SQLite query row by row (Found rewinds
// the cursor), the SQL Server connection's option-backed properties and connect preparation,
// the selected-record register, and the registry as scripts see it.

#include "LegacyScriptHost.h"
#include "LoopbackPort.h"

#include "FireDAC.Comp.Client.h"
#include "Uni.h"
#include "Vd.LegacyDataAccess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void OpenEncrypted(TFDConnection &connection, const QString &file, const QString &password)
{
    // The connection is closed and its parameters are emptied first, so the same object can be
    // opened again with another file or password. CreateDatabase lets the first call make the
    // file.
    connection.Close();
    connection.Params()->Clear();
    connection.Params()->Add(QStringLiteral("Database=") + file);
    connection.Params()->Add(QStringLiteral("CreateDatabase=True"));
    connection.Params()->Add(QStringLiteral("Password=") + password);
    connection.Open();
}

// A loopback server that takes one connection, keeps what the client sends first and never
// answers.
class TSilentServer {
public:
    // The listener is bound and listening before the constructor returns, so a client can connect
    // at once, even if the thread has not reached accept yet.
    TSilentServer()
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port in address is still 0, which lets the system choose a free one; getsockname
        // then fills in the port that Port() reports.
        bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        listen(m_listener, 1);
        getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            m_client = accept(m_listener, nullptr, nullptr);
            if (m_client < 0)
                return;
            char buffer[4096];
            // The thread ends after this one read but leaves m_client open. The client therefore
            // sees a server that stays silent, not one that has hung up.
            const ssize_t n = recv(m_client, buffer, sizeof buffer, 0);
            if (n > 0)
                m_first = QByteArray(buffer, int(n));
        });
    }
    ~TSilentServer()
    {
        // Shutting the listener down wakes an accept that is still waiting. Without it, join would
        // block for ever if no client had connected.
        shutdown(m_listener, SHUT_RDWR);
        close(m_listener);
        m_thread.join();
        // m_client is looked at only after the join, because the thread is what sets it.
        if (m_client >= 0)
            close(m_client);
    }
    int Port() const { return m_port; }
    // What the client sent first (read once the connect has ended).
    QByteArray First() const { return m_first; }

private:
    int m_listener = -1;
    int m_client = -1;
    int m_port = 0;
    QByteArray m_first;
    std::thread m_thread;
};

// The value of one option of a TDS pre-login packet, or -1.
int PreLoginOption(const QByteArray &packet, int token)
{
    // The packet header takes 8 bytes and 0x12 is the type of a pre-login packet. Anything shorter
    // or of another type has no options to read.
    if (packet.size() < 8 || quint8(packet[0]) != 0x12)
        return -1;
    const QByteArray payload = packet.mid(8);
    // Each entry takes 5 bytes: the token, a two-byte offset and a two-byte length. 0xFF ends the
    // list, and the bound i + 5 stops the loop when a truncated packet lacks that mark.
    for (int i = 0; i + 5 <= payload.size() && quint8(payload[i]) != 0xFF; i += 5) {
        // The offset is big-endian and counts from the start of the payload, not of the packet:
        // bytes 00 1a mean payload[26]. It is compared with the size before it is used.
        const int offset = quint8(payload[i + 1]) << 8 | quint8(payload[i + 2]);
        if (quint8(payload[i]) == token && offset < payload.size())
            return quint8(payload[offset]);
    }
    return -1;
}

// Empties the process's selected-record register.
void ClearRegister()
{
    // The register is one object for the whole process, so a test that fills it has to empty it,
    // or its values would be seen by the next test. Starting at propertyOffset leaves inherited
    // properties such as objectName alone.
    TPSelectedInfo &info = TVdLegacyDataAccessRegistry::SelectedInfo();
    for (int i = info.metaObject()->propertyOffset(); i < info.metaObject()->propertyCount(); ++i)
        info.metaObject()->property(i).write(&info, QString());
}

} // namespace

TEST(LegacySQLite, AWrongPasswordFailsToOpenTheEncryptedFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("stock.db");
    TFDConnection connection;
    OpenEncrypted(connection, file, QStringLiteral("doğru parola"));
    connection.ExecSQL(QStringLiteral("create table items(name text); insert into items values('vida')"));
    connection.Close();
    // With the connection closed, the file is read as plain bytes. The word stored in the table
    // must not be found there, which shows that the content is encrypted.
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_FALSE(raw.readAll().contains("vida"));

    // The second password lacks only the last letter of the right one. The empty one stands for
    // giving no Password parameter at all, which must fail too.
    for (const char *wrong : {"yanlış", "doğru parol", ""}) {
        TFDConnection other;
        other.Params()->Add(QStringLiteral("Database=") + file);
        if (*wrong)
            other.Params()->Add(QStringLiteral("Password=") + QString::fromUtf8(wrong));
        EXPECT_THROW(other.Open(), EDatabaseError) << wrong;
        EXPECT_FALSE(other.Connected());
    }
    OpenEncrypted(connection, file, QStringLiteral("doğru parola"));
    TvdSQLiteQuery query;
    query.SetConnection(&connection);
    query.SQL()->SetText(QStringLiteral("select name from items"));
    EXPECT_TRUE(query.OpenOrExecute());
    // The column was created as name, so reading NAME shows that fields are found whatever the
    // case.
    EXPECT_EQ(query.FieldText(QStringLiteral("NAME")), "vida");
}

TEST(LegacySQLite, ARowLoopEndsOnEndOfRowsAndFoundRewinds)
{
    QTemporaryDir dir;
    TFDConnection connection;
    OpenEncrypted(connection, dir.filePath("rows.db"), QStringLiteral("pw"));
    TvdSQLiteQuery query;
    query.SetConnection(&connection);

    query.SQL()->SetText(QStringLiteral("create table t(a integer, b text)"));
    // OpenOrExecute returns False for a statement that yields no result set and True for a select,
    // even one without rows, as the last select of this test shows.
    EXPECT_FALSE(query.OpenOrExecute());
    for (int i = 1; i <= 6; ++i) {
        // arg replaces both %1 marks, so i = 3 inserts the row (3, 'r3').
        query.SQL()->SetText(QStringLiteral("insert into t values(%1, 'r%1')").arg(i));
        EXPECT_FALSE(query.OpenOrExecute());
    }
    query.SQL()->SetText(QStringLiteral("select a, b from t order by a"));
    EXPECT_TRUE(query.OpenOrExecute());

    QStringList seen;
    int guard = 0;
    // Found cannot serve as the loop condition, since every call goes back to the first row. The
    // guard ends the loop after 99 rounds should EndOfRows never turn true.
    while (!query.EndOfRows() && ++guard < 100) {
        seen << query.FieldText(QStringLiteral("b"));
        query.NextRow();
    }
    EXPECT_EQ(seen, QStringList({"r1", "r2", "r3", "r4", "r5", "r6"}));
    EXPECT_TRUE(query.EndOfRows());
    EXPECT_TRUE(query.Found()) << "past the last row Found rewinds";
    // Reading 1 after the loop has passed row 6 shows that the Found call above really moved the
    // cursor.
    EXPECT_EQ(query.FieldInteger(QStringLiteral("a")), 1);

    // On the fifth row reading the property, or GetFound, goes back to the first.
    for (const bool byProperty : {true, false}) {
        query.FirstRow();
        // Four steps from row 1 lead to row 5, away from both ends, so a jump back to row 1 cannot
        // be mistaken for staying put.
        for (int i = 0; i < 4; ++i)
            query.NextRow();
        EXPECT_EQ(query.FieldInteger(QStringLiteral("a")), 5);
        EXPECT_TRUE(byProperty ? query.property("Found").toBool() : query.GetFound());
        EXPECT_EQ(query.FieldInteger(QStringLiteral("a")), 1);
    }
    EXPECT_THROW(query.FieldText(QStringLiteral("missing")), EDatabaseError);

    query.SQL()->SetText(QStringLiteral("select a from t where a > 100"));
    EXPECT_TRUE(query.OpenOrExecute());
    EXPECT_FALSE(query.Found());
    query.Close();
    // On a closed query both forms answer False and do not raise.
    EXPECT_FALSE(query.Found());
    EXPECT_FALSE(query.GetFound());

    // A statement with an error raises the engine's message and changes nothing.
    query.SQL()->SetText(QStringLiteral("insert into nowhere values(1)"));
    EXPECT_THROW(query.OpenOrExecute(), EDatabaseError);
}

TEST(LegacySQLServer, OptionPropertiesReadAndWriteTheirOptionTexts)
{
    TvdSQLServerConnection connection;
    // These defaults are read while no option is stored, as the count of 0 below confirms: a
    // getter supplies its default without writing it.
    EXPECT_EQ(connection.ConnectionTimeout(), 5);
    EXPECT_EQ(connection.LockTimeout(), 2000);
    EXPECT_EQ(connection.PacketSize(), 4096);
    EXPECT_EQ(connection.CommandTimeout(), 0);
    EXPECT_EQ(connection.SpecificOptions()->Count(), 0);

    // Every published Boolean reads false on a fresh connection; every property stores its own
    // option and nothing else.
    const QMetaObject &meta = *connection.metaObject();
    // Counts the properties of this class alone. The number checked after the loop makes an added
    // or dropped property show up here.
    int options = 0;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        const QString name = QString::fromLatin1(property.name());
        ++options;
        switch (property.metaType().id()) {
        // A Boolean is kept as the text "True" or "False" under an option with the property's own
        // name. Writing False stores "False" and does not remove the option.
        case QMetaType::Bool:
            EXPECT_FALSE(property.read(&connection).toBool()) << name.toStdString();
            property.write(&connection, true);
            EXPECT_EQ(connection.SpecificOptions()->Values(name), "True") << name.toStdString();
            property.write(&connection, false);
            EXPECT_EQ(connection.SpecificOptions()->Values(name), "False") << name.toStdString();
            break;
        case QMetaType::Int:
            property.write(&connection, 77);
            EXPECT_EQ(connection.SpecificOptions()->Values(name), "77") << name.toStdString();
            EXPECT_EQ(property.read(&connection).toInt(), 77) << name.toStdString();
            break;
        default:
            EXPECT_EQ(property.read(&connection).toString(), QString()) << name.toStdString();
            property.write(&connection, QStringLiteral(" a=b;c "));
            EXPECT_EQ(connection.SpecificOptions()->Values(name), " a=b;c ") << name.toStdString(); // kept untrimmed
            EXPECT_EQ(property.read(&connection).toString(), " a=b;c ") << name.toStdString();
            // A text of blanks alone removes the option, whereas blanks around other text are kept
            // as they are.
            property.write(&connection, QStringLiteral("   "));
            EXPECT_EQ(connection.SpecificOptions()->IndexOfName(name), -1) << name.toStdString();
            EXPECT_EQ(property.read(&connection).toString(), QString()) << name.toStdString();
        }
    }
    EXPECT_EQ(options, 41);

    // "True" in any case reads true; an unreadable number reads as the default.
    connection.SpecificOptions()->Clear();
    connection.SpecificOptions()->Add(QStringLiteral("Encrypt=tRUE"));
    connection.SpecificOptions()->Add(QStringLiteral("PacketSize=lots"));
    EXPECT_TRUE(connection.Encrypt());
    EXPECT_EQ(connection.PacketSize(), 4096);
}

TEST(LegacySQLServer, LoginValuesStaySeparateFromEachOther)
{
    TvdSQLServerConnection connection;
    connection.SetServer(QStringLiteral("db.example"));
    connection.SetDatabase(QStringLiteral("stock"));
    // This value looks like a further part of a connection string. It has to arrive in
    // ApplicationName whole and leave Database at "stock".
    connection.SetApplicationName(QStringLiteral("app;Database=master"));
    connection.SetWorkstationID(QStringLiteral("ws'--"));
    TUniConnection::TLogin login = connection.Snapshot();
    EXPECT_EQ(login.ApplicationName, "app;Database=master");
    EXPECT_EQ(login.Database, "stock");
    EXPECT_EQ(login.WorkstationID, "ws'--");
    EXPECT_EQ(login.TimeoutSeconds, 5);
    // IPv4 is the default when no IPVersion is set; ivBoth below leaves the family open.
    EXPECT_EQ(login.AddressFamily, AF_INET);
    connection.SetEncrypt(true);
    connection.SetIPVersion(QStringLiteral("ivBoth"));
    connection.SetPacketSize(8192);
    connection.SetCommandTimeout(30);
    login = connection.Snapshot();
    EXPECT_EQ(login.AddressFamily, AF_UNSPEC);
    EXPECT_EQ(login.PacketSize, 8192);
    EXPECT_EQ(login.CommandTimeout, 30);
    // The setter takes 100 without complaint, and the range is checked when Snapshot builds the
    // login.
    connection.SetPacketSize(100);
    EXPECT_THROW(connection.Snapshot(), EDatabaseError);
    // A server text cannot carry a port or a second host.
    for (const char *server : {"a,1433", "a;b", "a b", "a:1"}) {
        // A valid packet size is put back, so the server text is the only thing left that can make
        // Snapshot raise.
        connection.SetPacketSize(4096);
        connection.SetServer(QString::fromLatin1(server));
        EXPECT_THROW(connection.Snapshot(), EDatabaseError) << server;
    }
}

TEST(LegacySQLServer, ConnectPreparesItsDefaultsAndFailsFastOnAClosedPort)
{
    // before runs ahead of Connect and stands for what a script has set. The last two members are
    // the option texts expected once Connect has prepared the connection.
    struct Case {
        const char *name;
        std::function<void(TvdSQLServerConnection &)> before;
        const char *timeout;
        const char *autoTranslate;
    } cases[] = {
        {"fresh", [](TvdSQLServerConnection &) {}, "5", "False"},
        {"set by the script", [](TvdSQLServerConnection &c) {
             c.SetConnectionTimeout(30);
             c.SetAutoTranslate(true);
         }, "30", "True"},
    };
    for (const Case &c : cases) {
        TvdSQLServerConnection connection;
        connection.SetServer(QStringLiteral("127.0.0.1"));
        connection.SetPort(ClosedLoopbackPort());
        // This option is overwritten with prDirect in both rows, unlike the timeout and
        // AutoTranslate, which keep a value that was set.
        connection.SpecificOptions()->Add(QStringLiteral("OLEDBProvider=prOLEDB"));
        c.before(connection);
        QElapsedTimer timer;
        timer.start();
        EXPECT_THROW(connection.Connect(), EDatabaseError) << c.name;
        // A closed port refuses at once. The limit of 7 seconds lies far below the 30 of the
        // second row, so waiting for the timeout there would fail the test.
        EXPECT_LT(timer.elapsed(), 7000) << c.name;
        EXPECT_FALSE(connection.Connected());
        EXPECT_EQ(connection.ProviderName(), "SQL Server");
        // The options are looked at after the failed connect: they are written before the attempt
        // and stay when it fails.
        EXPECT_EQ(connection.SpecificOptions()->Values("ConnectionTimeout"), c.timeout) << c.name;
        EXPECT_EQ(connection.SpecificOptions()->Values("AutoTranslate"), c.autoTranslate) << c.name;
        EXPECT_EQ(connection.SpecificOptions()->Values("OLEDBProvider"), "prDirect") << c.name;
    }
}

TEST(LegacySQLServer, ASilentServerTimesOutTheLoginAfterFiveSecondsAndWasAskedForEncryption)
{
    TSilentServer server;
    TvdSQLServerConnection connection;
    connection.SetServer(QStringLiteral("localhost")); // looked up for IPv4: the server is there
    connection.SetPort(server.Port());
    connection.SetUsername(QStringLiteral("sa"));
    connection.SetPassword(QStringLiteral("not in any message"));
    QElapsedTimer timer;
    timer.start();
    QString message;
    // message stays empty if Connect does not raise, and the check below then fails.
    try {
        connection.Connect();
    } catch (const EDatabaseError &e) {
        message = e.Message;
    }
    const qint64 elapsed = timer.elapsed();
    EXPECT_FALSE(message.isEmpty());
    EXPECT_FALSE(message.contains(QLatin1String("not in any message")));
    // The timeout was left at its default of 5 seconds. The lower limit rules out a failure for
    // some quicker reason, and the upper one leaves room for a slow machine.
    EXPECT_GE(elapsed, 4000);
    EXPECT_LT(elapsed, 9000);
    // The pre-login's encryption option: 0 (supported, the login encrypted) or above; 2 would
    // say the client cannot encrypt.
    const int encryption = PreLoginOption(server.First(), 0x01);
    // The -1 of a missing or malformed packet fails here too, so the check also shows that a
    // pre-login was received.
    EXPECT_TRUE(encryption == 0 || encryption == 1 || encryption == 3) << encryption;
}

// A SQL Server query holding a result as the server would have sent it (no server runs here).
class TGivenUniQuery : public TUniQuery {
protected:
    // Supplies the one column itself, as there is no server to describe the result.
    void InternalPrepare() override
    {
        FieldDefs().Clear();
        FieldDefs().Add(QStringLiteral("a"), TFieldType::ftLargeint);
    }
    void InternalOpen() override
    {
        // Calls the in-memory table's open and not TUniQuery's, which passes by the server;
        // StoreInsert then puts in the single row with a = 1.
        TFDMemTable::InternalOpen();
        StoreInsert(0, {QVariant(qint64(1))});
    }
};

TEST(LegacySQLServer, RowsThatWouldNotReachTheServerAreRefusedNotKeptInMemory)
{
    TGivenUniQuery query;
    query.Open();
    query.Edit();
    query.FieldByName(QStringLiteral("a"))->SetAsLargeInt(2);
    try {
        query.Post();
        // Reached only if Post returns normally, which would mean the change was accepted.
        ADD_FAILURE() << "an edit was kept only in memory";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message.contains("not written back")) << e.Message.toStdString();
    }
    // The refused Post leaves the query in edit state with the change pending, so Cancel has to
    // follow before the next operation is tried.
    EXPECT_EQ(query.State(), TDataSetState::dsEdit);
    query.Cancel();
    EXPECT_THROW(query.Delete(), EDatabaseError);
    query.Append();
    EXPECT_THROW(query.Post(), EDatabaseError);
    query.Cancel();
    // An edit, a delete and an append have all been refused, so the one row with its first value
    // must remain.
    EXPECT_EQ(query.RecordCount(), 1);
    EXPECT_EQ(query.FieldByName(QStringLiteral("a"))->AsLargeInt(), 1);
}

TEST(LegacyRegister, SelectedValuePicksTheKindAndThePartByTheName)
{
    TPSelectedInfo &info = TVdLegacyDataAccessRegistry::SelectedInfo();
    info.Rec_Customer_GUID = "cg";
    info.Rec_Customer_Code = "cc";
    info.Rec_Customer_Name = "cn";
    info.Rec_Item_Code = "ic";
    info.Rec_Surexam_Name = "sn";
    // Filled on purpose: the empty answers for threads below then come from the kind having no
    // record, not from an empty register.
    info.Rec_Thread_GUID = "tg";
    // The name is trimmed, its case is ignored, and its ending picks the part. "
    // rec_customer_code " therefore gives the code and "anything_name" the name, while CODEX
    // matches nothing and gives an empty text.
    struct Case {
        TFormTemplate kind;
        const char *name;
        const char *value;
    } cases[] = {
        {TFormTemplate::ftCustomers, "  rec_customer_code ", "cc"},
        {TFormTemplate::ftCustomers, "GUID", "cg"},
        {TFormTemplate::ftCustomers, "anything_name", "cn"},
        {TFormTemplate::ftCustomers, "CODEX", ""},
        {TFormTemplate::ftItems, "code", "ic"},
        {TFormTemplate::ftSurexams, "Name", "sn"},
        {TFormTemplate::ftThreads, "GUID", ""}, // threads have no record kind of their own
        {TFormTemplate::ftNone, "GUID", ""},
        {TFormTemplate::ftThreadsView, "GUID", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TVdLegacyDataAccessRegistry::SelectedValue(int(c.kind), QString::fromLatin1(c.name)), c.value)
            << int(c.kind) << c.name;
    // 99 is outside the kinds used above and gives an empty text, not an error.
    EXPECT_EQ(TVdLegacyDataAccessRegistry::SelectedValue(99, "GUID"), "");
    ClearRegister();
}

TEST(LegacyRegister, OpenFormParamsHoldTheirDataSourceAndFormWeakly)
{
    TOpenFormParams params;
    auto *query = new TVdJsonQuery;
    params.SetCustomDataSource(query);
    EXPECT_EQ(params.CustomDataSource(), query);
    // Deleting the query directly, without telling params, must turn the reference to null and not
    // leave a dangling pointer.
    delete query;
    EXPECT_EQ(params.CustomDataSource(), nullptr);
}

TEST_F(LegacyScriptHost, ScriptsSeeTheDataAccessRegistry)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("script.db");
    // The first six results are constants, then come the properties. Found is False on a query
    // that was never opened. The SQLite part gives True from OpenOrExecute and then one line for
    // each row, in the order the select asks for.
    EXPECT_EQ(Run(QStringLiteral("var c, q, p, d, j, s;\n"
                                 "begin\n"
                                 "  Emit(ftSurexams); Emit(fdtBasketWithMaster); Emit(loTmListView); Emit(froUpdate);\n"
                                 "  Emit(ffoDoFilterWithEmpty); Emit(ftItems);\n"
                                 "  vdTemplateValues.Rec_Customer_Code := 'C-7';\n"
                                 "  p := TOpenFormParams.Create;\n"
                                 "  p.OpenFormTemplate := ftCustomers; p.CustomFormName := 'Müşteri';\n"
                                 "  j := TVdJSonQuery.Create(nil);\n"
                                 "  p.CustomDataSource := j;\n"
                                 "  Emit(p.CustomDataSource = j);\n"
                                 "  d := TVDDataSource.Create(nil); d.VdTagInt := 4; Emit(d.VdTagInt);\n"
                                 "  s := TvdSQLServerConnection.Create(nil);\n"
                                 "  Emit(s.PacketSize); Emit(s.LockTimeout); Emit(s.Encrypt);\n"
                                 "  q := TvdSQLQuery.Create(nil); Emit(q.Found);\n"
                                 "  Vandrel.DBSQLiteConnect('%1', 'pw');\n"
                                 "  Vandrel.DBSQLiteExec('create table t(a)');\n"
                                 "  Vandrel.DBSQLiteExec('insert into t values(1), (2), (3)');\n"
                                 "  q := Vandrel.DBSQLiteQueryWith('select a from t order by a');\n"
                                 "  Emit(q.OpenOrExecute);\n"
                                 "  while not q.EndOfRows do begin Emit(q.FieldText('a')); q.NextRow; end;\n"
                                 "end.")
                      .arg(file)),
              QStringList({"15", "6", "3", "3", "2", "1", "True", "4", "4096", "2000", "False", "False", "True", "1",
                           "2", "3"}));
    // The script wrote to the same object that C++ code reads here, not to a copy.
    EXPECT_EQ(TVdLegacyDataAccessRegistry::SelectedInfo().Rec_Customer_Code, "C-7");
    ClearRegister();
}

TEST_F(LegacyScriptHost, TheSelectedRecordRegisterIsNeverTheScriptsToFree)
{
    const QStringList out = Run(QStringLiteral("begin\n  vdTemplateValues.Free;\nend."));
    ASSERT_EQ(out.size(), 1);
    EXPECT_TRUE(out[0].startsWith("error: ") && out[0].contains("not owned by the script")) << out[0].toStdString();
    // A second script writes to the register and reads it back, which shows that the refused Free
    // has left the object usable.
    EXPECT_EQ(Run(QStringLiteral("begin\n  vdTemplateValues.Rec_Customer_Code := 'C-8';\n"
                                 "  Emit(vdTemplateValues.Rec_Customer_Code);\nend.")),
              QStringList({"C-8"}));
    ClearRegister();
}
