/*
 * Exercises a message loop's queue, cross-thread sends, timers and idle rounds by running real
 * loops against small recording helpers. Each helper notes what reaches it, and a test compares
 * those notes once the loop has ended. Run blocks the test thread, so something must end it: a
 * quit queued beforehand, a message from another thread, or a target that quits from inside its
 * own handler. Where a second thread sends, it is joined before its answer is checked.
 */
#include "shell/app/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Records what reaches it; WM_USER + 9 quits with lParam as the code.
class RecordingTarget : public IMessageTarget {
public:
    explicit RecordingTarget(CMessageLoop& loop) : m_Loop(loop) {}
    intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        received.push_back(message);
        if (message == WM_USER + 9)
            m_Loop.PostQuitMessage(static_cast<int32_t>(lParam));
        // The timer's id arrives in wParam, so the handler can kill it without knowing which id
        // the test chose. The quit comes with the third tick, which leaves timerCount at 3.
        if (message == WM_TIMER && ++timerCount == 3) {
            m_Loop.KillTimer(this, wParam);
            m_Loop.PostQuitMessage(0);
        }
        // Doubling wParam gives a sender an answer that depends on its own argument: 21 comes back
        // as 42.
        return static_cast<intptr_t>(wParam) * 2;
    }
    std::vector<uint32_t> received;
    int32_t timerCount = 0;

private:
    CMessageLoop& m_Loop;
};

TEST(MessageLoop, PostedMessagesRunInOrderAndQuitGivesTheCode)
{
    CMessageLoop loop;
    RecordingTarget target(loop);
    loop.PostMessage(&target, WM_USER + 1);
    loop.PostMessage(&target, WM_USER + 2);
    loop.PostQuitMessage(42);
    loop.PostMessage(&target, WM_USER + 3);  // after the quit: never handled
    EXPECT_EQ(loop.Run(), 42);
    EXPECT_EQ(target.received, (std::vector<uint32_t>{WM_USER + 1, WM_USER + 2}));
    // Once Run has returned, the loop refuses new posts and reports it by returning false.
    EXPECT_FALSE(loop.PostMessage(&target, WM_USER));
}

TEST(MessageLoop, SentMessagesAreHandledOnTheLoopThreadAndAnswered)
{
    CMessageLoop loop;
    RecordingTarget target(loop);
    std::atomic<intptr_t> answer{0};
    std::thread sender([&] {
        answer = loop.SendMessage(&target, WM_USER + 5, 21);
        // Posted only after the send has been answered, which fixes the order as WM_USER + 5, then
        // WM_USER + 9.
        loop.PostMessage(&target, WM_USER + 9);
    });
    EXPECT_EQ(loop.Run(), 0);
    sender.join();
    EXPECT_EQ(answer.load(), 42);
    // From the loop's own thread a send is a plain call.
    EXPECT_EQ(target.received, (std::vector<uint32_t>{WM_USER + 5, WM_USER + 9}));
}

TEST(MessageLoop, ASenderIsReleasedWhenTheLoopEnds)
{
    auto loop = std::make_unique<CMessageLoop>();
    RecordingTarget target(*loop);
    loop->PostQuitMessage(3);
    EXPECT_EQ(loop->Run(), 3);
    // Starts at -1 so that the 0 given to a released sender can be told from an answer never
    // written; a handled message would have given 2.
    intptr_t late = -1;
    std::thread([&] { late = loop->SendMessage(&target, WM_USER + 5, 1); }).join();
    EXPECT_EQ(late, 0);
    EXPECT_TRUE(target.received.empty());

    // A sender already waiting when the loop is destroyed unrun gets 0 too.
    auto unrun = std::make_unique<CMessageLoop>();
    // The thread uses this plain pointer because reset() below changes the unique_ptr itself while
    // the sender is still inside the call.
    CMessageLoop* waitedOn = unrun.get();
    std::atomic<intptr_t> answer{-1};
    std::thread sender([&] { answer = waitedOn->SendMessage(&target, WM_USER + 5, 1); });
    // The loop may be destroyed only once the send is counted as waiting; any earlier and the
    // thread could call into a loop that is already gone.
    while (unrun->GetWaitingSendCount() == 0)
        std::this_thread::yield();
    unrun.reset();
    sender.join();
    EXPECT_EQ(answer.load(), 0);
}

TEST(MessageLoop, TimersFireUntilKilled)
{
    CMessageLoop loop;
    RecordingTarget target(loop);
    loop.SetTimer(&target, 7, 5);
    EXPECT_EQ(loop.Run(), 0);
    EXPECT_EQ(target.timerCount, 3);
}

class CountingIdle : public IIdleHandler {
public:
    explicit CountingIdle(int32_t rounds) : m_Rounds(rounds) {}
    bool OnIdle(int32_t idleCount) override
    {
        counts.push_back(idleCount);
        // True asks for another round: with m_Rounds at 2, round 0 returns true and round 1
        // returns false.
        return idleCount + 1 < m_Rounds;
    }
    std::vector<int32_t> counts;

private:
    int32_t m_Rounds;
};

class SwallowingFilter : public IMessageFilter {
public:
    bool PreTranslateMessage(CWindowMessage& message) override
    {
        seen.push_back(message.message);
        // Returning true takes the message, so the target never sees it, though it is already
        // noted in seen.
        return message.message == WM_USER + 1;
    }
    std::vector<uint32_t> seen;
};

// A mouse move starts a short timer whose message ends the loop.
class MouseTarget : public IMessageTarget {
public:
    explicit MouseTarget(CMessageLoop& loop) : m_Loop(loop) {}
    intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t) override
    {
        received.push_back(message);
        // Quitting by way of a timer rather than at once leaves the loop waiting after the mouse
        // move, so a wrongly restarted idle round would show up in the counts.
        if (message == WM_MOUSEMOVE)
            m_Loop.SetTimer(this, 1, 1);
        if (message == WM_TIMER) {
            m_Loop.KillTimer(this, wParam);
            m_Loop.PostQuitMessage(0);
        }
        return 0;
    }
    std::vector<uint32_t> received;

private:
    CMessageLoop& m_Loop;
};

// At the end of each idle round: first a message the filter takes, then a mouse move.
class PostingIdle : public IIdleHandler {
public:
    PostingIdle(CMessageLoop& loop, IMessageTarget& target) : m_Loop(loop), m_Target(target) {}
    bool OnIdle(int32_t idleCount) override
    {
        // Round 1 is the last one CountingIdle(2) asks for, so each post lands as the loop runs
        // out of idle work. The first post is WM_USER + 1, the second WM_MOUSEMOVE, and after that
        // m_Posts is 2 and nothing more is posted.
        if (idleCount == 1 && m_Posts < 2)
            m_Loop.PostMessage(&m_Target, m_Posts++ == 0 ? WM_USER + 1 : WM_MOUSEMOVE);
        return false;
    }

private:
    CMessageLoop& m_Loop;
    IMessageTarget& m_Target;
    int32_t m_Posts = 0;
};

TEST(MessageLoop, IdleRoundsRestartAfterAMessageButNotAfterAMouseMove)
{
    CMessageLoop loop;
    MouseTarget target(loop);
    CountingIdle idle(2);
    PostingIdle poster(loop, target);
    SwallowingFilter filter;
    loop.AddIdleHandler(&idle);
    loop.AddIdleHandler(&poster);
    loop.AddMessageFilter(&filter);
    EXPECT_EQ(loop.Run(), 0);
    // Rounds 0 and 1, then again after the filtered message; none after the mouse move.
    EXPECT_EQ(idle.counts, (std::vector<int32_t>{0, 1, 0, 1}));
    EXPECT_EQ(filter.seen, (std::vector<uint32_t>{WM_USER + 1, WM_MOUSEMOVE, WM_TIMER}));
    EXPECT_EQ(target.received, (std::vector<uint32_t>{WM_MOUSEMOVE, WM_TIMER}));
}

}  // namespace
