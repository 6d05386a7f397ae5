// Doubles for tests that drive a control thread: a client that records what
// reaches it (in one ordered log, shared with the sleeps of the time source),
// a gate that holds the control thread inside a call until the test opens it,
// and a manual time source that logs its sleeps.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/threads/TimeSource.h"
#include "playback/controller/ControllerClient.h"

// Long enough that only a broken thread reaches it, on a busy machine too.
constexpr auto kGenerousWait = std::chrono::seconds(60);

struct CControllerEvent {
    std::string kind;  // "message", "idle", "frame", "spare", "discard", "sleep"
    int32_t id = 0;
    intptr_t parameter = 0;
    bool operator==(const CControllerEvent&) const = default;
};

class CControllerEventLog {
public:
    void Add(CControllerEvent event)
    {
        {
            std::lock_guard lock(m_Mutex);
            m_Events.push_back(std::move(event));
        }
        m_Changed.notify_all();
    }
    std::vector<CControllerEvent> Events() const
    {
        std::lock_guard lock(m_Mutex);
        return m_Events;
    }
    size_t Count(const std::string& kind) const
    {
        std::lock_guard lock(m_Mutex);
        size_t count = 0;
        for (const CControllerEvent& event : m_Events)
            count += event.kind == kind ? 1 : 0;
        return count;
    }
    // False when the condition did not come true within the generous wait.
    bool WaitFor(const std::function<bool(const std::vector<CControllerEvent>&)>& condition) const
    {
        std::unique_lock lock(m_Mutex);
        return m_Changed.wait_for(lock, kGenerousWait, [&] { return condition(m_Events); });
    }
    bool WaitForCount(const std::string& kind, size_t count) const
    {
        return WaitFor([&](const std::vector<CControllerEvent>& events) {
            size_t seen = 0;
            for (const CControllerEvent& event : events)
                seen += event.kind == kind ? 1 : 0;
            return seen >= count;
        });
    }

private:
    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_Changed;
    std::vector<CControllerEvent> m_Events;
};

// Closed until opened; Enter blocks while closed and tells the test it arrived.
class CGate {
public:
    void Enter()
    {
        std::unique_lock lock(m_Mutex);
        m_Entered = true;
        m_Changed.notify_all();
        m_Changed.wait(lock, [this] { return m_Open; });
    }
    bool WaitUntilEntered()
    {
        std::unique_lock lock(m_Mutex);
        return m_Changed.wait_for(lock, kGenerousWait, [this] { return m_Entered; });
    }
    void Open()
    {
        {
            std::lock_guard lock(m_Mutex);
            m_Open = true;
        }
        m_Changed.notify_all();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Entered = false;
    bool m_Open = false;
};

class CScriptedClient : public IControllerClient {
public:
    explicit CScriptedClient(CControllerEventLog& log) : m_Log(log) {}

    // Each runs on the control thread after the call was logged.
    std::function<void(int32_t, intptr_t)> onMessage;
    std::function<void()> onIdle;
    std::function<void()> onFrame;
    std::function<void()> onSpareTime;
    std::function<void(int32_t, intptr_t)> onDiscard;

    void OnControllerMessage(int32_t id, intptr_t parameter) override
    {
        m_Log.Add({"message", id, parameter});
        if (onMessage)
            onMessage(id, parameter);
    }
    void OnControllerIdle() override
    {
        m_Log.Add({"idle"});
        if (onIdle)
            onIdle();
    }
    void OnControllerFrame() override
    {
        m_Log.Add({"frame"});
        if (onFrame)
            onFrame();
    }
    void OnControllerSpareTime() override
    {
        m_Log.Add({"spare"});
        if (onSpareTime)
            onSpareTime();
    }
    void OnControllerDiscard(int32_t id, intptr_t parameter) override
    {
        m_Log.Add({"discard", id, parameter});
        if (onDiscard)
            onDiscard(id, parameter);
    }

private:
    CControllerEventLog& m_Log;
};

// A manual source whose sleeps are logged (and step the time as usual).
class CLoggedTimeSource : public CManualTimeSource {
public:
    explicit CLoggedTimeSource(CControllerEventLog& log) : m_Log(log) {}

    // Runs on the sleeping thread as a wakeable sleep begins, before it
    // looks for what would wake it.
    std::function<void()> onWakeableSleep;

    void Sleep(int32_t milliseconds) override
    {
        m_Log.Add({"sleep", milliseconds});
        CManualTimeSource::Sleep(milliseconds);
    }
    bool SleepUnlessWoken(int32_t milliseconds, const std::function<bool(int32_t)>& wait) override
    {
        if (onWakeableSleep)
            onWakeableSleep();
        return CManualTimeSource::SleepUnlessWoken(milliseconds, wait);
    }

private:
    CControllerEventLog& m_Log;
};
