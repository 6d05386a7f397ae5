// The bounded priority queue of a consumer thread (the control thread).
//
// Any thread posts {message id, parameter, priority}; one thread takes them
// out, lowest priority number first and, within a priority, in posting order.
// A poster waits while 1000 entries are queued, except the consuming thread
// itself: waiting for its own queue to drain would never end, so its posts go
// in beyond the bound. After Close the queue accepts nothing and every waiting
// poster returns false.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CMessageQueue {
public:
    static constexpr uint32_t kCapacity = 1000;

    CMessageQueue() = default;
    // Queued entries are dropped without being handed to anyone.
    virtual ~CMessageQueue() = default;
    CMessageQueue(const CMessageQueue&) = delete;
    CMessageQueue& operator=(const CMessageQueue&) = delete;

    // Queues the message and wakes the consumer; false when closed. Waits
    // while the queue is full, unless the caller is the consumer or asks not
    // to wait: a producer the consumer may itself wait for (a load thread it
    // stops) must never block on room, so its few messages go in beyond the
    // bound.
    bool Post(int32_t messageId, intptr_t parameter, int32_t priority, bool waitForRoom = true);
    // Takes out the first entry; false, with the outputs untouched, when empty.
    // The calling thread becomes the queue's consumer.
    bool Pop(int32_t& messageId, intptr_t& parameter, int32_t* priority = nullptr);
    // Drops every entry with this parameter; the others keep their order.
    void RemoveByParameter(intptr_t parameter);
    // Drops every entry with this id and this parameter; the others keep their order.
    void RemoveMessages(int32_t messageId, intptr_t parameter);
    // Takes out every entry the predicate picks and hands each, in queue
    // order and outside the lock, to removed (which owns its parameter then).
    void RemoveMatching(const std::function<bool(int32_t messageId, intptr_t parameter)>& matches,
                        const std::function<void(int32_t messageId, intptr_t parameter)>& removed);
    // Stops accepting posts and releases the posters that wait for room.
    void Close();

    bool IsEmpty() const;
    int32_t GetCount() const;
    bool IsFull() const;
    // The consumer's sleep: true as soon as a message is queued, false when
    // the time ran out (negative: no limit) or the queue is closed and empty.
    bool WaitForMessage(int32_t milliseconds = -1);

private:
    struct Entry {
        int32_t messageId;
        intptr_t parameter;
    };
    template <class Predicate>
    void RemoveIf(Predicate matches);

    // One first-in first-out list per priority, the lists in priority order:
    // the few priorities in use make finding the first entry a short scan.
    struct Bucket {
        int32_t priority;
        std::deque<Entry> entries;
    };

    mutable std::mutex m_Mutex;
    std::condition_variable m_NotEmpty;
    std::condition_variable m_NotFull;
    int32_t m_WaitingConsumers = 0;  // so that posts and pops wake only when someone sleeps
    int32_t m_WaitingPosters = 0;
    std::vector<Bucket> m_Buckets;
    uint32_t m_Count = 0;
    std::thread::id m_Consumer;
    bool m_Closed = false;
};
