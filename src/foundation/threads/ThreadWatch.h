// Blocking calls nobody can bound, and the owners that stop waiting for them.
//
// A read of a file on a share that stalls, or an open that nothing answers,
// may block for ever, and an owner that waits for the thread making it (to
// stop it, to close) would wait as long. The thread marks such a call with a
// COutsideWait; its owner waits through CThreadWatch::WaitForEnd, which gives
// the thread up once the call has lasted the grace. A thread given up goes no
// further once the call returns (nor into another one): it stays parked
// where it is for the rest of the process, so it never touches what its owner
// freed meanwhile. The marked call must therefore write only into memory of
// its own frame, never into a buffer its owner may free.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class CThreadWatch {
public:
    // How long a call may wait outside before its owner gives the thread up.
    static constexpr int32_t kOutsideWaitGraceMs = 500;

    // The calling thread's watch, made on its first use.
    static std::shared_ptr<CThreadWatch> Current();

    // Whether the thread has been inside a marked call for at least this long.
    bool IsWaitingOutside(int32_t forAtLeastMs = 0) const;
    // From now on the thread parks when its marked call returns, or at once
    // when it enters one.
    void GiveUp() { m_State.fetch_or(kGivenUp, std::memory_order_acq_rel); }
    // GiveUp, only while the thread is inside a marked call; false when it
    // is not (it then runs on, and is not given up).
    bool GiveUpInside();
    bool IsGivenUp() const { return (m_State.load(std::memory_order_acquire) & kGivenUp) != 0; }
    // Given up and parked for good: it never ends, and waits for it end at once.
    bool IsParked() const { return m_Parked.load(std::memory_order_acquire); }

    // Waits until the thread's work has ended: waitEnded waits at most the
    // milliseconds it is given and answers whether it has. Ends with false
    // when the limit passes (negative: none; what then becomes of the thread
    // is the caller's to decide), or when the thread has waited outside for
    // the grace and is still inside that call: it is then given up. On the
    // watched thread itself, false at once: it cannot wait for its own end.
    bool WaitForEnd(const std::function<bool(int32_t milliseconds)>& waitEnded, int32_t limitMs,
                    int32_t graceMs = kOutsideWaitGraceMs);

    // Threads parked after they were given up, in this process.
    static int32_t GetParkedCount();

    // What a given-up thread may still reach, kept for the rest of the process.
    static void KeepForever(std::shared_ptr<void> object);

private:
    friend class COutsideWait;

    // The given-up flag beside the depth of marked calls, in one word: a
    // thread leaving its call and an owner giving it up see each other.
    static constexpr uint32_t kGivenUp = 0x80000000u;
    std::atomic<uint32_t> m_State{0};
    std::atomic<int64_t> m_OutsideSinceMs{0};
    std::atomic<bool> m_Parked{false};
};

// Marks the calling thread as inside a call nobody can bound, for its scope.
class COutsideWait {
public:
    COutsideWait();
    // Parks the thread for good when it was given up meanwhile.
    ~COutsideWait();
    COutsideWait(const COutsideWait&) = delete;
    COutsideWait& operator=(const COutsideWait&) = delete;

private:
    std::shared_ptr<CThreadWatch> m_Watch;
};
