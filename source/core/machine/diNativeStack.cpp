// Native stack bounds. pthread_getattr_np answers for the main thread by reading
// /proc/self/maps to find the end of the stack mapping, which takes a console run of an empty
// unit 0.4-2 ms. The same answer is at hand without it: the kernel puts the name the program
// was started with (AT_EXECFN) at the very top of the main thread's stack, so the page above
// that string's end is the end of the mapping, and the stack may grow down from there by the
// soft RLIMIT_STACK. That is also how glibc sizes the main stack, so the two agree (the tests
// compare them); when the limit is unlimited glibc measures the gap to the mapping below, which
// only the maps file tells, and so do we by asking it.

#include "diNativeStack.h"

#include <cstring>
#include <pthread.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <unistd.h>

extern "C" void *__libc_stack_end; // glibc: the stack pointer at the program's start

namespace {

// Limits beyond this are treated as "ask glibc": the kernel keeps the memory map clear of only
// so much below the stack.
constexpr std::uint64_t kLargestTrustedLimit = std::uint64_t(1) << 30;

std::uintptr_t PageSize()
{
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? std::uintptr_t(size) : std::uintptr_t(4096);
}

bool OnMainThread()
{
    return ::gettid() == ::getpid();
}

} // namespace

TNativeStackBounds MainThreadStackBoundsFromLayout()
{
    if (!OnMainThread() || !__libc_stack_end)
        return {};
    const auto *execfn = reinterpret_cast<const char *>(::getauxval(AT_EXECFN));
    rlimit limit{};
    if (!execfn || ::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        std::uint64_t(limit.rlim_cur) > kLargestTrustedLimit)
        return {};
    const std::uintptr_t page = PageSize();
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(__libc_stack_end);
    const std::uintptr_t nameEnd = reinterpret_cast<std::uintptr_t>(execfn) + std::strlen(execfn) + 1;
    const std::uintptr_t mappingEnd = (nameEnd + page - 1) & ~(page - 1);
    const std::uintptr_t limitSize = std::uintptr_t(limit.rlim_cur) & ~(page - 1);
    // The name lies above the start-up stack pointer, the arguments and environment between
    // them take at most a quarter of the limit; anything else is a layout this code does not
    // know, and glibc answers instead.
    if (mappingEnd <= start || mappingEnd - start > limitSize / 4 + 16 * page || mappingEnd < limitSize)
        return {};
    // Usable from the page of the start-up stack pointer down to the limit below the mapping's
    // end (the arguments and environment above it count against the limit too).
    const std::uintptr_t high = (start & ~(page - 1)) + page;
    return {mappingEnd - limitSize, high};
}

TNativeStackBounds ThreadStackBoundsFromPthread()
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return {};
    void *low = nullptr;
    std::size_t size = 0;
    const bool ok = pthread_attr_getstack(&attr, &low, &size) == 0;
    pthread_attr_destroy(&attr);
    if (!ok)
        return {};
    const auto base = reinterpret_cast<std::uintptr_t>(low);
    return {base, base + size};
}

TNativeStackBounds CurrentThreadStackBounds()
{
    const TNativeStackBounds fromLayout = MainThreadStackBoundsFromLayout();
    return fromLayout.Known() ? fromLayout : ThreadStackBoundsFromPthread();
}
