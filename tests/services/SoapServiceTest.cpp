// The SOAP client against a loopback service: the envelope it sends (an empty parameter travels
// as "[]"), the result, a fault raised by the direct call, and the threaded call's log and
// routines.

#include "TestAuthority.h"
#include "Vd.NetworkComponents.h"
#include "Vd.VandrelRttiBridge.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <thread>

namespace {

// The &amp; in the result is one escaped character, so a client that decodes the XML returns
// {"ok":1} & more, which is the text the tests expect.
const char *kResult = R"(<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body><DoOperationResponse xmlns="urn:test:"><DoOperationResult>{"ok":1} &amp; more</DoOperationResult></DoOperationResponse></soap:Body></soap:Envelope>)";
const char *kFault = R"(<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body><soap:Fault><faultcode>soap:Server</faultcode><faultstring>Operation refused</faultstring></soap:Fault></soap:Body></soap:Envelope>)";

// Runs the service on its own thread and points the program-wide service address at it for as long
// as the object lives, so a test declares it before making a call.
class TSoapService {
public:
    explicit TSoapService(bool tls = false) : m_server(TTestAuthority::NewServer(tls))
    {
        m_server->Post("/Marvexs/Nutrel/NutrelTR.asmx", [this](const httplib::Request &req, httplib::Response &res) {
            // The server runs handlers on its own worker threads, so the lock keeps simultaneous
            // requests from pushing at the same time and keeps Bodies[i] and Actions[i] about the
            // same request.
            std::lock_guard lock(m_lock);
            Bodies.push_back(req.body);
            Actions.push_back(req.get_header_value("SOAPAction"));
            res.status = Fault ? 500 : 200;
            res.set_content(Fault ? kFault : kResult, "text/xml; charset=utf-8");
        });
        // The system picks a free port, and binding before the thread starts means the number is
        // known in time for the address below.
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        // Without this wait a very short test could reach stop() in the destructor before
        // listening has begun.
        while (!m_server->is_running())
            std::this_thread::yield();
        // Must come before SetService, which overwrites the values the destructor puts back.
        m_saved = {TvdMarvexServices::ServiceAddress(), TvdMarvexServices::ServiceNamespace()};
        TvdMarvexServices::SetService(QStringLiteral("%1://127.0.0.1:%2/Marvexs/Nutrel/NutrelTR.asmx").arg(tls ? "https" : "http").arg(m_port),
                                      "urn:test:");
    }
    ~TSoapService()
    {
        TvdMarvexServices::SetService(m_saved.first, m_saved.second);
        // The trust setting is shared by the whole program, so what the TLS test sets must not
        // reach later tests.
        THTTPTrust::SetTrustedCertificates({});
        // stop() makes listen_after_bind return, which lets join() finish; destroying a thread
        // still joinable would end the program.
        m_server->stop();
        m_thread.join();
    }
    std::vector<std::string> Bodies, Actions;
    // Looked at for each request, so setting it changes the reply from the next call on.
    bool Fault = false;

private:
    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_lock;
    std::pair<QString, QString> m_saved;
};

} // namespace

TEST(SoapService, TheDirectCallSendsTheBracketedParameterAndRaisesFaults)
{
    TSoapService service;
    TvdMarvexServices marvex;
    EXPECT_EQ(marvex.DoOperation(""), R"({"ok":1} & more)");
    EXPECT_EQ(marvex.ReturnServiceStr(), R"({"ok":1} & more)");
    ASSERT_EQ(service.Bodies.size(), 1u);
    EXPECT_NE(service.Bodies[0].find(R"(<DoOperation xmlns="urn:test:"><Param>[]</Param></DoOperation>)"), std::string::npos)
        << service.Bodies[0];
    // The action is the namespace followed directly by the operation name, and the double quotes
    // are part of the header value.
    EXPECT_EQ(service.Actions[0], R"("urn:test:DoOperation")");
    marvex.DoOperation(R"({"a":"<b>"})");
    // Brackets go around the parameter and its quotes and angle brackets are escaped, so the JSON
    // cannot break the XML.
    EXPECT_NE(service.Bodies[1].find(R"(<Param>[{&quot;a&quot;:&quot;&lt;b&gt;&quot;}]</Param>)"), std::string::npos) << service.Bodies[1];
    EXPECT_EQ(marvex.ReturnStringList()->Count(), 0) << "the direct call keeps no log";

    service.Fault = true;
    try {
        marvex.DoOperation("x");
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message, "Operation refused");
    }
}

TEST(SoapService, TheThreadedCallLogsAndCallsOnlyTheMatchingRoutine)
{
    TSoapService service;
    QStringList called;
    TVandrelRttiBridge::CallRoutineHook = [&](const QString &name) { called << name; };
    TvdMarvexServices marvex;
    // Here n is the total since the test began, not the number of new calls. Processing events
    // lets work queued to this thread run, and the five-second limit turns a missing call into a
    // failed check instead of a hang.
    const auto waitForCalls = [&](int n) {
        QElapsedTimer clock;
        clock.start();
        while (called.size() < n && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };

    marvex.DoOperationThread("p", "Done", "Failed");
    EXPECT_TRUE(called.isEmpty()) << "returns at once";
    waitForCalls(1);
    EXPECT_EQ(called, QStringList{"Done"});
    ASSERT_EQ(marvex.ReturnStringList()->Count(), 1);
    const QRegularExpression line(R"(^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d:)");
    EXPECT_TRUE(line.match(marvex.ReturnStringList()->Get(0)).hasMatch()) << qPrintable(marvex.ReturnStringList()->Get(0));
    EXPECT_TRUE(marvex.ReturnStringList()->Get(0).endsWith(R"(:{"ok":1} & more)"));

    service.Fault = true;
    marvex.DoOperationThread("p", "Done", "Failed");
    waitForCalls(2);
    EXPECT_EQ(called, QStringList({"Done", "Failed"}));
    // One line from the successful call plus two from the failed one.
    ASSERT_EQ(marvex.ReturnStringList()->Count(), 3);
    EXPECT_TRUE(marvex.ReturnStringList()->Get(1).startsWith("ERROR Response:"));
    EXPECT_TRUE(marvex.ReturnStringList()->Get(1).endsWith(R"(:{"ok":1} & more)")) << "the previous result";
    EXPECT_TRUE(marvex.ReturnStringList()->Get(2).endsWith(":Operation refused"));
    TVandrelRttiBridge::CallRoutineHook = nullptr;
}

TEST(SoapService, OverTlsOnlyATrustedServiceIsCalled)
{
    TSoapService service(true);
    TvdMarvexServices marvex;
    // Unknown authority: the call raises and nothing reaches the service.
    EXPECT_THROW(marvex.DoOperation("x"), Exception);
    // The refusal comes during the TLS handshake, before any HTTP request is sent.
    EXPECT_TRUE(service.Bodies.empty());

    // Trusting the authority is enough, since it signed the server's certificate for 127.0.0.1.
    THTTPTrust::SetTrustedCertificates(TTestAuthority::Get().Made.Authority.CertificatePem);
    EXPECT_EQ(marvex.DoOperation("x"), R"({"ok":1} & more)");
    ASSERT_EQ(service.Bodies.size(), 1u);
    EXPECT_NE(service.Bodies[0].find("<Param>[x]</Param>"), std::string::npos) << service.Bodies[0];
}
