// Runtime benchmarks: what a project open pays before its first unit compiles.
//
//   bench_runtime spine [scripters]
//
// Makes fresh scripters with the whole script API registered (every family the program fills)
// and ready to compile, as the runtime's Prepare does, after one warm-up scripter has done the
// once-per-process steps. Prints "time: <ms>" (median per scripter: the scripter made and
// registered) and "prime: <ms>" (median of the validator's table of known members built from
// it) on standard error, and "bytes: <n>" (heap one registered scripter holds) on standard
// output.

#include "Vd.ScriptRegistry.h"
#include "Vd.ScriptValidator.h"
#include "Vd.Scripter.h"

#include "FMX.Forms.h"
#include "FMX.ScripterInit.h"

#include <QApplication>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {

double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

std::size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int Spine(int scripters)
{
    { // the once-per-process steps
        TVdScripter warmUp;
        TVdScriptRegistry::RegisterTo(&warmUp);
    }
    std::vector<double> times;
    std::vector<double> primes;
    std::size_t bytes = 0;
    for (int i = 0; i < scripters; ++i) {
        const std::size_t before = HeapInUse();
        const double start = CpuMs();
        auto scripter = std::make_unique<TVdScripter>();
        TVdScriptRegistry::RegisterTo(scripter.get());
        const double registered = CpuMs();
        TVdScriptValidator::BuildKnownIdentifiers(scripter.get());
        primes.push_back(CpuMs() - registered);
        times.push_back(registered - start);
        bytes = HeapInUse() - before;
    }
    std::printf("bytes: %zu\n", bytes);
    std::fprintf(stderr, "time: %.3f\nprime: %.3f\n", Median(times), Median(primes));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || std::strcmp(argv[1], "spine") != 0) {
        std::fprintf(stderr, "usage: bench_runtime spine [scripters]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterFmxClasses();
    InitializeScripterEngine();
    // The program's start-up: the component families fill the registry's slots here.
    TVdScriptRegistry::InitializeProcess();
    return Spine(argc >= 3 ? std::max(1, std::atoi(argv[2])) : 21);
}
