#include "foundation/threads/ExitGuard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "foundation/threads/Thread.h"

namespace {

// A static whose destruction shows as the exit code 42. Made on first use,
// after the guard is installed, as the tables threads build lazily are.
struct CStaticInUse {
    ~CStaticInUse() { _exit(42); }
};
void UseLateStatic()
{
    static CStaticInUse used;
}

// Runs until the process ends.
class CForever : public IRunnable {
public:
    int32_t Run(intptr_t) override
    {
        std::unique_lock lock(m_Mutex);
        m_Never.wait(lock, [] { return false; });
        return 0;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Never;
};

// Calls exit(code) on a thread of ours while another keeps running.
class CExiting : public IRunnable {
public:
    int32_t Run(intptr_t code) override
    {
        UseLateStatic();
        std::exit(static_cast<int>(code));
    }
};

void ExitWhileAThreadRuns(int code)
{
    InstallExitGuard();
    static CForever forever;
    static CThread thread(&forever, u"Forever");
    thread.Start();
    UseLateStatic();
    // What the C streams still hold goes out before the process ends.
    static char buffer[256];
    std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
    std::fputs("still buffered", stderr);
    std::exit(code);
}

class ExitGuardTest : public ::testing::Test {
protected:
    // The children start afresh rather than fork a process with threads.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ExitGuardTest, AnExitWhileThreadsOfOursRunEndsAtOnceWithItsCode)
{
    EXPECT_EXIT(ExitWhileAThreadRuns(3), ::testing::ExitedWithCode(3), "still buffered");
}

TEST_F(ExitGuardTest, AnExitCalledOnAThreadOfOursEndsAtOnceToo)
{
    const auto exitOnOurThread = [] {
        InstallExitGuard();
        static CForever forever;
        static CThread running(&forever, u"Forever");
        running.Start();
        static CExiting exiting;
        static CThread exiter(&exiting, u"Exiting", 4);
        exiter.Start();
        exiter.Join();
    };
    EXPECT_EXIT(exitOnOurThread(), ::testing::ExitedWithCode(4), "");
}

// With every thread of ours ended (joined, or ended after it was given up),
// the exit destroys the statics as usual.
TEST_F(ExitGuardTest, AnExitWithNoThreadOfOursRunningGoesOnAsUsual)
{
    const auto exitAfterTheThreadsEnd = [] {
        InstallExitGuard();
        class CQuick : public IRunnable {
        public:
            int32_t Run(intptr_t) override { return 0; }
        } quick;
        CThread joined(&quick, u"Joined");
        joined.Start();
        joined.Join();
        CThread givenUp(&quick, u"GivenUp");
        givenUp.Start();
        givenUp.Detach();
        while (CountOtherRunningThreads() != 0)
            CThread::Sleep(1);
        UseLateStatic();
        std::exit(3);
    };
    EXPECT_EXIT(exitAfterTheThreadsEnd(), ::testing::ExitedWithCode(42), "");
}

}  // namespace
