// A graph's queue of events (completion, aborts) with the handle the player
// waits on: the handle is signalled while an event waits in the queue. Posted
// from the streaming thread, taken on the player's thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

struct CVideoGraphEvent {
    int32_t code = 0;
    intptr_t param1 = 0;
    intptr_t param2 = 0;
};

class CVideoGraphEvents {
public:
    static constexpr size_t kMaxQueued = 64;

    CVideoGraphEvents() = default;
    CVideoGraphEvents(const CVideoGraphEvents&) = delete;
    CVideoGraphEvents& operator=(const CVideoGraphEvents&) = delete;

    // Beyond kMaxQueued waiting events the oldest is dropped: nobody taking
    // them must not make the queue grow without end.
    void Post(int32_t code, intptr_t param1 = 0, intptr_t param2 = 0);
    // The handle: true at once while an event waits, else after one is posted
    // within the time (a negative time waits without limit).
    bool WaitForEvent(int32_t milliseconds);
    // Takes the oldest event, waiting up to the time for one; kVideoOk, or
    // kVideoAbort when none came.
    int32_t GetEvent(CVideoGraphEvent& event, int32_t milliseconds);
    // Takes the oldest event of the code, without waiting; false when none waits.
    bool Take(int32_t code);
    void Clear();
    size_t GetCount() const;

private:
    mutable std::mutex m_Lock;
    std::condition_variable m_Posted;
    std::deque<CVideoGraphEvent> m_Queue;
};
