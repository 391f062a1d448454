#pragma once
// The process's memory as the kernel counts it, for tests that bound what a piece of work
// takes: its resident size ("VmRSS:") and its peak since the last reset ("VmHWM:"), in KB.

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

inline long long StatusKb(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(std::strlen(key)));
    return 0;
}

// The growth of the process's peak memory above its resident memory while work runs, in MB.
inline long long PeakGrowthMb(const std::function<void()> &work)
{
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from now
    const long long before = StatusKb("VmRSS:");
    work();
    return (StatusKb("VmHWM:") - before) / 1024;
}
