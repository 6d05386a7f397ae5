// Recording services for player tests: a host, render contexts made by a
// recording factory, and a presentation whose player-facing operations note
// the thread they run on. Every record is guarded: the control thread writes
// while the test reads.
#pragma once

#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "foundation/errors/ZVException.h"
#include "playback/controller/ControllerDoubles.h"
#include "playback/player/PlayerHost.h"
#include "playback/player/PlayerServiceBundle.h"
#include "playback/player/RenderContext.h"
#include "playback/presentation/Presentation.h"

// One call: its name, the thread (kernel id) it ran on, and values.
struct CCall {
    std::string name;
    uint32_t thread = 0;
    std::vector<int64_t> values;
};

// Cast to unsigned so that the id fits CCall::thread and can be compared with it directly.
inline uint32_t CurrentThread()
{
    return static_cast<uint32_t>(gettid());
}

// One mutex guards the whole record, and readers get copies, so a test can go through a result
// while other threads keep adding. The log must outlive every double that holds a reference to it.
class CCallLog {
public:
    // The thread id is read here, on the caller's own thread, so a record shows where the
    // operation ran and not who looked at it.
    void Add(std::string name, std::vector<int64_t> values = {})
    {
        {
            std::lock_guard lock(m_Mutex);
            m_Calls.push_back({std::move(name), CurrentThread(), std::move(values)});
        }
        // Notified after the lock is released, so a woken waiter does not run straight into a
        // mutex that is still held.
        m_Changed.notify_all();
    }
    // Returns a copy made under the lock: a reference would let the caller read the vector while
    // another thread's push_back moves its storage.
    std::vector<CCall> Calls() const
    {
        std::lock_guard lock(m_Mutex);
        return m_Calls;
    }
    // Filters a snapshot and keeps the order of the calls; no match gives an empty vector. Calls()
    // takes and releases the lock itself, so this must not hold it too: std::mutex is not
    // recursive.
    std::vector<CCall> Named(const std::string& name) const
    {
        std::vector<CCall> found;
        for (const CCall& call : Calls())
            if (call.name == name)
                found.push_back(call);
        return found;
    }
    // Waits for one call that matches in both name and the full list of values. The condition is
    // tested before the first wait, so a call already logged answers at once; false means the time
    // ran out.
    bool WaitForCall(const std::string& name, const std::vector<int64_t>& values) const
    {
        std::unique_lock lock(m_Mutex);
        return m_Changed.wait_for(lock, kGenerousWait, [&] {
            for (const CCall& call : m_Calls)
                if (call.name == name && call.values == values)
                    return true;
            return false;
        });
    }
    // True once at least count calls of that name are logged, including those from before the
    // wait. A count of 0 is met at once.
    bool WaitFor(const std::string& name, size_t count = 1) const
    {
        std::unique_lock lock(m_Mutex);
        return m_Changed.wait_for(lock, kGenerousWait, [&] {
            size_t seen = 0;
            for (const CCall& call : m_Calls)
                seen += call.name == name ? 1 : 0;
            return seen >= count;
        });
    }

private:
    // Mutable, as are the condition's waits, so that the const readers can lock.
    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_Changed;
    std::vector<CCall> m_Calls;
};

class CRecordingHost : public IPlayerHost {
public:
    explicit CRecordingHost(CCallLog& log) : m_Log(log) {}
    void Notify(int32_t code, int32_t value) override { m_Log.Add("Notify", {code, value}); }
    // Only the length of the text is logged, since a record holds integers alone.
    void OnLoadStatus(int32_t kind, const CString& text, int32_t value) override
    {
        m_Log.Add("OnLoadStatus", {kind, text.GetLength(), value});
    }
    void SetStatus(int32_t status) override { m_Log.Add("SetStatus", {status}); }
    // The code widens from unsigned to 64 bits, so 0x80004005 is logged as 2147500037 and not as a
    // negative number. The texts are dropped.
    void OnError(uint32_t code, int32_t cause, const char16_t*, const char16_t*, int32_t, const char*) override
    {
        m_Log.Add("OnError", {code, cause});
    }
    void NegotiateRenderer(const CRendererInfo& info) override { m_Log.Add("NegotiateRenderer", Values(info)); }
    void SetRenderer(const CRendererInfo& info) override { m_Log.Add("SetRenderer", Values(info)); }
    // The order matters to the tests, which read the kind as element 0.
    static std::vector<int64_t> Values(const CRendererInfo& info)
    {
        return {info.kind, info.secondValue, info.fitToWindow, info.fallback};
    }

private:
    CCallLog& m_Log;
};

// Logs its making, its calls and its end under "context <kind> ..." names.
class CRecordingRenderContext : public CRenderContext {
public:
    // The log and the kind must be set in the initializer list, because the body already logs
    // through them.
    CRecordingRenderContext(CCallLog& log, int32_t kind, bool failCreate)
        : m_Log(log), m_Kind(kind), m_FailCreate(failCreate)
    {
        Add("made");
    }
    // Writes to the log even when the player drops the context during its own teardown, so the log
    // has to be declared before the player.
    ~CRecordingRenderContext() override { Add("destroyed"); }

    // Logs before it throws, so an attempt to open that fails still leaves its record.
    void Create(WindowHandle window, const CPixelRect& rect) override
    {
        Add("Create", {static_cast<int64_t>(window), rect.left, rect.top, rect.right, rect.bottom});
        if (m_FailCreate)
            ZV_THROW(kErrorDeviceFailure, "a device that fails");
    }
    void Destroy() override {}
    void Render() override { Add("Render"); }
    void SetTargetRect(const CPixelRect&) override {}
    void SetViewRect(const CPixelRect&) override {}
    void SetFlip(int32_t, int32_t) override {}
    void SetClipRect(const CPixelRect& rect) override
    {
        Add("SetClipRect", {rect.left, rect.top, rect.right, rect.bottom});
    }
    void SetScaleMode(int32_t) override {}
    void SetClearColor(float, float, float) override {}
    void SetOption(bool) override {}
    void SetSampleCount(int32_t) override {}
    void SetStateOption(bool) override {}
    // A fixed size, whatever rectangle the context was opened with.
    void GetSurfaceSize(int32_t& width, int32_t& height) override
    {
        width = 640;
        height = 480;
    }
    void SetFrameStatistics(CFrameRecord*) override {}
    void Submit(const RenderItem&) override {}
    void ReadPixels(void*, int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        Add("ReadPixels", {x, y, width, height});
    }
    void Flush() override { Add("Flush"); }
    void DropPresentationResources() override { Add("DropPresentationResources"); }
    void BeginFrame() override {}
    void EndFrame() override {}

private:
    // Puts the kind into the name, so calls to different contexts can be told apart: kind 4 and
    // "made" give "context 4 made".
    void Add(const std::string& what, std::vector<int64_t> values = {})
    {
        m_Log.Add("context " + std::to_string(m_Kind) + " " + what, std::move(values));
    }
    CCallLog& m_Log;
    int32_t m_Kind;
    bool m_FailCreate;
};

// Makes recording contexts of kinds 2 to 4 (the automatic kind becomes 2);
// contexts of the kinds in failCreate raise a device failure when opened.
inline RenderContextFactory RecordingContextFactory(CCallLog& log, std::set<int32_t> failCreate = {})
{
    // The failing kinds are captured by value because the factory outlives this call; the log is
    // captured by reference and must outlive the factory.
    return [&log, failCreate](CRendererInfo& info, const CString& rasterizerPath) -> std::unique_ptr<CRenderContext> {
        // Written back through the reference, so the caller learns which kind the automatic choice
        // became.
        if (info.kind == CRendererInfo::kAutomatic)
            info.kind = CRendererInfo::kOpenGL;
        // Logged before the range check, so a refused kind counts as a factory call too.
        log.Add("factory", {info.kind, rasterizerPath.GetLength()});
        if (info.kind < CRendererInfo::kOpenGL || info.kind > CRendererInfo::kSoftware)
            return nullptr;
        return std::make_unique<CRecordingRenderContext>(log, info.kind, failCreate.count(info.kind) != 0);
    };
}

// Notes the thread of every operation the player calls on it.
class CRecordingPresentation : public CPresentation {
public:
    explicit CRecordingPresentation(CCallLog& log) : m_Log(log) {}

    // Answers 32 whatever mode was set on the presentation.
    int32_t GetScaleMode() override
    {
        m_Log.Add("GetScaleMode");
        return 32;
    }
    void SetSceneOption(bool option) override { m_Log.Add("SetSceneOption", {option}); }
    void SetFixedTimeStep(int32_t milliseconds) override { m_Log.Add("SetFixedTimeStep", {milliseconds}); }
    int32_t GetCurrentTime() override
    {
        m_Log.Add("GetCurrentTime");
        return m_Time;
    }
    // Returns the time it replaces: a first call with 1000 returns 250, and GetCurrentTime then
    // answers 1000.
    int32_t SetCurrentTime(int32_t milliseconds) override
    {
        m_Log.Add("SetCurrentTime", {milliseconds});
        return std::exchange(m_Time, milliseconds);
    }
    // Logged before the hook runs, so a test waiting for "Restart" can wake while the hook is
    // still busy on the calling thread.
    void Restart() override
    {
        m_Log.Add("Restart");
        if (onRestart)
            onRestart();
    }
    // Runs nothing: the text itself becomes the result that GetScriptResult hands back. The length
    // is optional, and the answer is true for any text.
    bool EvaluateScript(const CString& text, int32_t* resultLength) override
    {
        m_Log.Add("EvaluateScript", {text.GetLength()});
        m_Result = text;
        if (resultLength)
            *resultLength = text.GetLength();
        return true;
    }
    CString GetScriptResult() override
    {
        m_Log.Add("GetScriptResult");
        return m_Result;
    }

    std::function<void()> onRestart;

private:
    CCallLog& m_Log;
    int32_t m_Time = 250;
    CString m_Result;
};

// Services whose contexts and host record into the log.
inline CPlayerServiceBundle RecordingServices(CCallLog& log, IPlayerHost& host, std::set<int32_t> failCreate = {})
{
    // The bundle keeps a pointer to the host and a factory that refers to the log, so both must
    // outlive the player built from it.
    CPlayerServiceBundle services;
    services.renderContextFactory = RecordingContextFactory(log, std::move(failCreate));
    services.host = &host;
    return services;
}
