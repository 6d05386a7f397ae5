/*
 * Each callback waits in a map under a rising key until Cancel takes it out and runs it, or Forget
 * removes it. A child is an ordinary cancellation whose own Cancel is registered as a callback
 * with its parent. The scope swaps the thread-local current cancellation and puts the previous one
 * back; the watch pairs its Watch with a Forget.
 */
#include "foundation/threads/Cancellation.h"

#include <utility>

namespace {

thread_local std::shared_ptr<CCancellation> t_Current;

}  // namespace

CCancellation::~CCancellation()
{
    // May run inside the parent's callback, when that held the last reference; Forget then returns
    // without waiting, because the caller is the runner.
    if (m_Parent)
        m_Parent->Forget(m_ParentKey);
}

std::shared_ptr<CCancellation> CCancellation::MakeChild(const std::shared_ptr<CCancellation>& parent)
{
    auto child = std::make_shared<CCancellation>();
    if (!parent)
        return child;
    child->m_Parent = parent;
    // Weak: the parent's list must not keep an ended child alive.
    child->m_ParentKey = parent->Watch([weak = std::weak_ptr<CCancellation>(child)] {
        if (const std::shared_ptr<CCancellation> alive = weak.lock())
            alive->Cancel();
    });
    return child;
}

void CCancellation::Cancel()
{
    std::unique_lock lock(m_Lock);
    if (m_Cancelled)
        return;
    // Set before the callbacks run, so a Watch made meanwhile runs its callback itself and the map
    // can only shrink.
    m_Cancelled = true;
    // One at a time, outside the lock: a callback may forget itself or
    // take locks of its own.
    while (!m_Callbacks.empty()) {
        // Keys only rise, so the callbacks run in the order they were registered.
        auto first = m_Callbacks.begin();
        const uint64_t key = first->first;
        Callback callback = std::move(first->second);
        m_Callbacks.erase(first);
        m_Running = key;
        m_Runner = std::this_thread::get_id();
        lock.unlock();
        callback();
        lock.lock();
        m_Running = 0;
        m_Runner = std::thread::id();
        m_CallbackDone.notify_all();
    }
}

bool CCancellation::IsCancelled() const
{
    std::lock_guard lock(m_Lock);
    return m_Cancelled;
}

uint64_t CCancellation::Watch(Callback callback)
{
    {
        std::lock_guard lock(m_Lock);
        if (!m_Cancelled) {
            const uint64_t key = m_NextKey++;
            m_Callbacks.emplace(key, std::move(callback));
            return key;
        }
    }
    // The lock is released by now, so the callback may use this object. Key 0 is never handed out
    // for a stored callback, as keys start at 1.
    callback();
    return 0;
}

void CCancellation::Forget(uint64_t key)
{
    if (key == 0)
        return;
    std::unique_lock lock(m_Lock);
    // Covers a callback still waiting its turn; one already running has left the map, and the wait
    // below covers it.
    m_Callbacks.erase(key);
    // A callback forgetting itself would wait for its own end.
    m_CallbackDone.wait(lock, [&] { return m_Running != key || m_Runner == std::this_thread::get_id(); });
}

std::shared_ptr<CCancellation> CCancellation::Current()
{
    return t_Current;
}

bool CCancellation::IsCurrentCancelled()
{
    return t_Current && t_Current->IsCancelled();
}

CCancellationScope::CCancellationScope(std::shared_ptr<CCancellation> cancellation)
    : m_Saved(std::exchange(t_Current, std::move(cancellation)))
{
}

CCancellationScope::~CCancellationScope()
{
    // Nested scopes must end in reverse order on the thread that made them, or a stale
    // cancellation becomes current.
    t_Current = std::move(m_Saved);
}

CCancellationWatch::CCancellationWatch(std::shared_ptr<CCancellation> cancellation, CCancellation::Callback callback)
{
    Start(std::move(cancellation), std::move(callback));
}

void CCancellationWatch::Start(std::shared_ptr<CCancellation> cancellation, CCancellation::Callback callback)
{
    Reset();
    m_Cancellation = std::move(cancellation);
    if (m_Cancellation)
        m_Key = m_Cancellation->Watch(std::move(callback));
}

void CCancellationWatch::Reset()
{
    if (m_Cancellation)
        m_Cancellation->Forget(std::exchange(m_Key, 0));
    m_Cancellation.reset();
}
