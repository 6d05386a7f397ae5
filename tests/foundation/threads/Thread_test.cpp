#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "WaitUntil.h"
#include "foundation/FunctionRunnable.h"
#include "foundation/errors/ThreadException.h"
#include "foundation/threads/Conditional.h"
#include "foundation/threads/LoaderLock.h"
#include "foundation/threads/SignalStack.h"
#include "foundation/threads/Thread.h"

namespace {

constexpr int32_t kGenerous = 10000;  // a bound that only a broken thread reaches

TEST(Thread, RunsTheRunnableWithItsArgumentUnderItsName)
{
    std::atomic<intptr_t> seen{0};
    std::atomic<bool> wasRunning{false};
    std::string systemName;
    uint32_t idInside = 0;
    CThread* self = nullptr;
    CFunctionRunnable body([&](intptr_t argument) {
        seen = argument;
        wasRunning = self->IsRunning();
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        systemName = name;
        idInside = static_cast<uint32_t>(gettid());
        return 5;
    });
    CThread thread(&body, u"CCanonicalLoadThread", 0x7FFF1234);
    self = &thread;
    EXPECT_EQ(thread.GetHandle(), CThread::kNoHandle);
    EXPECT_EQ(thread.GetThreadId(), 0u);
    thread.Join();  // never started: returns at once

    const uint32_t id = thread.Start();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(thread.GetThreadId(), id);
    EXPECT_NE(thread.GetHandle(), CThread::kNoHandle);
    thread.Join();
    thread.Join();  // already ended: returns at once

    EXPECT_EQ(seen, 0x7FFF1234);
    EXPECT_TRUE(wasRunning);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(idInside, id);
    EXPECT_EQ(systemName, "CCanonicalLoadT");
    EXPECT_EQ(thread.GetName().ToU16String(), u"CCanonicalLoadThread");
    EXPECT_EQ(thread.GetExitCode(), 0u);
}

TEST(Thread, StandardExceptionGivesExitFailureAndSkipsAutoDelete)
{
    CFunctionRunnable body([](intptr_t) -> int32_t { throw std::runtime_error("lost"); });
    auto* thread = new CThread(&body, u"CAsyncCaller");
    thread->SetAutoDelete(true);
    thread->Start();
    thread->Join();  // not deleted, so still ours to join
    EXPECT_EQ(thread->GetExitCode(), CThread::kExitFailure);
    delete thread;
}

class CSelfDeletingThread : public CThread {
public:
    explicit CSelfDeletingThread(CConditional& deleted) : CThread(nullptr, u"CImageBufferLoader"), m_Deleted(deleted) {}
    ~CSelfDeletingThread() override { m_Deleted.Signal(); }
    int32_t Run(int32_t) override { return 0; }

private:
    CConditional& m_Deleted;
};

TEST(Thread, AutoDeleteDestroysTheObjectWhenRunReturns)
{
    CConditional deleted;
    auto* thread = new CSelfDeletingThread(deleted);
    thread->SetAutoDelete(true);
    EXPECT_TRUE(thread->IsAutoDelete());
    thread->Start();
    EXPECT_TRUE(deleted.Wait(kGenerous));
}

TEST(Thread, CooperativeStopEndsAPollingRunnable)
{
    CThread* self = nullptr;
    CConditional started;
    CFunctionRunnable body([&](intptr_t) {
        started.Signal();
        CConditional tick;
        while (!self->IsStopRequested())
            tick.Wait(1);
        return 0;
    });
    CThread thread(&body, u"CController");
    self = &thread;
    thread.Start();
    ASSERT_TRUE(started.Wait(kGenerous));
    EXPECT_FALSE(thread.IsStopRequested());
    EXPECT_TRUE(thread.Stop(kGenerous));
    EXPECT_EQ(thread.GetExitCode(), 0u);
}

TEST(Thread, BoundedJoinReportsARunningThreadAndDetachGivesItUp)
{
    CConditional gate, finished;
    CFunctionRunnable body([&](intptr_t) {
        gate.Wait();
        finished.Signal();
        return 0;
    });
    auto* thread = new CThread(&body, u"CMediaStream", 0, true);
    EXPECT_FALSE(thread->Join(20));
    EXPECT_FALSE(thread->Stop(0));  // the runnable does not poll

    thread->Detach();
    EXPECT_EQ(thread->GetThreadId(), 0u);
    EXPECT_EQ(thread->GetHandle(), CThread::kNoHandle);
    thread->Join();  // nothing left to wait for
    delete thread;   // the thread outlives its object safely

    gate.Signal();
    EXPECT_TRUE(finished.Wait(kGenerous));
}

TEST(Thread, JoiningItselfRaises)
{
    CThread* self = nullptr;
    std::u16string message;
    CFunctionRunnable body([&](intptr_t) {
        try {
            self->Join();
        } catch (const CThreadException& e) {
            message = e.GetText();
        }
        return 0;
    });
    CThread thread(&body, u"CDOMAsyncFileLoader");
    self = &thread;
    thread.Start();
    thread.Join();
    EXPECT_EQ(message, u"Thread.Join: join failed");
}

TEST(Thread, StartFailuresRaise)
{
    CFunctionRunnable body([](intptr_t) { return 0; });
    CThread tooBig(&body, u"CController");
    tooBig.SetStackSize(size_t{1} << 50);  // no system can map this stack
    try {
        tooBig.Start();
        ADD_FAILURE() << "started";
    } catch (const CThreadException& e) {
        EXPECT_EQ(std::u16string(e.GetText()), u"Thread.Start: start failed");
    }
    EXPECT_EQ(tooBig.GetThreadId(), 0u);
    tooBig.Join();

    CThread once(&body, u"CController", 0, true);
    EXPECT_THROW(once.Start(), CThreadException);
    once.Join();
}

// A thread's start never waits for a library being loaded elsewhere: the
// control thread starts the media threads while a video's first load brings
// FFmpeg's libraries in. The new thread's own set-up (its exit check and
// signal stack, as the crash handler enables them) may wait; Start does not.
TEST(Thread, StartsWhileAnotherThreadLoadsALibrary)
{
    EnableThreadSignalStacks();
    std::atomic<int32_t> runs{0};
    CFunctionRunnable body([&](intptr_t) {
        ++runs;
        return 0;
    });
    CThread before(&body, u"CVideoLoad");
    CThread during(&body, u"CVideoLoad");
    std::atomic<bool> ready{false}, go{false}, started{false};
    // Starts from a thread of the test's own, so that a Start held by the
    // lock fails the test rather than hanging it. That thread has started
    // one before, as a long-running starter has (its own first-use set-up
    // is done).
    std::thread starter([&] {
        before.Start();
        before.Join();
        ready = true;
        WaitUntil([&] { return go.load(); });
        during.Start();
        started = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return ready.load(); }));
    {
        CLoaderLockHeld held;
        ASSERT_TRUE(WaitUntil([&] { return held.Inside(); }));
        go = true;
        EXPECT_TRUE(WaitUntil([&] { return started.load(); }, std::chrono::seconds(30)));
    }
    starter.join();
    EXPECT_TRUE(during.Join(kGenerous));
    EXPECT_EQ(runs, 2);
}

}  // namespace
