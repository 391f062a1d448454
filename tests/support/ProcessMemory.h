#pragma once
// The process's memory as the kernel counts it, for tests that bound what a piece of work
// takes: its resident size ("VmRSS:") and its peak since the last reset ("VmHWM:"), in KB.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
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

// KB of the mappings advised for huge pages ("hg" among the VmFlags of /proc/self/smaps) that
// overlap [from, from + bytes); the whole process's when from is null. Memory left so advised
// once released is backed again by the kernel's background collapse while nothing uses it.
inline long long HugeAdvisedKb(const void *from, std::size_t bytes)
{
    std::ifstream smaps("/proc/self/smaps");
    const auto lo = reinterpret_cast<std::uintptr_t>(from);
    const std::uintptr_t hi = lo + bytes;
    long long total = 0;
    long long size = 0;
    bool overlaps = false;
    std::string line;
    while (std::getline(smaps, line)) {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (line.rfind("Size:", 0) == 0) {
            size = std::stoll(line.substr(5));
        } else if (line.rfind("VmFlags:", 0) == 0) {
            if (overlaps && line.find(" hg") != std::string::npos)
                total += size;
        } else if (range >> std::hex >> start >> dash >> end && dash == '-') {
            overlaps = !from || (start < hi && lo < end);
        }
    }
    return total;
}
