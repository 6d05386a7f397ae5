#include "foundation/threads/Cancellation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "foundation/FunctionRunnable.h"
#include "foundation/threads/Thread.h"

namespace {

using namespace std::chrono_literals;

TEST(Cancellation, CancelRunsEveryWatchOnceAndALaterWatchAtOnce)
{
    CCancellation cancellation;
    int first = 0;
    int second = 0;
    int forgotten = 0;
    cancellation.Watch([&] { ++first; });
    const uint64_t key = cancellation.Watch([&] { ++forgotten; });
    cancellation.Watch([&] { ++second; });
    cancellation.Forget(key);
    EXPECT_FALSE(cancellation.IsCancelled());
    cancellation.Cancel();
    cancellation.Cancel();
    EXPECT_TRUE(cancellation.IsCancelled());
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(forgotten, 0);

    int late = 0;
    EXPECT_EQ(cancellation.Watch([&] { ++late; }), 0u);
    EXPECT_EQ(late, 1);
}

// What a callback reaches may go once Forget returns: a callback under way on
// another thread is waited for; one that forgets itself is not.
TEST(Cancellation, ForgetWaitsForACallbackUnderWay)
{
    auto cancellation = std::make_shared<CCancellation>();
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> finished{false};
    const uint64_t key = cancellation->Watch([&] {
        entered.set_value();
        released.wait();
        finished = true;
    });
    std::thread canceller([&] { cancellation->Cancel(); });
    entered.get_future().wait();
    auto forgetting = std::async(std::launch::async, [&] {
        cancellation->Forget(key);
        return finished.load();
    });
    EXPECT_EQ(forgetting.wait_for(100ms), std::future_status::timeout);
    release.set_value();
    EXPECT_TRUE(forgetting.get());
    canceller.join();

    CCancellation own;
    uint64_t self = 0;
    self = own.Watch([&] { own.Forget(self); });
    own.Cancel();
}

// A thread starts under the cancellation of the thread that starts it, and
// a watch lasts only as long as its object.
TEST(Cancellation, AThreadStartsUnderItsStartersCancellation)
{
    auto frame = std::make_shared<CCancellation>();
    std::shared_ptr<CCancellation> seen;
    {
        const CCancellationScope scope(frame);
        EXPECT_EQ(CCancellation::Current(), frame);
        CFunctionRunnable body([&](intptr_t) {
            seen = CCancellation::Current();
            return 0;
        });
        CThread thread(&body, u"Inherits");
        thread.Start();
        thread.Join();
    }
    EXPECT_EQ(seen, frame);
    EXPECT_EQ(CCancellation::Current(), nullptr);

    int told = 0;
    {
        const CCancellationWatch watch(frame, [&] { ++told; });
    }
    const CCancellationWatch kept(frame, [&] { ++told; });
    frame->Cancel();
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(kept.IsCancelled());
}

// A player's cancellation under its frame's: the frame's close ends the
// player's work too, the player's end leaves the frame's alone, and a
// child made once the frame closes starts cancelled.
TEST(Cancellation, AChildEndsWithItsParentAndAloneWithoutIt)
{
    auto frame = std::make_shared<CCancellation>();
    auto first = CCancellation::MakeChild(frame);
    auto second = CCancellation::MakeChild(frame);
    int frameTold = 0;
    int secondTold = 0;
    const CCancellationWatch frameWatch(frame, [&] { ++frameTold; });
    const CCancellationWatch secondWatch(second, [&] { ++secondTold; });
    first->Cancel();
    EXPECT_TRUE(first->IsCancelled());
    EXPECT_FALSE(frame->IsCancelled());
    EXPECT_FALSE(second->IsCancelled());
    EXPECT_EQ(frameTold, 0);
    // A child gone before the frame closes is forgotten by it.
    first.reset();
    auto gone = CCancellation::MakeChild(frame);
    gone.reset();
    frame->Cancel();
    EXPECT_TRUE(second->IsCancelled());
    EXPECT_EQ(secondTold, 1);
    EXPECT_EQ(frameTold, 1);
    EXPECT_TRUE(CCancellation::MakeChild(frame)->IsCancelled());
    EXPECT_FALSE(CCancellation::MakeChild(nullptr)->IsCancelled());
}

}  // namespace
