/*
 * Entries sit in one list per priority, the lists sorted by priority, and a single mutex guards
 * them together with the total count. Post and Pop sleep and wake each other through two
 * conditions, one for room and one for messages, and notify only when the waiter counts show
 * someone asleep. The removals share one filtering pass, and Close wakes both sides for good.
 */
#include "foundation/threads/MessageQueue.h"

#include <algorithm>
#include <chrono>

namespace {
// Empty lists are kept for reuse up to this many lists in all.
constexpr size_t kKeptBuckets = 8;
}  // namespace

bool CMessageQueue::Post(int32_t messageId, intptr_t parameter, int32_t priority, bool waitForRoom)
{
    bool wake;
    {
        std::unique_lock lock(m_Mutex);
        const auto hasRoom = [this] { return m_Closed || m_Count < kCapacity; };
        // The consumer is known only from its first Pop on; before that, its own posts wait for
        // room like any other thread's.
        if (waitForRoom && !hasRoom() && std::this_thread::get_id() != m_Consumer) {
            ++m_WaitingPosters;
            m_NotFull.wait(lock, hasRoom);
            --m_WaitingPosters;
        }
        // Tested after the wait, since Close also ends it.
        if (m_Closed)
            return false;
        // Finds the list of this priority or the place for a new one: with lists 1 and 5, a post
        // at 3 stops at 5 and inserts its list before it.
        auto bucket = std::lower_bound(m_Buckets.begin(), m_Buckets.end(), priority,
                                       [](const Bucket& b, int32_t p) { return b.priority < p; });
        if (bucket == m_Buckets.end() || bucket->priority != priority)
            bucket = m_Buckets.insert(bucket, Bucket{priority, {}});
        bucket->entries.push_back(Entry{messageId, parameter});
        ++m_Count;
        wake = m_WaitingConsumers > 0;
    }
    if (wake)
        m_NotEmpty.notify_all();
    return true;
}

bool CMessageQueue::Pop(int32_t& messageId, intptr_t& parameter, int32_t* priority)
{
    bool wake;
    {
        std::lock_guard lock(m_Mutex);
        m_Consumer = std::this_thread::get_id();
        if (m_Count == 0)
            return false;
        // A count above zero guarantees a list with entries, so the search cannot reach the end.
        // Lists kept empty for reuse are skipped.
        auto bucket =
            std::find_if(m_Buckets.begin(), m_Buckets.end(), [](const Bucket& b) { return !b.entries.empty(); });
        const Entry& entry = bucket->entries.front();
        messageId = entry.messageId;
        parameter = entry.parameter;
        if (priority)
            *priority = bucket->priority;
        bucket->entries.pop_front();
        --m_Count;
        // With nine lists the one just emptied goes; with eight or fewer it stays.
        if (bucket->entries.empty() && m_Buckets.size() > kKeptBuckets)
            m_Buckets.erase(bucket);
        wake = m_WaitingPosters > 0;
    }
    // One entry left, so one poster is woken. If posts beyond the bound still leave 1000 or more,
    // it goes back to sleep.
    if (wake)
        m_NotFull.notify_one();
    return true;
}

bool CMessageQueue::WaitForMessage(int32_t milliseconds)
{
    std::unique_lock lock(m_Mutex);
    const auto ready = [this] { return m_Closed || m_Count > 0; };
    if (!ready()) {
        ++m_WaitingConsumers;
        if (milliseconds < 0)
            m_NotEmpty.wait(lock, ready);
        else
            m_NotEmpty.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
        --m_WaitingConsumers;
    }
    // Decided by the count, not by how the wait ended: a closed queue that still holds entries
    // answers true, so the consumer can drain it.
    return m_Count > 0;
}

template <class Predicate>
void CMessageQueue::RemoveIf(Predicate matches)
{
    {
        std::lock_guard lock(m_Mutex);
        const uint32_t before = m_Count;
        for (Bucket& bucket : m_Buckets) {
            const auto kept = std::remove_if(bucket.entries.begin(), bucket.entries.end(), matches);
            // Must be computed before the erase, while the tail from kept to the end still spans
            // the removed entries: 2 matches among 5 take 2 off the count.
            m_Count -= static_cast<uint32_t>(bucket.entries.end() - kept);
            bucket.entries.erase(kept, bucket.entries.end());
        }
        if (m_Count == before)
            return;
    }
    // Several places may have come free, so every waiting poster checks again.
    m_NotFull.notify_all();
}

void CMessageQueue::RemoveByParameter(intptr_t parameter)
{
    RemoveIf([parameter](const Entry& e) { return e.parameter == parameter; });
}

void CMessageQueue::RemoveMessages(int32_t messageId, intptr_t parameter)
{
    RemoveIf([messageId, parameter](const Entry& e) { return e.messageId == messageId && e.parameter == parameter; });
}

void CMessageQueue::RemoveMatching(const std::function<bool(int32_t, intptr_t)>& matches,
                                   const std::function<void(int32_t, intptr_t)>& removed)
{
    std::vector<Entry> taken;
    // The predicate runs under the queue's lock, which is not re-entrant, so it must not call back
    // into the queue.
    RemoveIf([&](const Entry& e) {
        if (!matches(e.messageId, e.parameter))
            return false;
        taken.push_back(e);
        return true;
    });
    // Outside the lock: the callback may post again.
    for (const Entry& e : taken)
        removed(e.messageId, e.parameter);
}

void CMessageQueue::Close()
{
    {
        std::lock_guard lock(m_Mutex);
        m_Closed = true;
    }
    m_NotFull.notify_all();
    m_NotEmpty.notify_all();
}

bool CMessageQueue::IsEmpty() const
{
    std::lock_guard lock(m_Mutex);
    return m_Count == 0;
}

int32_t CMessageQueue::GetCount() const
{
    std::lock_guard lock(m_Mutex);
    return static_cast<int32_t>(m_Count);
}

bool CMessageQueue::IsFull() const
{
    return GetCount() >= static_cast<int32_t>(kCapacity);
}
