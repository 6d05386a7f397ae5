#include "foundation/threads/ReleaseElsewhere.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "foundation/threads/Cancellation.h"
#include "foundation/threads/WorkerPool.h"

namespace {

class CEnds {
public:
    // Two threads: an end that waits long for a thread of its own (a read
    // given its grace) holds back no other end for that long.
    static constexpr size_t kThreads = 2;
    static constexpr int32_t kIdleMs = 2000;
    // What the process's exit gives the ends still running.
    static constexpr int32_t kExitWaitMs = 5000;

    static CEnds& Get()
    {
        // Never destroyed: an end may still run while the statics go. Made
        // under no cancellation, so no run's end stops its threads.
        static CEnds* const ends = [] {
            const CCancellationScope none(nullptr);
            auto* made = new CEnds;
            std::atexit([] { Get().Wait(kExitWaitMs); });
            return made;
        }();
        return *ends;
    }

    void Hand(std::function<void()> end)
    {
        {
            std::lock_guard lock(m_Lock);
            ++m_Pending;
        }
        auto shared = std::make_shared<std::function<void()>>(std::move(end));
        try {
            m_Pool.Submit([this, shared] {
                try {
                    (*shared)();
                } catch (...) {
                }
                // What the end held goes before it counts as ended.
                *shared = nullptr;
                Ended();
            });
        } catch (...) {
            // No thread can be made: ending it here might wait for this very
            // thread, so it is kept, unended, for the rest of the process.
            std::lock_guard lock(m_Lock);
            m_Kept.push_back(std::move(*shared));
            if (--m_Pending == 0)
                m_AllEnded.notify_all();
        }
    }

    bool Wait(int32_t limitMs)
    {
        std::unique_lock lock(m_Lock);
        return m_AllEnded.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return m_Pending == 0; });
    }

private:
    CEnds() : m_Pool(kThreads, CString(u"CEndElsewhere"), kIdleMs) {}

    void Ended()
    {
        std::lock_guard lock(m_Lock);
        if (--m_Pending == 0)
            m_AllEnded.notify_all();
    }

    std::mutex m_Lock;
    std::condition_variable m_AllEnded;
    int64_t m_Pending = 0;
    std::vector<std::function<void()>> m_Kept;
    CWorkerPool m_Pool;
};

}  // namespace

void EndElsewhere(std::function<void()> end)
{
    CEnds::Get().Hand(std::move(end));
}

bool WaitForEndsElsewhere(int32_t limitMs)
{
    return CEnds::Get().Wait(limitMs);
}
