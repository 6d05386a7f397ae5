/*
 * Exercises CMessageQueue first from one thread, then with a second thread posting or popping. The
 * single-threaded tests post a few messages and compare what Drain pops until the queue is empty.
 * The threaded ones run a lambda on a CThread that starts as it is constructed, while the test
 * thread fills, pops or closes the queue. These lambdas work on the test's locals by reference, so
 * the locals must outlive the thread. The tests fix the bound at 1000 messages.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <utility>
#include <vector>

#include "foundation/FunctionRunnable.h"
#include "foundation/threads/Conditional.h"
#include "foundation/threads/MessageQueue.h"
#include "foundation/threads/Thread.h"

namespace {

constexpr int32_t kGenerous = 10000;  // a bound that only a broken queue reaches

// One popped message. The field order matters, as the expected values are written as {id,
// parameter, priority}, and the defaulted comparison checks all three.
struct Message {
    int32_t id;
    intptr_t parameter;
    int32_t priority;
    bool operator==(const Message&) const = default;
};

// Pop returns false on an empty queue instead of waiting, which ends the loop. The queue is left
// empty, so a test can check its order only once this way.
std::vector<Message> Drain(CMessageQueue& queue)
{
    std::vector<Message> out;
    Message m{};
    while (queue.Pop(m.id, m.parameter, &m.priority))
        out.push_back(m);
    return out;
}

std::vector<int32_t> DrainIds(CMessageQueue& queue)
{
    std::vector<int32_t> ids;
    for (const Message& m : Drain(queue))
        ids.push_back(m.id);
    return ids;
}

// True when the thread ended by itself; otherwise one pop releases a poster
// stuck on a full queue so that the test can end.
bool JoinOrRelease(CThread& thread, CMessageQueue& queue)
{
    const bool ended = thread.Join(kGenerous);
    if (!ended) {
        int32_t id;
        intptr_t parameter;
        queue.Pop(id, parameter);
    }
    // Needed even after the timeout, because the thread's lambda still uses the caller's locals.
    // The result stays that of the first, bounded join, so a thread that ended only through the
    // extra pop still fails the test.
    thread.Join();
    return ended;
}

TEST(MessageQueue, LowestPriorityFirstThenPostingOrder)
{
    struct Case {
        std::vector<int32_t> priorities;  // message i + 1 gets priorities[i]
        std::vector<int32_t> expected;
    };
    // In the first case messages 2 and 4 share priority 1 and leave in posting order, then 1 and 3
    // with priority 2. The second has both ends of the int32_t range, where comparing priorities
    // by subtraction would overflow.
    const Case cases[] = {
        {{2, 1, 2, 1}, {2, 4, 1, 3}},
        {{0, -1, 5, INT32_MIN, INT32_MAX}, {4, 2, 1, 3, 5}},
        {{3, 3, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        CMessageQueue queue;
        for (size_t i = 0; i < c.priorities.size(); ++i)
            ASSERT_TRUE(queue.Post(static_cast<int32_t>(i + 1), 0, c.priorities[i]));
        EXPECT_EQ(DrainIds(queue), c.expected);
    }
}

TEST(MessageQueue, PostsBetweenPopsSortInBehindTheirPriority)
{
    CMessageQueue queue;
    queue.Post(1, 10, 2);
    queue.Post(2, 20, 1);
    Message m{};
    ASSERT_TRUE(queue.Pop(m.id, m.parameter, &m.priority));
    EXPECT_EQ(m, (Message{2, 20, 1}));
    // Message 1 (priority 2) is still queued. Message 3 goes in behind it, and message 4 with
    // priority 1 passes both although it was posted last.
    queue.Post(3, 30, 2);
    queue.Post(4, -1, 1);
    EXPECT_EQ(Drain(queue), (std::vector<Message>{{4, -1, 1}, {1, 10, 2}, {3, 30, 2}}));
}

TEST(MessageQueue, PopOnEmptyLeavesOutputsAlone)
{
    CMessageQueue queue;
    // Three different values, so that an output written by the failing pop, or one mixed up with
    // another, shows.
    int32_t id = 77, priority = 88;
    intptr_t parameter = 99;
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_FALSE(queue.Pop(id, parameter, &priority));
    EXPECT_EQ(id, 77);
    EXPECT_EQ(parameter, 99);
    EXPECT_EQ(priority, 88);
    queue.Post(1, 2, 3);
    EXPECT_TRUE(queue.Pop(id, parameter));  // the priority is optional
    EXPECT_EQ(priority, 88);
}

TEST(MessageQueue, RemoveByParameterKeepsTheRestInOrder)
{
    CMessageQueue queue;
    const intptr_t big = INTPTR_MAX;  // pointer-sized values survive whole
    queue.Post(1, 1, 2);
    queue.Post(2, big, 1);
    queue.Post(3, 1, 1);
    queue.Post(4, 5, 2);
    queue.Post(5, big, 0);
    // No message has parameter 42, so all five stay. Parameter 1 then takes messages 1 and 3,
    // which sit at different priorities.
    queue.RemoveByParameter(42);
    EXPECT_EQ(queue.GetCount(), 5);
    queue.RemoveByParameter(1);
    EXPECT_EQ(Drain(queue), (std::vector<Message>{{5, big, 0}, {2, big, 1}, {4, 5, 2}}));
}

TEST(MessageQueue, RemoveMessagesNeedsIdAndParameterToMatch)
{
    CMessageQueue queue;
    queue.Post(-1, 1, 1);
    queue.Post(17, 1, 1);
    queue.Post(-1, 2, 1);
    queue.Post(-1, 1, 2);
    // Takes the first and fourth messages, whatever their priority. The second matches only in its
    // parameter and the third only in its id, so both stay.
    queue.RemoveMessages(-1, 1);
    EXPECT_EQ(Drain(queue), (std::vector<Message>{{17, 1, 1}, {-1, 2, 1}}));
}

TEST(MessageQueue, RemoveMatchingHandsOverWhatItTakesInQueueOrderAndKeepsTheRest)
{
    CMessageQueue queue;
    queue.Post(16, 1, 2);
    queue.Post(16, 2, 1);
    queue.Post(-1, 1, 1);
    queue.Post(16, 3, 1);
    std::vector<Message> removed;
    // Parameters 1 and 3 match. The one with 3 was posted later but has priority 1 against 2, so
    // it is handed over first.
    queue.RemoveMatching([](int32_t id, intptr_t parameter) { return id == 16 && parameter != 2; },
                         [&](int32_t id, intptr_t parameter) {
                             // The callback is given no priority, so the field is filled with 0
                             // here and in the expected list.
                             removed.push_back({id, parameter, 0});
                             queue.Post(5, parameter, 1);  // the lock is free again
                         });
    EXPECT_EQ(removed, (std::vector<Message>{{16, 3, 0}, {16, 1, 0}}));
    EXPECT_EQ(Drain(queue), (std::vector<Message>{{16, 2, 1}, {-1, 1, 1}, {5, 3, 1}, {5, 1, 1}}));
}

TEST(MessageQueue, FullQueueBlocksAPosterUntilOnePop)
{
    CMessageQueue queue;
    // 999 messages leave room for one more; checking IsFull before and after the thousandth pins
    // the bound from both sides.
    for (int32_t i = 0; i < 999; ++i)
        ASSERT_TRUE(queue.Post(i, i, 1));
    EXPECT_FALSE(queue.IsFull());
    queue.Post(999, 999, 1);
    EXPECT_TRUE(queue.IsFull());

    CConditional posted;
    std::atomic<bool> result{false};
    CFunctionRunnable poster([&](intptr_t) {
        // The result is stored before the signal, so it is set by the time the test's wait on
        // posted succeeds.
        result = queue.Post(1000, 1000, 0);
        posted.Signal();
        return 0;
    });
    CThread thread(&poster, u"poster", 0, true);
    EXPECT_FALSE(posted.Wait(50));  // still waiting for room
    // Had the post gone in beyond the bound, this would be 1001.
    EXPECT_EQ(queue.GetCount(), 1000);

    int32_t id = -1;
    intptr_t parameter = -1;
    ASSERT_TRUE(queue.Pop(id, parameter));
    EXPECT_EQ(id, 0);
    ASSERT_TRUE(posted.Wait(kGenerous));
    thread.Join();
    EXPECT_TRUE(result);
    // The pop made it 999 and the waiting post filled the place again.
    EXPECT_EQ(queue.GetCount(), 1000);
    ASSERT_TRUE(queue.Pop(id, parameter));
    EXPECT_EQ(id, 1000);  // priority 0 leaves first
}

TEST(MessageQueue, TheConsumerPostsBeyondTheBoundInsteadOfDeadlocking)
{
    CMessageQueue queue;
    for (int32_t i = 0; i < 1000; ++i)
        queue.Post(i, 0, 1);
    CFunctionRunnable consumer([&](intptr_t) {
        int32_t id;
        intptr_t parameter;
        // Takes message 0 and leaves 999, so 2000 fills the queue and only 2001 exceeds the bound:
        // 1000 - 1 + 2 = 1001.
        queue.Pop(id, parameter);  // drains this queue
        queue.Post(2000, 0, 1);
        queue.Post(2001, 0, 1);  // full: goes in beyond the bound
        return 0;
    });
    CThread thread(&consumer, u"CController", 0, true);
    const bool ended = JoinOrRelease(thread, queue);
    ASSERT_TRUE(ended);
    EXPECT_EQ(queue.GetCount(), 1001);
    EXPECT_TRUE(queue.IsFull());
    const std::vector<int32_t> ids = DrainIds(queue);
    EXPECT_EQ(ids.size(), 1001u);
    EXPECT_EQ(ids.back(), 2001);  // nothing lost
}

TEST(MessageQueue, APosterThatMustNotWaitGoesInBeyondTheBound)
{
    // A load thread the consumer may be waiting for posts its reports this way.
    CMessageQueue queue;
    for (int32_t i = 0; i < 1000; ++i)
        queue.Post(i, 0, 1);
    CFunctionRunnable producer([&](intptr_t) {
        // The last argument tells Post not to wait. This thread has popped nothing, so the
        // argument alone lets it past the bound.
        queue.Post(3000, 0, 1, false);
        return 0;
    });
    CThread thread(&producer, u"CCanonicalLoadThread", 0, true);
    const bool ended = JoinOrRelease(thread, queue);
    ASSERT_TRUE(ended);
    const std::vector<int32_t> ids = DrainIds(queue);
    ASSERT_EQ(ids.size(), 1001u);
    // All messages have priority 1, so the one posted last also leaves last.
    EXPECT_EQ(ids.back(), 3000);
}

TEST(MessageQueue, WaitForMessageReturnsWhenSomethingIsQueued)
{
    CMessageQueue queue;
    EXPECT_FALSE(queue.WaitForMessage(0));
    queue.Post(1, 0, 1);
    // Waiting takes nothing out, so one message satisfies this wait and the next.
    EXPECT_TRUE(queue.WaitForMessage(0));
    EXPECT_TRUE(queue.WaitForMessage());  // still queued: returns at once

    CMessageQueue idle;
    // -1 means the wait has not returned, which keeps that apart from a returned false (0) or true
    // (1).
    std::atomic<int32_t> woke{-1};
    CFunctionRunnable consumer([&](intptr_t) {
        woke = idle.WaitForMessage() ? 1 : 0;
        return 0;
    });
    CThread thread(&consumer, u"consumer", 0, true);
    idle.Close();  // nothing will come: the sleeping consumer is released
    ASSERT_TRUE(thread.Join(kGenerous));
    EXPECT_EQ(woke, 0);
}

TEST(MessageQueue, CloseReleasesWaitingPostersWithFalse)
{
    CMessageQueue queue;
    for (int32_t i = 0; i < 1000; ++i)
        queue.Post(i, 0, 1);
    std::atomic<int32_t> result{-1};
    CFunctionRunnable poster([&](intptr_t) {
        result = queue.Post(1000, 0, 1) ? 1 : 0;
        return 0;
    });
    CThread thread(&poster, u"poster", 0, true);
    // Nothing makes sure that the poster is already waiting by now. Whether Close comes before or
    // during its Post, the result must be false.
    queue.Close();
    ASSERT_TRUE(thread.Join(kGenerous));
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(queue.Post(1, 0, 1));
    EXPECT_EQ(queue.GetCount(), 1000);  // what was queued can still be drained
}

TEST(MessageQueue, WaitingConsumerSeesEveryMessageInOrder)
{
    constexpr int32_t kMessages = 5000;  // several times the bound
    CMessageQueue queue;
    // Only the consumer touches this until the test has joined it, so it needs no lock.
    std::vector<int32_t> received;
    CFunctionRunnable consumer([&](intptr_t) {
        int32_t id;
        intptr_t parameter;
        // Pops until the queue is empty and only then waits. The wait's result can be ignored,
        // since the next turn pops again and the count of received messages alone ends the loop.
        while (static_cast<int32_t>(received.size()) < kMessages) {
            if (queue.Pop(id, parameter))
                received.push_back(id);
            else
                queue.WaitForMessage();
        }
        return 0;
    });
    CThread thread(&consumer, u"consumer", 0, true);
    // With 5000 messages against a bound of 1000, this thread may have to wait in Post for the
    // consumer to make room, so both sides' waits can come into play.
    for (int32_t i = 0; i < kMessages; ++i)
        ASSERT_TRUE(queue.Post(i, i, 1));
    ASSERT_TRUE(thread.Join(kGenerous * 3));
    ASSERT_EQ(received.size(), static_cast<size_t>(kMessages));
    for (int32_t i = 0; i < kMessages; ++i)
        ASSERT_EQ(received[static_cast<size_t>(i)], i);
}

}  // namespace
