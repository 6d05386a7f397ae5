/*
 * Plays a presentation's bytes through a real player from the calling thread and gathers what
 * happens as lines in one shared log. The host double, the listening script manager and the driver
 * itself append to that log, and the driver also searches it to learn that the load has ended,
 * that a restart is due or that the extra frames may stop. A run goes in a fixed order: services,
 * player, window, stream, load wait, time step, frames, host scripts and last callback. The log is
 * turned into the result's text before the player is destroyed.
 */
#include "presentations/TraceDriver.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "foundation/math/Matrix44.h"
#include "foundation/threads/TimeSource.h"
#include "playback/LoadDoubles.h"
#include "playback/player/Player.h"
#include "playback/player/PlayerHost.h"
#include "playback/player/PlayerMessageFilter.h"
#include "playback/presentation/Presentation.h"
#include "playback/presentation/ScriptManager.h"
#include "properties/attributes/Attribute.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/Event.h"
#include "properties/events/EventController.h"
#include "properties/events/EventParameters.h"
#include "properties/events/EventTargets.h"
#include "properties/events/IEventListener.h"
#include "render/RecordingRenderContext.h"
#include "script/dom/DOMManager.h"

namespace tracetest {
namespace {

// Generous for a sanitizer build on a busy machine: waits end as soon as
// what they wait for has come.
constexpr auto kWait = std::chrono::seconds(60);

// The one place the player's threads and the test's thread meet, so the mutex guards each access
// to the lines. Lines are appended and never removed, which keeps an index taken from Count()
// usable as a starting point for Holds() later.
class CTraceLog {
public:
    void Add(std::string line)
    {
        {
            std::lock_guard lock(m_Mutex);
            m_Lines.push_back(std::move(line));
        }
        // Notified after the inner scope has released the mutex, so a woken waiter can take it at
        // once.
        m_Changed.notify_all();
    }
    // Whether a line beginning with one of the prefixes came in time.
    bool WaitForPrefix(const std::vector<std::string>& prefixes)
    {
        std::unique_lock lock(m_Mutex);
        // The predicate is tested before the first sleep and under the lock, so a line logged
        // before this call counts too and no wake-up is lost. When kWait runs out without a match
        // the answer is false.
        return m_Changed.wait_for(lock, kWait, [&] {
            for (const std::string& line : m_Lines)
                for (const std::string& prefix : prefixes)
                    if (line.rfind(prefix, 0) == 0)
                        return true;
            return false;
        });
    }
    // Among the lines from the first given on.
    bool Holds(const std::string& text, size_t from = 0) const
    {
        std::lock_guard lock(m_Mutex);
        // A start at or past the end finds nothing. An empty text would match the first line
        // looked at, so callers test for an empty option before they rely on the answer.
        for (size_t i = from; i < m_Lines.size(); ++i)
            if (m_Lines[i].find(text) != std::string::npos)
                return true;
        return false;
    }
    size_t Count() const
    {
        std::lock_guard lock(m_Mutex);
        return m_Lines.size();
    }
    // Hands out a copy, so the caller can walk the lines without the lock while other threads go
    // on adding.
    std::vector<std::string> Lines() const
    {
        std::lock_guard lock(m_Mutex);
        return m_Lines;
    }

private:
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<std::string> m_Lines;
};

std::string Quoted(const CString& text)
{
    return "\"" + text.ToUtf8() + "\"";
}

// Formats a call as name and arguments: Call("Notify", 3, 7) gives "Notify(3, 7)". The separator
// starts empty and becomes ", " after the first value, so nothing leads or trails the list. With
// no values the fold does nothing, leaving "Beep()" and an unused separator, hence the attribute.
template <class... Values>
std::string Call(const char* name, const Values&... values)
{
    std::ostringstream line;
    line << name << "(";
    [[maybe_unused]] const char* separator = "";
    ((line << separator << values, separator = ", "), ...);
    line << ")";
    return line.str();
}

// Writes each call down and gives a fixed answer, so a trace does not depend on a user or a real
// window. It holds the log by reference, so the log must outlive it.
class CTraceHost : public IPlayerHost {
public:
    CTraceHost(CTraceLog& log, int32_t mouseX, int32_t mouseY) : m_Log(log), m_MouseX(mouseX), m_MouseY(mouseY) {}

    void Alert(const CString& text) override { m_Log.Add(Call("Alert", Quoted(text))); }
    void Output(const CString& text) override { m_Log.Add(Call("Output", Quoted(text))); }
    void Beep() override { m_Log.Add(Call("Beep")); }
    uint8_t Confirm(const CString& text) override
    {
        m_Log.Add(Call("Confirm", Quoted(text)));
        return 0;
    }
    void Prompt(const CString& text, const CString& defaultText, int32_t capacity, char16_t* buffer) override
    {
        m_Log.Add(Call("Prompt", Quoted(text), Quoted(defaultText), capacity));
        // Answers with an empty string: the terminator is written only when there is a buffer with
        // room for at least one character.
        if (buffer && capacity > 0)
            buffer[0] = 0;
    }
    uint8_t Request(int32_t value) override
    {
        m_Log.Add(Call("Request", value));
        return 0;
    }
    void ExternalCommand(const CString& command, const CString& parameter) override
    {
        m_Log.Add(Call("ExternalCommand", Quoted(command), Quoted(parameter)));
    }
    uint8_t Navigate(const CNavigateRequest&) override
    {
        m_Log.Add(Call("Navigate"));
        return 0;
    }
    void ReportScriptError(const CScriptErrorReport& report) override
    {
        m_Log.Add(Call("ReportScriptError", Quoted(report.fileName), report.line, Quoted(report.message)));
    }
    void Notify(int32_t code, int32_t value) override { m_Log.Add(Call("Notify", code, value)); }
    bool GetContainerInfo(IPlayerContainerInfo**) override
    {
        m_Log.Add(Call("GetContainerInfo"));
        return false;
    }
    // Where the options put the pointer (outside the window unless they say).
    void GetMousePosition(int32_t& x, int32_t& y) override
    {
        m_Log.Add(Call("GetMousePosition"));
        x = m_MouseX;
        y = m_MouseY;
    }
    void SetCursor(int32_t cursor) override { m_Log.Add(Call("SetCursor", cursor)); }
    void OnLoadStatus(int32_t kind, const CString& text, int32_t value) override
    {
        m_Log.Add(Call("OnLoadStatus", kind, Quoted(text), value));
    }
    void SetStatus(int32_t status) override { m_Log.Add(Call("SetStatus", status)); }
    void OnError(uint32_t code, int32_t cause, const char16_t*, const char16_t*, int32_t, const char*) override
    {
        std::ostringstream hex;
        // Both numbers go into one string, with the comma put in by hand, because Call() formats
        // in decimal. A code of 16 with a cause of -1 reads "OnError(0x10, 0xffffffff)". The
        // remaining arguments are left out of the line.
        hex << std::hex << "0x" << code << ", 0x" << static_cast<uint32_t>(cause);
        m_Log.Add(Call("OnError", hex.str()));
    }
    void NegotiateRenderer(const CRendererInfo& info) override
    {
        m_Log.Add(Call("NegotiateRenderer", info.kind, info.secondValue, int{info.fitToWindow}, int{info.fallback}));
    }
    void SetRenderer(const CRendererInfo& info) override
    {
        m_Log.Add(Call("SetRenderer", info.kind, info.secondValue, int{info.fitToWindow}, int{info.fallback}));
    }

private:
    CTraceLog& m_Log;
    int32_t m_MouseX;
    int32_t m_MouseY;
};

class CTraceListener : public IEventListener {
public:
    explicit CTraceListener(CTraceLog& log) : m_Log(log) {}
    bool OnEvent(const CEvent& event) override
    {
        std::ostringstream line;
        line << "event ";
        switch (event.GetId()) {
            case kEventOnUpdate:
                line << "onUpdate deltaTime=" << GetEventDeltaTime(event);
                break;
            case kEventOnGlobalFreeze:
                line << "onGlobalFreeze";
                break;
            case kEventOnGlobalThaw:
                line << "onGlobalThaw";
                break;
            case kEventOnLoadProgress:
                line << "onLoadProgress percentDone=" << GetEventPercentDone(event);
                break;
            case kEventOnLoadError:
                // The hex format stays on this stream, which is local to the call, so it can't
                // leak into the decimal numbers of later events.
                line << "onLoadError errorCode=" << std::hex << "0x" << static_cast<uint32_t>(GetEventErrorCode(event));
                break;
            case kEventOnLoadComplete:
                line << "onLoadComplete";
                break;
            default:
                line << event.GetId();
                break;
        }
        m_Log.Add(line.str());
        return false;
    }

private:
    CTraceLog& m_Log;
};

// Scripting that only listens: the presentation's global frame events and
// its own load events.
class CListeningScriptManager : public IScriptManager {
public:
    explicit CListeningScriptManager(CTraceLog& log) : m_Listener(log) {}

    void InitializeScripting(const CScriptingSetup& setup) override
    {
        // If the services are null or not a CPresentation the registry stays null: nothing is
        // registered, and ShutdownScripting() then has nothing to undo.
        auto* presentation = dynamic_cast<CPresentation*>(setup.services);
        m_Registry = presentation ? presentation->GetEventRegistry() : nullptr;
        if (!m_Registry)
            return;
        // Load events are heard under the presentation's own id, unlike the frame events on the
        // global target. The id is kept because removal must name the same target.
        m_LoadTarget = presentation->GetGuid();
        for (int32_t id : kGlobalEvents)
            m_Registry->AddListener(g_GlobalEventTarget, id, &m_Listener);
        for (int32_t id : kLoadEvents)
            m_Registry->AddListener(m_LoadTarget, id, &m_Listener);
    }
    void ShutdownScripting() override
    {
        if (!m_Registry)
            return;
        for (int32_t id : kGlobalEvents)
            m_Registry->RemoveListener(g_GlobalEventTarget, id, &m_Listener);
        for (int32_t id : kLoadEvents)
            m_Registry->RemoveListener(m_LoadTarget, id, &m_Listener);
        // Cleared so that a second shutdown returns early instead of removing the listeners again.
        m_Registry = nullptr;
    }

private:
    static constexpr int32_t kGlobalEvents[] = {kEventOnUpdate, kEventOnGlobalFreeze, kEventOnGlobalThaw};
    static constexpr int32_t kLoadEvents[] = {kEventOnLoadProgress, kEventOnLoadError, kEventOnLoadComplete};

    // Registered by address, so it must stay in place from InitializeScripting() until
    // ShutdownScripting() has removed it.
    CTraceListener m_Listener;
    CEventController* m_Registry = nullptr;
    CGUID m_LoadTarget;
};

void TraceDrawnItems(CTraceLog& log, int32_t frame, const RecordedFrame& drawn)
{
    for (const RecordedBatch& batch : drawn.batches) {
        for (size_t i = 0; i < batch.items.size(); ++i) {
            // drawnBy runs parallel to items: entry i names what drew item i. Items without a
            // transform have no position to report and are passed over.
            if (batch.drawnBy[i] != "model" || !batch.items[i].transform)
                continue;
            const CVector3 at = batch.items[i].transform->GetTranslation();
            log.Add(Call("Drawn", frame, "\"model\"", at.x, at.y, at.z));
        }
    }
}

}  // namespace

CTraceResult RunTrace(const std::vector<uint8_t>& file, const CTraceOptions& options)
{
    CTraceResult result;
    // The time source, log, host and factories are declared before the player, which uses them
    // through pointers and references. Locals are destroyed in reverse order, so they outlive it
    // on every return path.
    CManualTimeSource time;
    CTraceLog log;
    CTraceHost host(log, options.mouseX, options.mouseY);
    CScopedScriptManagerFactory scripts([&log, &options]() -> std::unique_ptr<IScriptManager> {
        if (options.scripting)
            return std::make_unique<CDOMManager>();
        return std::make_unique<CListeningScriptManager>(log);
    });
    CPlayerServiceBundle services;
    services.timeSource = &time;
    services.host = &host;
    services.videoBackend = options.videoBackend;
    // Read by the test's thread only between steps, while the control
    // thread waits for the next one.
    std::atomic<CDrawRecordingContext*> drawn{nullptr};
    services.renderContextFactory = [&drawn](CRendererInfo& info, const CString& rasterizerPath) {
        std::unique_ptr<CRenderContext> context = MakeDrawRecordingContext(info, rasterizerPath);
        // Only a borrowed pointer is kept, as the context itself goes to the caller. A later
        // context replaces it, and it is null if the context is of another type, which the step
        // checks before reading a frame.
        drawn = dynamic_cast<CDrawRecordingContext*>(context.get());
        return context;
    };

    CPlayer player(services);
    player.SetClientMode(options.clientMode);
    // Without a controller there is nothing to step: the result goes back with empty text and
    // completed false, after the client mode is reset as on the normal path.
    if (!player.OnCreate(0, nullptr, nullptr) || !player.GetController()) {
        player.SetClientMode(0);
        return result;
    }
    player.GetController()->SetFrameRate(0);
    player.AttachWindow(1, &options.view);

    auto stream = std::make_unique<playtest::COwnedInput>(file);
    // An id of 0 means no load was started. The stream then stays with the unique_ptr, the wait
    // below is skipped and no frame is stepped.
    const int32_t id = player.OpenStream(stream.get(), CString(options.address.c_str()), 0);
    if (id != 0)
        static_cast<void>(stream.release());  // the load owns it now
    // The comma belongs to the prefix: "OnLoadStatus(3," does not match a kind such as 30.
    bool completed = id != 0 && log.WaitForPrefix({"OnLoadStatus(3,", "OnLoadStatus(4,"});

    int32_t timeStep = options.fixedTimeStep;
    player.DoOption(CPlayer::kOptionFixedTimeStep, &timeStep);
    bool restarted = false;
    size_t counted = 0;  // the first line untilTraced may be in
    const auto step = [&](int32_t frame) {
        if (!restarted && !options.restartWhenTraced.empty() && log.Holds(options.restartWhenTraced)) {
            restarted = true;
            // Counted before the restart is asked for, so lines the restart itself brings about
            // already count for untilTraced.
            counted = log.Count();
            player.RestartPresentation();
        }
        player.Step();
        // Handled after the step's frame: the control thread's own order.
        result.presentationTime = player.GetPresentationTime();
        if (options.traceDrawnItems && drawn.load())
            TraceDrawnItems(log, frame, drawn.load()->GetLastFrame());
        if (options.waitAfterFrameMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(options.waitAfterFrameMs));
        if (options.afterFrame)
            options.afterFrame(frame, player);
    };
    // Within a frame the commands go first, then the clicks, then the step. An entry whose
    // beforeFrame is not below options.frames is never sent, as the extra frames further down
    // don't look at these lists: with 16 frames, the last usable number is 15.
    for (int32_t frame = 0; completed && frame < options.frames; ++frame) {
        for (const CTraceCommand& command : options.hostCommands) {
            if (command.beforeFrame == frame)
                player.SendCommand(CString(command.command.c_str()), CString(command.parameter.c_str()));
        }
        for (const CTraceClick& click : options.clicks) {
            if (click.beforeFrame != frame)
                continue;
            const CMouseMessage press(IInputMessage::kLeftDown, click.x, click.y);
            const CMouseMessage release(IInputMessage::kLeftUp, click.x, click.y);
            player.FilterInput(&press);
            player.FilterInput(&release);
        }
        step(frame);
    }
    // Work on threads of its own ends when it ends: the frames go on until it is traced.
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    // With a restart asked for, the text alone is not enough: until the restart has happened
    // counted is still 0, and a line from the first run would end the wait too early.
    const auto waited = [&] {
        return log.Holds(options.untilTraced, counted) && (restarted || options.restartWhenTraced.empty());
    };
    // Numbering carries on from the frames above, so after 16 frames (0 to 15) the first extra one
    // is 16. The deadline is looked at between frames and does not cut a step short.
    for (int32_t frame = options.frames;
         completed && !options.untilTraced.empty() && !waited() && std::chrono::steady_clock::now() < deadline; ++frame)
        step(frame);
    // Asked once more so that the time is filled in even when no frame was stepped.
    result.presentationTime = player.GetPresentationTime();
    result.completed = completed;
    for (const std::u16string& script : options.hostScripts) {
        int32_t length = 0;
        const bool answered = player.EvaluateScript(CString(script.c_str()), &length);
        log.Add(Call("EvaluateScript", answered ? 1 : 0, Quoted(player.GetScriptResult())));
    }
    if (options.afterFrames)
        options.afterFrames(player);

    // Built by the same Call() as the logged line, so the whole line can be compared. With id 7,
    // only the activation line ending in "7)" is rewritten to "<id>)"; a 7 in other lines stays.
    const std::string activated = Call("Notify", IPlayerHost::kNotifyPresentationActivated, id);
    for (const std::string& line : log.Lines())
        result.text +=
            (line == activated ? Call("Notify", IPlayerHost::kNotifyPresentationActivated, "<id>") : line) + "\n";
    // Destroyed after the text has been put together, so lines logged during the shutdown are not
    // part of the trace.
    player.Destroy();
    player.SetClientMode(0);
    return result;
}

std::string ReadExpectedTrace(const std::string& name)
{
    const char* root = std::getenv("ZM_TEST_SOURCE_DIR");
    if (!root)
        return std::string();
    std::ifstream in(std::string(root) + "/tests/presentations/" + name);
    std::ostringstream text;
    // A file that could not be opened inserts no characters, so it gives an empty string, just as
    // an unset ZM_TEST_SOURCE_DIR does.
    text << in.rdbuf();
    return text.str();
}

}  // namespace tracetest
