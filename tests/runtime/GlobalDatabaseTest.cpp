// The global object's own databases, run through real scripts: the encrypted SQLite file from
// connect to JSON, the SQLite errors, queries that outlive a reconnect, and a SQL Server
// connect to a closed loopback port that fails in time while the event loop keeps running.

#include "GlobalObjectScripts.h"
#include "LoopbackPort.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

TEST_F(GlobalObjectScripts, EncryptedSqliteFileRoundTripsToJsonAndKeepsItsKey)
{
    const QString db = Path("tmp/new/dir/x.db");
    EXPECT_EQ(Run(QStringLiteral("{ Out(Vandrel.DBSQLiteConnect('%1', 'pw')); "
                                 "Out(Vandrel.DBSQLiteExec('create table t(a int)')); "
                                 "Vandrel.DBSQLiteExec('insert into t values(1)'); "
                                 "q = Vandrel.DBSQLiteQueryWith('select a from t'); q.Open(); "
                                 "Out(Vandrel.DBDatasetGetAsJSON(q)); "
                                 "c = Vandrel.DBSQLiteQueryWith('PRAGMA cipher'); c.Open(); "
                                 "Out(Vandrel.DBDatasetGetAsJSON(c)); }")
                      .arg(db)),
              QStringList({"True", "True", "[{\"a\":1}]", "[{\"cipher\":\"aes-128-cbc\"}]"}));
    EXPECT_TRUE(QFileInfo(db).isFile());
    EXPECT_FALSE(Header(db).startsWith("SQLite format 3"));

    // Only the same key opens it again.
    for (const char *wrong : {"bad", "", " "}) {
        const QStringList out = Run(QStringLiteral("{ Vandrel.DBSQLiteConnect('%1', '%2'); }").arg(db, wrong));
        ASSERT_EQ(out.size(), 1) << wrong;
        EXPECT_TRUE(out[0].startsWith("error: ")) << wrong;
    }
    EXPECT_EQ(Run(QStringLiteral("{ Vandrel.DBSQLiteConnect('%1', 'pw'); "
                                 "Out(Vandrel.DBDatasetGetAsJSON(Vandrel.DBSQLiteQueryWith('select a, a * 1.5 as b, "
                                 "''x'' as c, null as d from t'))); "
                                 "q = Vandrel.DBSQLiteQueryWith('select a, a * 1.5 as b, ''ü'' as c from t'); q.Open(); "
                                 "Out(Vandrel.DBDatasetGetAsJSON(q)); }")
                      .arg(db)),
              QStringList({"[]", "[{\"a\":1,\"b\":1.5,\"c\":\"\\u00FC\"}]"}));

    // The query's row-by-row vocabulary.
    EXPECT_EQ(Run(QStringLiteral("{ q = Vandrel.DBSQLiteQueryWith('insert into t values(5)'); Out(q.OpenOrExecute); "
                                 "q = Vandrel.DBSQLiteQueryWith('select a from t order by a'); Out(q.OpenOrExecute); "
                                 "q.NextRow; Out(q.FieldInteger('a')); Out(q.Found); Out(q.FieldText('A')); "
                                 "q.NextRow; q.NextRow; Out(q.EndOfRows); }")),
              QStringList({"False", "True", "5", "True", "1", "True"})); // reading Found goes back to the first row

    // A password of blanks is a key like any other, not "no encryption".
    const QString blanks = Path("blanks.db");
    Run(QStringLiteral("{ Vandrel.DBSQLiteConnect('%1', '  '); Vandrel.DBSQLiteExec('create table t(a)'); }").arg(blanks));
    EXPECT_FALSE(Header(blanks).isEmpty());
    EXPECT_FALSE(Header(blanks).startsWith("SQLite format 3"));

    // Without a password the file is plain SQLite.
    const QString plain = Path("plain.db");
    Run(QStringLiteral("{ Vandrel.DBSQLiteConnect('%1', ''); Vandrel.DBSQLiteExec('create table t(a)'); }").arg(plain));
    EXPECT_TRUE(Header(plain).startsWith("SQLite format 3"));
}

// What a current SQLite reads and runs: a STRICT table (its schema is read again on reconnect,
// and it refuses a value of the wrong kind), an upsert, RETURNING, a window function, generated
// columns and the JSON functions, through DBSQLiteExec and a query alike, in a plain file and in
// an encrypted one.
TEST_F(GlobalObjectScripts, CurrentSqlRunsThroughExecAndQueries)
{
    for (const char *password : {"", "pw"}) {
        SCOPED_TRACE(password);
        const QString db = Path(QStringLiteral("modern-%1.db").arg(QString::fromLatin1(password)));
        const QString connect = QStringLiteral("Vandrel.DBSQLiteConnect('%1', '%2'); ").arg(db, QString::fromLatin1(password));
        Run(QStringLiteral("{ %1 Vandrel.DBSQLiteExec('create table stock(id integer primary key, name text not null "
                           "unique, qty int not null, doubled int generated always as (qty * 2) virtual, "
                           "label text generated always as (name || ''#'' || qty) stored) strict'); }")
                .arg(connect));
        const QStringList out = Run(QStringLiteral("{ %1 "
                                     "Out(Vandrel.DBSQLiteExec('insert into stock(name, qty) values(''nut'', 3), (''bolt'', 5)')); "
                                     "Out(Vandrel.DBSQLiteExec('insert into stock(name, qty) values(''nut'', 4) "
                                     "on conflict(name) do update set qty = qty + excluded.qty')); "
                                     "r = Vandrel.DBSQLiteQueryWith('insert into stock(name, qty) values(''pin'', 1) "
                                     "on conflict(name) do nothing returning id, label'); "
                                     "Out(r.OpenOrExecute); Out(Vandrel.DBDatasetGetAsJSON(r)); "
                                     "w = Vandrel.DBSQLiteQueryWith('select name, doubled, label, sum(qty) over (order by id) as running, "
                                     "rank() over (order by qty desc) as place from stock order by id'); w.Open(); "
                                     "Out(Vandrel.DBDatasetGetAsJSON(w)); "
                                     "j = Vandrel.DBSQLiteQueryWith('select json_extract(''{\"a\":{\"b\":[1,\"x\"]}}'', ''$.a.b[1]'') as v, "
                                     "''{\"n\":2}'' ->> ''$.n'' as n, (select json_group_array(name) from (select name from stock order by id)) as names'); j.Open(); "
                                     "Out(Vandrel.DBDatasetGetAsJSON(j)); "
                                     "Out(Vandrel.DBSQLiteExec('insert into stock(name, qty) values(''cog'', ''many'')')); }")
                          .arg(connect));
        ASSERT_EQ(out.size(), 7) << out.join('\n').toStdString();
        EXPECT_EQ(out.mid(0, 6), QStringList({"True", "True", "True", "[{\"id\":3,\"label\":\"pin#1\"}]",
                               "[{\"name\":\"nut\",\"doubled\":14,\"label\":\"nut#7\",\"running\":7,\"place\":1},"
                               "{\"name\":\"bolt\",\"doubled\":10,\"label\":\"bolt#5\",\"running\":12,\"place\":2},"
                               "{\"name\":\"pin\",\"doubled\":2,\"label\":\"pin#1\",\"running\":13,\"place\":3}]",
                               "[{\"v\":\"x\",\"n\":2,\"names\":\"[\\\"nut\\\",\\\"bolt\\\",\\\"pin\\\"]\"}]"}));
        // A STRICT table refuses a value of the wrong kind.
        EXPECT_TRUE(out[6].contains("[SQLite] cannot store TEXT value in INT column stock.qty")) << out[6].toStdString();
    }
}

// Files written by this program before its engine was SQLCipher 4 (SQLCipher 3 settings, pages
// in AES-128-CBC) open with their password, stay in their format when written to (an older
// copy of the program may share them), and refuse a wrong password with the engine's text.
TEST_F(GlobalObjectScripts, FilesOfTheEarlierEngineOpenWithTheirPassword)
{
    const QString sources = qEnvironmentVariable("VD_SOURCE_DIR");
    if (sources.isEmpty())
        GTEST_SKIP() << "VD_SOURCE_DIR is not set (run through ctest)";
    const QString db = Path("earlier.db");
    ASSERT_TRUE(QFile::copy(sources + "/tests/runtime/data/encrypted-aes128-sqlcipher3.db", db));
    ASSERT_TRUE(QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner));
    const QString password = QStringLiteral("Eski şifre 3");
    const QString read = QStringLiteral("q = Vandrel.DBSQLiteQueryWith('select id, body from notes order by id'); q.Open(); "
                                        "Out(Vandrel.DBDatasetGetAsJSON(q)); "
                                        "c = Vandrel.DBSQLiteQueryWith('pragma cipher'); c.Open(); Out(Vandrel.DBDatasetGetAsJSON(c)); "
                                        "p = Vandrel.DBSQLiteQueryWith('pragma page_size'); p.Open(); Out(Vandrel.DBDatasetGetAsJSON(p)); ");
    EXPECT_EQ(Run(QStringLiteral("{ Out(Vandrel.DBSQLiteConnect('%1', '%2')); %3 "
                                 "Vandrel.DBSQLiteExec('insert into notes(body) values(''third'')'); }")
                      .arg(db, password, read)),
              QStringList({"True", "[{\"id\":1,\"body\":\"first\"},{\"id\":2,\"body\":\"ikinci \\u00FC\"}]",
                           "[{\"cipher\":\"aes-128-cbc\"}]", "[{\"cipher_page_size\":\"1024\"}]"}));
    // Written to, it is still the earlier format (1024-byte pages), and still opens.
    EXPECT_EQ(Run(QStringLiteral("{ Vandrel.DBSQLiteConnect('%1', '%2'); %3 }").arg(db, password, read)),
              QStringList({"[{\"id\":1,\"body\":\"first\"},{\"id\":2,\"body\":\"ikinci \\u00FC\"},{\"id\":3,\"body\":\"third\"}]",
                           "[{\"cipher\":\"aes-128-cbc\"}]", "[{\"cipher_page_size\":\"1024\"}]"}));

    // A wrong password, none, or the right one in another letter case: the same refusal as for a
    // file of the current format.
    const QString fresh = Path("fresh.db");
    Run(QStringLiteral("{ Vandrel.DBSQLiteConnect('%1', '%2'); Vandrel.DBSQLiteExec('create table t(a)'); }").arg(fresh, password));
    for (const QString &file : {db, fresh}) {
        for (const QString &wrong : {QStringLiteral("wrong"), QString(), QStringLiteral("ESKI ŞIFRE 3")}) {
            const QStringList out = Run(QStringLiteral("{ Vandrel.DBSQLiteConnect('%1', '%2'); }").arg(file, wrong));
            ASSERT_EQ(out.size(), 1);
            EXPECT_TRUE(out[0].startsWith("error: ")) << out[0].toStdString();
            EXPECT_TRUE(out[0].contains(QStringLiteral("\n[SQLite] %1: file is encrypted or is not a database when").arg(file)))
                << out[0].toStdString();
        }
    }
    // New files get the current format (4096-byte pages) and the same cipher, also where a file
    // of the earlier format was.
    ASSERT_TRUE(QFile::remove(db));
    for (const QString &file : {fresh, db}) {
        EXPECT_EQ(Run(QStringLiteral("{ Vandrel.DBSQLiteConnect('%1', '%2'); Vandrel.DBSQLiteExec('create table if not exists t(a)'); "
                                     "c = Vandrel.DBSQLiteQueryWith('pragma cipher'); c.Open(); Out(Vandrel.DBDatasetGetAsJSON(c)); "
                                     "p = Vandrel.DBSQLiteQueryWith('pragma page_size'); p.Open(); Out(Vandrel.DBDatasetGetAsJSON(p)); }")
                          .arg(file, password)),
                  QStringList({"[{\"cipher\":\"aes-128-cbc\"}]", "[{\"cipher_page_size\":\"4096\"}]"}));
    }
}

// A query's fields are the query's: the script's Free of one is refused, the field reads on and
// the query, freed at the end as a session frees it, frees it cleanly. Freeing one used to leave
// the query a dangling field.
TEST_F(GlobalObjectScripts, AQuerysFieldIsNotTheScriptsToFree)
{
    EXPECT_EQ(Run(QStringLiteral("{ Vandrel.DBSQLiteConnect('%1', ''); Vandrel.DBSQLiteExec('create table t(a)'); "
                                 "Vandrel.DBSQLiteExec('insert into t values(7)'); "
                                 "q = Vandrel.DBSQLiteQueryWith('select a from t'); q.Open(); fd = q.Fields[0]; "
                                 "try fd.Free(); Out('freed'); except Out(LastExceptionMessage); } "
                                 "try q.FieldByName('a').Free(); except Out('refused'); } "
                                 "Out(q.Fields[0].AsString); }")
                      .arg(Path("fields.db"))),
              QStringList({"Free: TLargeintField is not owned by the script", "refused", "7"}));
}

TEST_F(GlobalObjectScripts, SqliteMethodsRaiseTheirTexts)
{
    const struct {
        const char *script, *error;
    } cases[] = {
        {"Vandrel.DBSQLiteQueryWith('select 1');", "DBSQLiteQueryWith: önce DBSQLiteConnect çağrılmalıdır."},
        {"Vandrel.DBSQLiteExec('select 1');", "DBSQLiteExec: önce DBSQLiteConnect çağrılmalıdır."},
        {"Vandrel.DBSQLiteConnect('  ', 'pw');", "DBSQLiteConnect: veritabanı yolu boş olamaz."},
        {"Vandrel.DBSQLiteConnect('%1', ''); Vandrel.DBSQLiteQueryWith('  ');", "DBSQLiteQueryWith: SQL metni boş olamaz."},
        {"Vandrel.DBSQLiteConnect('%1', ''); Vandrel.DBSQLiteExec('');", "DBSQLiteExec: SQL metni boş olamaz."},
        {"Vandrel.DBSQLiteConnect('%1', ''); Vandrel.DBSQLiteExec('insert into nowhere values(1)');", "no such table"},
        {"Vandrel.DBSQLServerQueryWith('select 1');", "SQL Server baglantisi acik degil. Once baglanti acilmali."},
    };
    for (const auto &c : cases) {
        TVdSystemGlobals::ResetProjectState();
        const QStringList out =
            Run(QStringLiteral("{ %1 }").arg(QString::fromUtf8(c.script).replace(QStringLiteral("%1"), Path("e.db"))));
        ASSERT_EQ(out.size(), 1) << c.script;
        EXPECT_TRUE(out[0].startsWith("error: ")) << c.script;
        EXPECT_TRUE(out[0].contains(QString::fromUtf8(c.error))) << out[0].toStdString();
    }
    // Anything that is no data set reads as no rows.
    EXPECT_EQ(Run("{ Out(Vandrel.DBDatasetGetAsJSON(nil)); Out(Vandrel.DBDatasetGetAsJSON(Vandrel.StringListNew)); }"),
              QStringList({"[]", "[]"}));
}

TEST_F(GlobalObjectScripts, QueriesHandedOutBeforeAReconnectStayOnTheirFile)
{
    const QString first = Path("first.db"), second = Path("second.db");
    EXPECT_THAT(Run(QStringLiteral("{ Vandrel.DBSQLiteConnect('%1', ''); Vandrel.DBSQLiteExec('create table t(a)'); "
                                 "Vandrel.DBSQLiteExec('insert into t values(1)'); "
                                 "old = Vandrel.DBSQLiteQueryWith('delete from t'); "
                                 "Vandrel.DBSQLiteConnect('%2', ''); Vandrel.DBSQLiteExec('create table t(a)'); "
                                 "Vandrel.DBSQLiteExec('insert into t values(2)'); "
                                 "Vandrel.DBSQLiteQuery.SQL.Text = 'select a from t'; Vandrel.DBSQLiteQuery.Open(); "
                                 "Out(Vandrel.DBDatasetGetAsJSON(Vandrel.DBSQLiteQuery)); old.Exec(); }")
                      .arg(first, second))
                  .join('\n')
                  .toStdString(),
              testing::AllOf(testing::StartsWith("[{\"a\":2}]\nerror: "),
                             testing::HasSubstr("the connection was reopened on another database")));
    EXPECT_EQ(Run(QStringLiteral("{ Vandrel.DBSQLiteConnect('%1', ''); "
                                 "Out(Vandrel.DBDatasetGetAsJSON(Vandrel.DBSQLiteQueryWith('select count(*) as n from t'))); "
                                 "q = Vandrel.DBSQLiteQueryWith('select count(*) as n from t'); q.Open(); "
                                 "Out(Vandrel.DBDatasetGetAsJSON(q)); }")
                      .arg(first)),
              QStringList({"[]", "[{\"n\":1}]"}));

    // Closing the project frees the connection; a query the session still holds refuses to run.
    Run(QStringLiteral("{ Vandrel.DBSQLiteConnect('%1', ''); }").arg(first));
    TvdSQLiteQuery *held = Global().DBSQLiteQueryWith("select a from t");
    std::unique_ptr<TvdSQLiteQuery> owner(held);
    TVdSystemGlobals::ResetProjectState();
    EXPECT_EQ(Global().DBSQLiteConnection(), nullptr);
    EXPECT_THROW(held->Open(), EDatabaseError);
}

TEST_F(GlobalObjectScripts, SqlServerConnectToAClosedPortAnswersFalseWithTheDriverMessage)
{
    const QStringList out =
        Run(QStringLiteral("{ Out(Vandrel.DBSQLServerConnect('', '127.0.0.1', 'sa', 'secret', 'db', %1)); "
                           "Out(Vandrel.DBLastError); Out(Vandrel.GlobalResult); Out(Vandrel.DBSQLServerConnection.Server); }")
                .arg(ClosedLoopbackPort()));
    ASSERT_EQ(out.size(), 4) << out.join('\n').toStdString();
    EXPECT_EQ(out[0], "False");
    EXPECT_FALSE(out[1].isEmpty());
    EXPECT_EQ(out[2], out[1]);
    EXPECT_EQ(out[3], "tcp:127.0.0.1");
    EXPECT_FALSE(Global().DBSQLServerConnection()->Connected());
}

// A server that takes the connection and never answers: the connect waits out its five-second
// time-out on a worker while the main thread keeps serving timers; a connect asked for from
// such a timer is refused instead of reconfiguring the one in flight, and a project close
// meanwhile leaves the connect to fail cleanly.
TEST_F(GlobalObjectScripts, SqlServerConnectTimesOutWhileTimersKeepTicking)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(listen(fd, 4), 0);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length), 0);
    const int port = ntohs(address.sin_port);

    int ticks = 0;
    bool nestedAnswer = true;
    QString nestedError;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 1) {
            nestedAnswer = Global().DBSQLServerConnect("", "127.0.0.1", "other", "x", "db", port);
            nestedError = Global().DBLastError();
        } else if (ticks == 2) {
            TVdSystemGlobals::ResetProjectState();
        }
    });
    timer.start();
    QElapsedTimer clock;
    clock.start();
    const QStringList out = Run(QStringLiteral("{ Out(Vandrel.DBSQLServerConnect('', '127.0.0.1', 'sa', 'pw', 'db', %1)); "
                                               "Out(Vandrel.DBLastError); }")
                                    .arg(port));
    const qint64 elapsed = clock.elapsed();
    timer.stop();
    close(fd);

    ASSERT_EQ(out.size(), 2) << out.join('\n').toStdString();
    EXPECT_EQ(out[0], "False");
    EXPECT_EQ(out[1], "DBSQLServerConnect: the connection was released while connecting.");
    EXPECT_GE(elapsed, 4000);
    EXPECT_LT(elapsed, 8000);
    EXPECT_GT(ticks, 10);
    EXPECT_FALSE(nestedAnswer);
    EXPECT_TRUE(nestedError.contains("DBSQLServerConnect")) << nestedError.toStdString();
    EXPECT_FALSE(Global().DBSQLServerConnection()->Connected());
}

TEST_F(GlobalObjectScripts, SqlServerServerNamesAndUnsafeValues)
{
    const int port = ClosedLoopbackPort();
    TvdSQLServerConnection &connection = *Global().DBSQLServerConnection();
    const struct {
        const char *server, *kept;
    } names[] = {
        {" 127.0.0.1 ", "tcp:127.0.0.1"}, {"np:pipe", "np:pipe"}, {"LPC:x", "LPC:x"}, {"TCP:127.0.0.1", "TCP:127.0.0.1"},
    };
    for (const auto &n : names) {
        EXPECT_FALSE(Global().DBSQLServerConnect("", n.server, "u", "p", "d", port));
        EXPECT_EQ(connection.Server(), n.kept) << n.server;
    }
    // A server name that smuggles a port, a second host or an option fails before any connect.
    for (const char *bad : {"host:1434", "host,1434", "a;b", "np:pipe"}) {
        EXPECT_FALSE(Global().DBSQLServerConnect("", bad, "u", "p", "d", 1)) << bad;
        EXPECT_FALSE(Global().DBLastError().isEmpty()) << bad;
    }
    // Options are set one by one; application name and workstation only when given.
    EXPECT_EQ(connection.SpecificOptions()->Values("AutoTranslate"), "False");
    EXPECT_EQ(connection.SpecificOptions()->Values("ConnectionTimeout"), "5");
    EXPECT_EQ(connection.SpecificOptions()->Values("IPVersion"), "ivIPv4");
    EXPECT_EQ(connection.SpecificOptions()->Values("Encrypt"), "True");
    EXPECT_EQ(connection.ApplicationName(), "");
    Global().DBSQLServerConnect("", "127.0.0.1", "u", "p", "d", port, "App;Encrypt=no", " ");
    EXPECT_EQ(connection.ApplicationName(), "App;Encrypt=no");
    EXPECT_EQ(connection.WorkstationID(), "");
    EXPECT_TRUE(connection.Encrypt());
}
