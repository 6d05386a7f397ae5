// What a frame started, ended together. Once cancelled, what belongs to a
// cancellation (transfers under way, running scripts, boxes waiting for an
// answer) ends at once, and what starts later fails at once.
//
// A thread belongs to the cancellation current on it: a frame's thread sets
// its own, and a CThread starts under the one of the thread that started it,
// so the player's control thread, its load threads and workers belong to the
// frame that made them. A player ends sooner than its frame (another
// presentation replaces it): it has a child of the frame's, which the
// frame's cancels too.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class CCancellation {
public:
    using Callback = std::function<void()>;

    CCancellation() = default;
    ~CCancellation();
    CCancellation(const CCancellation&) = delete;
    CCancellation& operator=(const CCancellation&) = delete;

    // One that the parent's cancel cancels too (none: one of its own).
    static std::shared_ptr<CCancellation> MakeChild(const std::shared_ptr<CCancellation>& parent);

    // Any thread, once: runs every watching callback on the calling thread.
    void Cancel();
    bool IsCancelled() const;

    // Registers what to do on Cancel and answers its key; when cancelled
    // already, runs it at once and answers 0.
    uint64_t Watch(Callback callback);
    // Once it returns, the callback of that key runs no more (a callback
    // under way on another thread is waited for).
    void Forget(uint64_t key);

    // The cancellation of the calling thread, or null.
    static std::shared_ptr<CCancellation> Current();
    // Whether the calling thread's cancellation has been cancelled: what it
    // does now ends for that, not for a failure of its own.
    static bool IsCurrentCancelled();

private:
    mutable std::mutex m_Lock;
    std::condition_variable m_CallbackDone;
    bool m_Cancelled = false;
    std::map<uint64_t, Callback> m_Callbacks;
    uint64_t m_NextKey = 1;
    uint64_t m_Running = 0;  // the key whose callback runs now
    std::thread::id m_Runner;
    std::shared_ptr<CCancellation> m_Parent;
    uint64_t m_ParentKey = 0;
};

// Makes a cancellation current on this thread for its lifetime.
class CCancellationScope {
public:
    explicit CCancellationScope(std::shared_ptr<CCancellation> cancellation);
    ~CCancellationScope();
    CCancellationScope(const CCancellationScope&) = delete;
    CCancellationScope& operator=(const CCancellationScope&) = delete;

private:
    std::shared_ptr<CCancellation> m_Saved;
};

// Watches a cancellation for as long as it lives; none: nothing.
class CCancellationWatch {
public:
    CCancellationWatch() = default;
    CCancellationWatch(std::shared_ptr<CCancellation> cancellation, CCancellation::Callback callback);
    ~CCancellationWatch() { Reset(); }
    CCancellationWatch(const CCancellationWatch&) = delete;
    CCancellationWatch& operator=(const CCancellationWatch&) = delete;

    // Watches another (Reset first).
    void Start(std::shared_ptr<CCancellation> cancellation, CCancellation::Callback callback);
    void Reset();
    bool IsCancelled() const { return m_Cancellation && m_Cancellation->IsCancelled(); }
    const std::shared_ptr<CCancellation>& GetCancellation() const { return m_Cancellation; }

private:
    std::shared_ptr<CCancellation> m_Cancellation;
    uint64_t m_Key = 0;
};
