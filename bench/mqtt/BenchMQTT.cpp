// 10,000 QoS 0 messages of 100 bytes published and received back through a local mosquitto
// broker: by TvdMQTTClient (messages reach OnMessage on the main thread) beside libmosquitto
// alone (its own loop thread, a counter in the message callback).
// Run: build/bench/mqtt/bench_mqtt (pair: BM_MQTT10k_Client / BM_MQTT10k_Libmosquitto).
// The client row also reports the longest single hold of the main thread (one Publish call, or
// one pass of the event loop delivering messages) as main_max_ms.

#include "MQTTBroker.h"
#include "System.SysUtils.h"
#include "Vd.MQTTClient.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <mosquitto.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

constexpr int kMessages = 10000;
const QByteArray kPayload(100, 'x');

// The broker starts at the first call and both rows share it. The static pointer is not reset when
// main deletes the broker, so nothing may call this afterwards.
MQTTBroker *Broker()
{
    static MQTTBroker *broker = [] {
        auto *b = new MQTTBroker;
        if (!b->Start())
            qFatal("bench_mqtt: mosquitto did not start");
        return b;
    }();
    return broker;
}

// A plain int is enough because OnMessage arrives on the main thread, which also reads the count.
struct Counter {
    int Received = 0;
    void On(TObject *, const QString &, const QString &, const QString &) { ++Received; }
};

void BM_MQTT10k_Client(benchmark::State &state)
{
    TvdMQTTClient client;
    client.BrokerHost = QStringLiteral("127.0.0.1");
    client.Port = static_cast<quint16>(Broker()->Port());
    Counter counter;
    client.OnMessage = TVDOnMessage::Bind<&Counter::On>(&counter);
    client.Connect();
    if (!PumpUntil([&] { return client.GetConnected(); }))
        state.SkipWithError("no connection");
    client.Subscribe(QStringLiteral("bench/#"), 0);
    // The condition is never true, so this waits out its limit and gives the subscription time to
    // take effect. A message that is not retained and is published before that would not be
    // delivered.
    PumpUntil([] { return false; }, 200);
    const QString payload = QString::fromLatin1(kPayload);
    qint64 longestNs = 0;
    QElapsedTimer hold;
    for (auto _ : state) {
        // Reset before publishing, since messages can already arrive while the loop below turns
        // the event loop.
        counter.Received = 0;
        for (int i = 0; i < kMessages; ++i) {
            hold.start();
            try {
                client.Publish(QStringLiteral("bench/a"), payload, 0, false);
            } catch (const Exception &) { // 1,000 wait to be sent: the worker sends on meanwhile
                longestNs = std::max(longestNs, hold.nsecsElapsed());
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                // Undoes the loop's ++i so that the refused message is tried again; the loop ends
                // only after 10,000 accepted calls.
                --i;
                continue;
            }
            longestNs = std::max(longestNs, hold.nsecsElapsed());
        }
        QElapsedTimer clock;
        clock.start();
        // QoS 0 does not resend, so a lost message would never arrive; the 20 second limit turns
        // that into an error instead of an endless wait.
        while (counter.Received < kMessages && clock.elapsed() < 20000) {
            hold.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            longestNs = std::max(longestNs, hold.nsecsElapsed());
        }
        if (counter.Received < kMessages)
            state.SkipWithError("messages lost");
    }
    // The longest hold over all iterations, not a mean, from nanoseconds to milliseconds:
    // 2,500,000 becomes 2.5.
    state.counters["main_max_ms"] = double(longestNs) / 1e6;
    client.Disconnect();
}

void BM_MQTT10k_Libmosquitto(benchmark::State &state)
{
    mosquitto_lib_init();
    std::atomic<int> received{0};
    // With a null id the library makes one up, which requires the clean session flag to be true.
    // The counter's address is handed back to callbacks as their data argument.
    mosquitto *m = mosquitto_new(nullptr, true, &received);
    mosquitto_int_option(m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    // Runs on the library's loop thread, hence the atomic. Relaxed order is enough, as no other
    // data is passed along with the count.
    mosquitto_message_v5_callback_set(m, [](mosquitto *, void *data, const mosquitto_message *, const mosquitto_property *) {
        static_cast<std::atomic<int> *>(data)->fetch_add(1, std::memory_order_relaxed);
    });
    if (mosquitto_connect(m, "127.0.0.1", Broker()->Port(), 60) != MOSQ_ERR_SUCCESS)
        state.SkipWithError("no connection");
    mosquitto_loop_start(m);
    mosquitto_subscribe(m, nullptr, "bench/#", 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (auto _ : state) {
        received = 0;
        for (int i = 0; i < kMessages; ++i)
            mosquitto_publish(m, nullptr, "bench/a", static_cast<int>(kPayload.size()), kPayload.constData(), 0, false);
        QElapsedTimer clock;
        clock.start();
        // The count is polled every 200 microseconds, so the measured end can lag the last message
        // by about one sleep.
        while (received.load() < kMessages && clock.elapsed() < 20000)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (received.load() < kMessages)
            state.SkipWithError("messages lost");
    }
    // Disconnecting first lets the loop thread end by itself; stopping without force then waits
    // for it. Only after that may the client and the counter go away.
    mosquitto_disconnect(m);
    mosquitto_loop_stop(m, false);
    mosquitto_destroy(m);
}

BENCHMARK(BM_MQTT10k_Client)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MQTT10k_Libmosquitto)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Deleted after the last row, as both rows use the same broker.
    delete Broker();
    benchmark::Shutdown();
    return 0;
}
