// Where clocks, timers and the control thread read the time.
//
// Production code uses the system's monotonic counter; tests hand a
// CManualTimeSource to the objects they drive and step it, so that frame
// timing and clock behaviour never depend on the speed of the machine.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

class ITimeSource {
public:
    virtual ~ITimeSource() = default;
    // A monotonic counter and its ticks per second (fixed for the source's life).
    virtual int64_t GetTicks() const = 0;
    virtual int64_t GetFrequency() const = 0;
    // Lets the given milliseconds pass: a real sleep, or a step of a manual source.
    virtual void Sleep(int32_t milliseconds) = 0;
    // Like Sleep, but ends early when woken. wait is the sleeper's own wait
    // (e.g. for a queued message) with a limit in milliseconds, answering
    // true when it was woken rather than timed out. True when woken.
    virtual bool SleepUnlessWoken(int32_t milliseconds, const std::function<bool(int32_t)>& wait) = 0;
};

// The system's monotonic counter in nanoseconds.
class CSystemTimeSource : public ITimeSource {
public:
    int64_t GetTicks() const override;
    int64_t GetFrequency() const override { return 1000000000; }
    void Sleep(int32_t milliseconds) override;
    bool SleepUnlessWoken(int32_t milliseconds, const std::function<bool(int32_t)>& wait) override;
};

// The one system source that every clock uses unless told otherwise.
ITimeSource& GetSystemTimeSource();

// A counter that moves only when told to. Safe to step from one thread while
// others read it.
class CManualTimeSource : public ITimeSource {
public:
    explicit CManualTimeSource(int64_t frequency = 1000000) : m_Frequency(frequency) {}

    int64_t GetTicks() const override { return m_Ticks.load(std::memory_order_acquire); }
    int64_t GetFrequency() const override { return m_Frequency; }
    // Sleeping steps the time instead of waiting.
    void Sleep(int32_t milliseconds) override { AdvanceMicroseconds(int64_t{milliseconds} * 1000); }
    // Never waits for real: what is already there wakes it at once, with no
    // time passed; otherwise the whole time passes in one step.
    bool SleepUnlessWoken(int32_t milliseconds, const std::function<bool(int32_t)>& wait) override
    {
        if (wait(0))
            return true;
        Sleep(milliseconds);
        return false;
    }

    void AdvanceTicks(int64_t ticks) { m_Ticks.fetch_add(ticks, std::memory_order_acq_rel); }
    void AdvanceMicroseconds(int64_t microseconds) { AdvanceTicks(microseconds * m_Frequency / 1000000); }
    void AdvanceMilliseconds(int64_t milliseconds) { AdvanceMicroseconds(milliseconds * 1000); }
    void SetTicks(int64_t ticks) { m_Ticks.store(ticks, std::memory_order_release); }

private:
    const int64_t m_Frequency;
    std::atomic<int64_t> m_Ticks{0};
};
