#include "foundation/threads/ThreadWatch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "StalledRead.h"
#include "WaitUntil.h"
#include "foundation/bytes/FileStream.h"
#include "foundation/threads/Conditional.h"

namespace {

using namespace std::chrono_literals;

// A thread that reads once through the stalled read and signals its end.
struct CReader {
    CStalledRead& read;
    CConditional ended;
    std::shared_ptr<CThreadWatch> watch;
    std::mutex lock;

    explicit CReader(CStalledRead& stalled) : read(stalled)
    {
        std::thread([this] {
            {
                std::lock_guard hold(lock);
                watch = CThreadWatch::Current();
            }
            read.Read();
            ended.Signal();
        }).detach();
    }
    std::shared_ptr<CThreadWatch> Watch()
    {
        std::lock_guard hold(lock);
        return watch;
    }
};

}  // namespace

TEST(ThreadWatch, AThreadStalledOutsideIsGivenUpAfterTheGraceAndParksWhenLetGo)
{
    CStalledRead stalled;
    const int parkedBefore = CThreadWatch::GetParkedCount();
    auto* reader = new CReader(stalled);
    ASSERT_TRUE(WaitUntil([&] { return stalled.Entered() == 1 && reader->Watch(); })) << "the read to begin";
    const std::shared_ptr<CThreadWatch> watch = reader->Watch();

    // No limit: only the stall ends the wait.
    EXPECT_FALSE(watch->WaitForEnd([&](int32_t ms) { return reader->ended.Wait(ms); }, -1));
    EXPECT_TRUE(watch->IsGivenUp());
    EXPECT_TRUE(watch->IsWaitingOutside(CThreadWatch::kOutsideWaitGraceMs));
    delete reader;  // what the thread would come back to

    stalled.Release();
    ASSERT_TRUE(WaitUntil([&] { return CThreadWatch::GetParkedCount() == parkedBefore + 1; }))
        << "the reader to park once let go";
    EXPECT_EQ(stalled.Returned(), 0);
    // A second owner's wait (a close after a replace gave the thread up)
    // ends at once: the parked thread never will.
    ASSERT_TRUE(WaitUntil([&] { return watch->IsParked(); }));
    int looks = 0;
    EXPECT_FALSE(watch->WaitForEnd(
        [&](int32_t ms) {
            ++looks;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            return false;
        },
        60000));
    EXPECT_EQ(looks, 0);
}

TEST(ThreadWatch, AThreadBackFromItsReadIsWaitedForAndNotGivenUp)
{
    CStalledRead stalled;
    CReader reader(stalled);
    ASSERT_TRUE(WaitUntil([&] { return stalled.Entered() == 1 && reader.Watch(); })) << "the read to begin";
    stalled.Release();
    const std::shared_ptr<CThreadWatch> watch = reader.Watch();
    // Let go before the grace could pass: its end is what the wait sees.
    EXPECT_TRUE(watch->WaitForEnd([&](int32_t ms) { return reader.ended.Wait(ms); }, -1, 60000));
    EXPECT_FALSE(watch->IsGivenUp());
    EXPECT_EQ(stalled.Returned(), 1);
    // Once out of its call it is not given up inside one.
    EXPECT_FALSE(watch->GiveUpInside());
}

TEST(ThreadWatch, AGivenUpThreadParksAsItEntersAnOutsideWait)
{
    const int parkedBefore = CThreadWatch::GetParkedCount();
    std::atomic<bool> entered{false};
    std::atomic<bool> passed{false};
    std::shared_ptr<CThreadWatch> watch;
    CConditional made;
    CConditional go;
    std::thread([&, flagEntered = &entered, flagPassed = &passed] {
        watch = CThreadWatch::Current();
        made.Signal();
        go.Wait();
        flagEntered->store(true);
        const COutsideWait wait;
        flagPassed->store(true);
    }).detach();
    ASSERT_TRUE(made.Wait(60000));
    watch->GiveUp();
    go.Signal();
    ASSERT_TRUE(WaitUntil([&] { return CThreadWatch::GetParkedCount() == parkedBefore + 1; }))
        << "the given-up thread to park at its next outside wait";
    EXPECT_TRUE(entered.load());
    EXPECT_FALSE(passed.load());
}

// A file read given up while it stalls: the caller's buffer and the stream go
// meanwhile; once let go, the reader writes into neither, and the descriptor
// it read stays open under it.
TEST(ThreadWatch, AFileReadGivenUpWritesNothingOfItsOwnersOnceLetGo)
{
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    const int parkedBefore = CThreadWatch::GetParkedCount();
    auto* stream = new CFileInputStream(CFileDescriptor(pipe[0]), CString(u"share"));
    auto* buffer = new std::vector<char>(16, 'o');
    std::shared_ptr<CThreadWatch> watch;
    std::mutex lock;
    CConditional ended;
    std::thread([&, stream, buffer] {
        {
            std::lock_guard hold(lock);
            watch = CThreadWatch::Current();
        }
        stream->Read(buffer->data(), 16);
        ended.Signal();
    }).detach();
    const auto currentWatch = [&] {
        std::lock_guard hold(lock);
        return watch;
    };
    ASSERT_TRUE(WaitUntil([&] { return currentWatch() && currentWatch()->IsWaitingOutside(); })) << "the read to begin";
    EXPECT_FALSE(currentWatch()->WaitForEnd([&](int32_t ms) { return ended.Wait(ms); }, -1));
    delete stream;
    delete buffer;
    EXPECT_EQ(::fcntl(pipe[0], F_GETFD), FD_CLOEXEC) << "the descriptor under the read stays open";

    ASSERT_EQ(::write(pipe[1], "bytes", 5), 5);
    ASSERT_TRUE(WaitUntil([&] { return CThreadWatch::GetParkedCount() == parkedBefore + 1; }))
        << "the reader to park once let go";
    ::close(pipe[1]);
}
