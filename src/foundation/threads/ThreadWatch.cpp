#include "foundation/threads/ThreadWatch.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The slice an owner's wait looks at the thread in.
constexpr int32_t kWaitSliceMs = 20;

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<int32_t> g_Parked{0};

[[noreturn]] void Park(std::atomic<bool>& parked)
{
    parked.store(true, std::memory_order_release);
    g_Parked.fetch_add(1, std::memory_order_acq_rel);
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

// Never freed: kept objects outlive every static.
struct CKept {
    std::mutex lock;
    std::vector<std::shared_ptr<void>> objects;
};

CKept& Kept()
{
    static CKept* const kept = new CKept;
    return *kept;
}

}  // namespace

std::shared_ptr<CThreadWatch> CThreadWatch::Current()
{
    thread_local const std::shared_ptr<CThreadWatch> watch = std::make_shared<CThreadWatch>();
    return watch;
}

bool CThreadWatch::IsWaitingOutside(int32_t forAtLeastMs) const
{
    const int64_t since = m_OutsideSinceMs.load(std::memory_order_acquire);
    return since != 0 && NowMs() - since >= forAtLeastMs;
}

bool CThreadWatch::WaitForEnd(const std::function<bool(int32_t)>& waitEnded, int32_t limitMs, int32_t graceMs)
{
    // A thread never waits for its own end: it would wait for ever.
    if (this == Current().get())
        return false;
    const int64_t end = limitMs < 0 ? INT64_MAX : NowMs() + limitMs;
    for (;;) {
        // Back from its call after it was given up, it stays parked: a
        // second owner's wait (a close after a replace) would never end.
        if (IsParked())
            return false;
        const int64_t left = end - NowMs();
        if (left <= 0)
            return waitEnded(0);
        // Given up by an earlier wait and still inside: nothing more to wait for.
        if ((IsGivenUp() ? IsWaitingOutside() : IsWaitingOutside(graceMs)) && GiveUpInside())
            return false;
        if (waitEnded(static_cast<int32_t>(std::min<int64_t>(left, kWaitSliceMs))))
            return true;
    }
}

bool CThreadWatch::GiveUpInside()
{
    uint32_t state = m_State.load(std::memory_order_acquire);
    while ((state & ~kGivenUp) != 0) {
        if (m_State.compare_exchange_weak(state, state | kGivenUp, std::memory_order_acq_rel))
            return true;
    }
    return false;
}

int32_t CThreadWatch::GetParkedCount()
{
    return g_Parked.load(std::memory_order_acquire);
}

void CThreadWatch::KeepForever(std::shared_ptr<void> object)
{
    CKept& kept = Kept();
    std::lock_guard lock(kept.lock);
    kept.objects.push_back(std::move(object));
}

COutsideWait::COutsideWait() : m_Watch(CThreadWatch::Current())
{
    if (m_Watch->IsGivenUp())
        Park(m_Watch->m_Parked);
    // The time first: an owner that sees the depth and an old time gives up
    // a thread inside a call all the same, which stays safe.
    if ((m_Watch->m_State.load(std::memory_order_acquire) & ~CThreadWatch::kGivenUp) == 0)
        m_Watch->m_OutsideSinceMs.store(NowMs(), std::memory_order_release);
    const uint32_t before = m_Watch->m_State.fetch_add(1, std::memory_order_acq_rel);
    if ((before & CThreadWatch::kGivenUp) != 0)
        Park(m_Watch->m_Parked);
}

COutsideWait::~COutsideWait()
{
    const uint32_t before = m_Watch->m_State.fetch_sub(1, std::memory_order_acq_rel);
    if ((before & CThreadWatch::kGivenUp) != 0)
        Park(m_Watch->m_Parked);
    if ((before & ~CThreadWatch::kGivenUp) == 1)
        m_Watch->m_OutsideSinceMs.store(0, std::memory_order_release);
}
