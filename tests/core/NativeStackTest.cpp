// The native stack's bounds, which the machine's "Stack overflow" check relies on: the main
// thread's bounds worked out from the start-up layout must be glibc's, and deep script nesting
// on a thread with a small stack must end in the script error, not in a crash.

#include "TestAssembler.h"

#include "diConvert.h"
#include "diNativeStack.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>

#include <cstring>
#include <functional>

namespace {

bool Contains(const TNativeStackBounds &bounds, const void *address)
{
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    return bounds.Low <= a && a < bounds.High;
}

// Runs work on a new thread with the given stack size and waits for it.
void OnThreadWithStack(std::size_t stackSize, const std::function<void()> &work)
{
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, stackSize), 0);
    pthread_t thread;
    auto *job = new std::function<void()>(work);
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void *arg) -> void * {
                      auto *run = static_cast<std::function<void()> *>(arg);
                      (*run)();
                      delete run;
                      return nullptr;
                  },
                  job),
              0);
    pthread_attr_destroy(&attr);
    pthread_join(thread, nullptr);
}

TEST(NativeStackTest, MainThreadBoundsFromTheLayoutAreGlibcs)
{
    char probe = 0;
    const TNativeStackBounds current = CurrentThreadStackBounds();
    ASSERT_TRUE(current.Known());
    EXPECT_TRUE(Contains(current, &probe));

    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &limit), 0);
    if (limit.rlim_cur == RLIM_INFINITY)
        GTEST_SKIP() << "unlimited stack: the bounds come from glibc alone";
    const TNativeStackBounds fromLayout = MainThreadStackBoundsFromLayout();
    const TNativeStackBounds fromPthread = ThreadStackBoundsFromPthread();
    ASSERT_TRUE(fromLayout.Known());
    EXPECT_EQ(fromLayout.High, fromPthread.High);
    EXPECT_EQ(fromLayout.Low, fromPthread.Low);
}

TEST(NativeStackTest, OtherThreadsTakeTheirOwnStack)
{
    OnThreadWithStack(512 * 1024, [] {
        char probe = 0;
        EXPECT_FALSE(MainThreadStackBoundsFromLayout().Known());
        const TNativeStackBounds bounds = CurrentThreadStackBounds();
        EXPECT_TRUE(Contains(bounds, &probe));
        EXPECT_GE(bounds.High - bounds.Low, 512u * 1024u);
    });
}

// A native routine that calls back into script nests a whole run on the native stack; this one
// also takes a large frame of its own, so that the machine's limit on nested runs comes too late
// and only the native stack check stands between the recursion and a crash.
void ExpectNestedRunsEndInStackOverflow()
{
    TTestUnit unit(QStringLiteral(R"(
      main:
        Prepare 0
        PushInteger v=5
        Ret
      again:
        Prepare 0 s='Again'
        PushConst b=4
        CallProc b=0 i=-1 proc=again
        Ret
    )"));
    int depth = 0;
    unit.DefineProc(QStringLiteral("again"), [&depth](TdiVirtualMachine *m) {
        volatile char frame[128 * 1024];
        std::memset(const_cast<char *>(frame), depth, sizeof frame);
        ++depth;
        m->ExecuteSubroutine(QStringLiteral("Again"));
    });
    TTestMachine machine(unit);
    try {
        machine.ExecuteSubroutine(QStringLiteral("Again"));
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("Stack overflow"))) << e.Message.toStdString();
    }
    EXPECT_LT(depth, TdiVirtualMachine::kMaxRunNesting);
    EXPECT_EQ(VariantToInteger(machine.Execute()), 5);
}

TEST(NativeStackTest, NestedRunsStopBeforeTheMainThreadsStackEnds)
{
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &limit), 0);
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > 16 * 1024 * 1024)
        GTEST_SKIP() << "the stack holds every nested run the machine allows";
    ExpectNestedRunsEndInStackOverflow();
}

TEST(NativeStackTest, NestedRunsStopBeforeASecondThreadsStackEnds)
{
    OnThreadWithStack(2 * 1024 * 1024, [] { ExpectNestedRunsEndInStackOverflow(); });
}

} // namespace
