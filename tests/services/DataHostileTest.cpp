// Databases against hostile peers and endless work, driven by Pascal scripts: a SQL Server
// listener that answers the pre-login without encryption never sees the login when Encrypt is
// set, and an endless SQLite view stops at the query time-out with the connection still usable.

#include "LegacyScriptHost.h"

#include "FireDAC.Comp.Client.h"
#include "LoopbackPort.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include <poll.h>

namespace {

// A TDS listener that takes one connection, answers its pre-login with "encryption not
// supported" and keeps every byte the client sends afterwards (until the client closes or goes
// quiet for two seconds).
class TDowngradingListener {
public:
    TDowngradingListener()
    {
        m_listener = ListenOnLoopback(1, m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~TDowngradingListener()
    {
        shutdown(m_listener, SHUT_RDWR);
        close(m_listener);
        m_thread.join();
    }
    int Port() const { return m_port; }
    // Everything the client sent after the pre-login (read once the connect has ended).
    QByteArray AfterPreLogin() const { return m_after; }
    bool SawPreLogin() const { return m_sawPreLogin; }

private:
    void Serve()
    {
        const int client = accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        char buffer[8192];
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        m_sawPreLogin = n >= 8 && quint8(buffer[0]) == 0x12;
        // Pre-login answer: VERSION (6 bytes) and ENCRYPTION = 2 (not supported).
        const unsigned char reply[] = {0x04, 0x01, 0x00, 26,   0x00, 0x00, 0x01, 0x00, // header
                                       0x00, 0x00, 11,   0x00, 6,                      // VERSION
                                       0x01, 0x00, 17,   0x00, 1,                      // ENCRYPTION
                                       0xFF,                                           // end
                                       0x0F, 0x00, 0x07, 0xD0, 0x00, 0x00,             // 15.0.2000
                                       0x02};
        send(client, reply, sizeof reply, MSG_NOSIGNAL);
        for (;;) {
            pollfd p{client, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0)
                break;
            const ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            m_after.append(buffer, int(got));
        }
        close(client);
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_sawPreLogin{false};
    QByteArray m_after;
    std::thread m_thread;
};

// A password as a TDS login carries it: UTF-16LE, each byte's halves swapped, then XOR 0xA5.
QByteArray LoginPasswordBytes(const QString &password)
{
    QByteArray bytes(reinterpret_cast<const char *>(password.utf16()), password.size() * 2);
    for (char &b : bytes) {
        const auto u = quint8(b);
        b = char(quint8((u << 4) | (u >> 4)) ^ 0xA5);
    }
    return bytes;
}

TEST_F(LegacyScriptHost, EncryptedSqlServerLoginIsNeverSentToAServerWithoutEncryption)
{
    const QString password = QStringLiteral("S3cret-pw");
    const struct {
        bool encrypt;
        bool loginSeen; // whether the listener may see the login
    } cases[] = {{true, false}, {false, true}};
    for (const auto &c : cases) {
        TDowngradingListener listener;
        const QStringList out = Run(QStringLiteral("var s;\n"
                                                   "begin\n"
                                                   "  s := TvdSQLServerConnection.Create(nil);\n"
                                                   "  s.Server := '127.0.0.1'; s.Port := %1;\n"
                                                   "  s.Username := 'sa'; s.Password := '%2';\n"
                                                   "  s.ConnectionTimeout := 2;\n"
                                                   "  s.Encrypt := %3;\n"
                                                   "  try s.Connect; Emit('connected'); except Emit(LastExceptionMessage); end;\n"
                                                   "  Emit(s.Connected);\n"
                                                   "end.")
                                        .arg(listener.Port())
                                        .arg(password, c.encrypt ? QStringLiteral("True") : QStringLiteral("False")));
        ASSERT_EQ(out.size(), 2) << out.join('\n').toStdString();
        EXPECT_EQ(out[1], QStringLiteral("False"));
        EXPECT_FALSE(out[0].contains(password));
        EXPECT_TRUE(listener.SawPreLogin()) << c.encrypt;
        const QByteArray after = listener.AfterPreLogin();
        // The listener sees the login only when encryption was not required: that the password
        // shows up then proves it would be seen.
        EXPECT_EQ(after.contains(LoginPasswordBytes(password)), c.loginSeen) << c.encrypt;
        if (c.encrypt) {
            EXPECT_TRUE(after.isEmpty()) << after.toHex().constData();
            EXPECT_TRUE(out[0].contains(QStringLiteral("encryption is required"))) << out[0].toStdString();
        }
    }
}

TEST_F(LegacyScriptHost, EndlessSqliteViewStopsAtTheQueryTimeout)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("endless.db"));
    QElapsedTimer timer;
    timer.start();
    const QStringList out = Run(
        QStringLiteral("var q;\n"
                       "begin\n"
                       "  Vandrel.DBSQLiteConnect('%1', '');\n"
                       "  Vandrel.DBSQLiteExec('create view endless as with recursive c(x) as "
                       "(select 1 union all select x + 1 from c) select x from c');\n"
                       "  Emit(Vandrel.DBSQLiteConnection.QueryTimeout);\n"
                       "  Vandrel.DBSQLiteConnection.QueryTimeout := 1;\n"
                       "  q := Vandrel.DBSQLiteQueryWith('select count(*) as n from endless');\n"
                       "  try q.OpenOrExecute; Emit('ended'); except Emit(LastExceptionMessage); end;\n"
                       "  try Vandrel.DBSQLiteExec('select count(*) from endless'); except Emit(LastExceptionMessage); end;\n"
                       "  q := Vandrel.DBSQLiteQueryWith('select count(*) as n from (select x from endless limit 5)');\n"
                       "  q.OpenOrExecute; Emit(q.FieldInteger('n'));\n"
                       "end.")
            .arg(file));
    const qint64 elapsed = timer.elapsed();
    const QString stopped = QStringLiteral("[SQLite] the query was stopped: it ran longer than 1 s (QueryTimeout)");
    ASSERT_EQ(out.size(), 4) << out.join('\n').toStdString();
    EXPECT_EQ(out[0], QStringLiteral("0")); // no bound unless the script sets one
    EXPECT_TRUE(out[1].contains(stopped)) << out[1].toStdString();
    EXPECT_TRUE(out[2].contains(stopped)) << out[2].toStdString();
    EXPECT_EQ(out[3], QStringLiteral("5"));
    EXPECT_LT(elapsed, 8000);
}

// Another thread (the project closing) interrupts a statement that has no time-out.
TEST(SqliteInterrupt, AStatementWithoutTimeoutIsStoppedByAnInterrupt)
{
    QTemporaryDir dir;
    TFDConnection connection;
    connection.Params()->Add(QStringLiteral("Database=") + dir.filePath(QStringLiteral("i.db")));
    connection.Params()->Add(QStringLiteral("CreateDatabase=True"));
    connection.Open();
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        connection.Interrupt();
    });
    QString message;
    try {
        connection.ExecSQL(QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c) "
                                          "select count(*) from c"));
    } catch (const EDatabaseError &e) {
        message = e.Message;
    }
    closer.join();
    EXPECT_EQ(message, QStringLiteral("[SQLite] the query was interrupted"));
    EXPECT_EQ(connection.ExecSQL(QStringLiteral("create table t(a)")), 0); // still usable
}

} // namespace
