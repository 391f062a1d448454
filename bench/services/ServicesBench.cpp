// The REST client's cost over the HTTP library beneath it, on a kept-alive loopback connection:
// 1,000 sequential GETs through TVDRest.Execute beside the same requests through libcurl alone;
// and 100 ExecuteAsync requests at once, reporting the longest time the main thread was held
// (starting them, or handling one completion).
//
//   bench_rest [--benchmark_filter=...]

#include "uRest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <thread>

namespace {

constexpr int kRequests = 1000;

class TServer {
public:
    TServer()
    {
        m_server.Get("/item", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(R"({"id":1,"name":"item"})", "application/json");
        });
        m_server.set_keep_alive_max_count(100000);
        // Replies go out at once: otherwise each one waits for the client's delayed ACK (about
        // 40 ms on loopback) and the wall time measures that wait, not the clients.
        m_server.set_tcp_nodelay(true);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~TServer()
    {
        m_server.stop();
        m_thread.join();
    }
    QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

TServer &Server()
{
    static TServer server;
    return server;
}

size_t Collect(char *data, size_t size, size_t count, void *out)
{
    static_cast<std::string *>(out)->append(data, size * count);
    return size * count;
}

void BM_CurlAloneGets(benchmark::State &state)
{
    const std::string url = (Server().Base() + "/item").toStdString();
    CURL *easy = curl_easy_init();
    std::string body;
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            body.clear();
            curl_easy_reset(easy);
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
            if (curl_easy_perform(easy) != CURLE_OK)
                state.SkipWithError("request failed");
        }
        benchmark::DoNotOptimize(body);
    }
    curl_easy_cleanup(easy);
}
BENCHMARK(BM_CurlAloneGets)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RestExecuteGets(benchmark::State &state)
{
    TVDRest rest;
    rest.SetBaseURL(Server().Base());
    rest.SetResource("item");
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i)
            rest.Execute();
        benchmark::DoNotOptimize(rest.GetResponse());
    }
}
BENCHMARK(BM_RestExecuteGets)->Unit(benchmark::kMillisecond)->UseRealTime();

struct TCounter {
    void Done(TObject *) { ++Count; }
    int Count = 0;
};

void BM_RestExecuteAsync100(benchmark::State &state)
{
    std::vector<std::unique_ptr<TVDRest>> clients;
    TCounter done;
    for (int i = 0; i < 100; ++i) {
        auto rest = std::make_unique<TVDRest>();
        rest->SetBaseURL(Server().Base());
        rest->SetResource("item");
        rest->SetOnCompleted(TNotifyEvent::Bind<&TCounter::Done>(&done));
        clients.push_back(std::move(rest));
    }
    qint64 longestNs = 0;
    for (auto _ : state) {
        done.Count = 0;
        QElapsedTimer step;
        for (auto &rest : clients) {
            step.start();
            rest->ExecuteAsync();
            longestNs = std::max(longestNs, step.nsecsElapsed());
        }
        while (done.Count < int(clients.size())) {
            step.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            longestNs = std::max(longestNs, step.nsecsElapsed());
        }
    }
    state.counters["longest_main_thread_ms"] = double(longestNs) / 1e6;
}
BENCHMARK(BM_RestExecuteAsync100)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
