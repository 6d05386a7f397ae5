#include "script/engine/ScriptRuntime.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>

#include "foundation/errors/Log.h"
#include "foundation/errors/ZVException.h"
#include "foundation/threads/SignalStack.h"
#include "script/engine/ScriptMemoryCap.h"
#include "script/engine/SelfHostedCodeCache.h"

extern const JSClass kGlobalScriptClass;

namespace {

// The engine's process-wide start. It shuts down when the process exits,
// after the exiting thread's context is gone (thread-local objects end before
// exit handlers run); the engine's own helper threads must stop before its
// static objects are destroyed.
bool StartEngineOnce()
{
    static const bool started = [] {
        if (!JS_Init())
            return false;
        std::atexit([] { JS_ShutDown(); });
        return true;
    }();
    return started;
}

// Room the engine may use of this thread's stack before it reports "too much
// recursion": most of the stack, leaving a margin for our own frames.
size_t NativeStackQuota()
{
    size_t stackSize = 1u << 20;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &stackSize);
        pthread_attr_destroy(&attr);
    }
    constexpr size_t kMargin = 256u << 10;
    return stackSize > 2 * kMargin ? stackSize - kMargin : stackSize / 2;
}

thread_local std::unique_ptr<CScriptRuntime> t_Runtime;

std::atomic<uint32_t> g_HeapThreshold{CScriptCollectionThresholds().heapMegabytes};
std::atomic<uint32_t> g_NativeThreshold{CScriptCollectionThresholds().nativeMegabytes};

void ApplyCollectionThresholds(JSContext* cx)
{
    if (const uint32_t heap = g_HeapThreshold.load())
        JS_SetGCParameter(cx, JSGC_ALLOCATION_THRESHOLD, heap);
    if (const uint32_t native = g_NativeThreshold.load())
        JS_SetGCParameter(cx, JSGC_MALLOC_THRESHOLD_BASE, native);
}

}  // namespace

void SetScriptCollectionThresholds(const CScriptCollectionThresholds& thresholds)
{
    g_HeapThreshold.store(thresholds.heapMegabytes);
    g_NativeThreshold.store(thresholds.nativeMegabytes);
}

CScriptCollectionThresholds GetScriptCollectionThresholds()
{
    return {g_HeapThreshold.load(), g_NativeThreshold.load()};
}

CScriptCollectionStats GetScriptCollectionStats()
{
    CScriptRuntime* runtime = CScriptRuntime::ExistingForThisThread();
    return runtime ? runtime->GetCollectionStats() : CScriptCollectionStats();
}

CScriptRuntime& CScriptRuntime::ForThisThread()
{
    if (!t_Runtime)
        t_Runtime.reset(new CScriptRuntime());
    return *t_Runtime;
}

CScriptRuntime* CScriptRuntime::ExistingForThisThread()
{
    return t_Runtime.get();
}

CScriptRuntime::CScriptRuntime() : m_Owner(std::this_thread::get_id())
{
    ZV_CHECK(StartEngineOnce(), kErrorScriptEngine, "the script engine did not start");
    m_Cx = JS_NewContext(JS::DefaultHeapMaxBytes);
    ZV_CHECK(m_Cx != nullptr, kErrorScriptEngine, "no script engine context");
    JS_SetContextPrivate(m_Cx, this);
    JS_SetNativeStackQuota(m_Cx, NativeStackQuota());
    if (!InitSelfHostedCodeFromCache(m_Cx)) {
        // Kept code the engine refused: a fresh context compiles its own.
        JS_DestroyContext(m_Cx);
        m_Cx = JS_NewContext(JS::DefaultHeapMaxBytes);
        ZV_CHECK(m_Cx != nullptr, kErrorScriptEngine, "no script engine context");
        JS_SetContextPrivate(m_Cx, this);
        JS_SetNativeStackQuota(m_Cx, NativeStackQuota());
        if (!JS::InitSelfHostedCode(m_Cx)) {
            JS_DestroyContext(m_Cx);
            m_Cx = nullptr;
            ZV_THROW(kErrorScriptEngine, "the script engine context did not start");
        }
    }
    if (!JS_AddInterruptCallback(m_Cx, &CScriptRuntime::InterruptCallback)) {
        JS_DestroyContext(m_Cx);
        m_Cx = nullptr;
        ZV_THROW(kErrorScriptEngine, "the script engine context did not start");
    }
    JS_SetGCCallback(m_Cx, &CScriptRuntime::OnGarbageCollection, this);
    ApplyCollectionThresholds(m_Cx);
    m_Watchdog = std::thread([this] {
        EnsureThreadSignalStack();
        WatchdogLoop();
    });
    // Safe from any thread, like the watchdog's request.
    m_Closing.Start(CCancellation::Current(), [cx = m_Cx] { JS_RequestInterruptCallback(cx); });
}

CScriptRuntime::~CScriptRuntime()
{
    m_Closing.Reset();
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
    }
    m_Wake.notify_all();
    if (m_Watchdog.joinable())
        m_Watchdog.join();
    if (m_Cx)
        JS_DestroyContext(m_Cx);
}

void CScriptRuntime::CheckThread() const
{
    ZV_CHECK(std::this_thread::get_id() == m_Owner, kErrorScriptEngine, "script engine used from another thread");
}

void CScriptRuntime::WatchdogLoop()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    while (!m_Stop) {
        if (!m_Running) {
            m_Wake.wait(lock);
            continue;
        }
        // While a script runs: a look at its memory each period, and the
        // time limit when it comes.
        auto wakeAt = std::chrono::steady_clock::now() + kMemoryCheckPeriod;
        if (m_Armed && m_Deadline < wakeAt)
            wakeAt = m_Deadline;
        if (m_Wake.wait_until(lock, wakeAt) != std::cv_status::timeout || m_Stop || !m_Running)
            continue;
        // Safe from any thread: the engine only sets a flag that the
        // running script checks at its next loop edge or call.
        if (m_Armed && std::chrono::steady_clock::now() >= m_Deadline) {
            m_Armed = false;
        } else {
            m_MemoryCheckDue.store(true);
        }
        JS_RequestInterruptCallback(m_Cx);
    }
}

void CScriptRuntime::StartClock(std::chrono::milliseconds limit)
{
    m_LimitHit = false;
    m_LimitReported = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Running = true;
        // With no limit the watchdog sleeps and the deadline never comes.
        m_Armed = limit > std::chrono::milliseconds::zero();
        m_Deadline = m_Armed ? std::chrono::steady_clock::now() + limit : std::chrono::steady_clock::time_point::max();
    }
    m_Wake.notify_all();
    // Scripts end with the work they run for (a presentation's run, inside
    // the frame's): the watch follows the thread's cancellation.
    if (const std::shared_ptr<CCancellation> current = CCancellation::Current();
        current && current != m_Closing.GetCancellation())
        m_Closing.Start(current, [cx = m_Cx] { JS_RequestInterruptCallback(cx); });
    // A script that starts while its work ends ends at its first step.
    if (m_Closing.IsCancelled())
        JS_RequestInterruptCallback(m_Cx);
}

void CScriptRuntime::StopClock()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Running = false;
    m_Armed = false;
}

bool CScriptRuntime::InterruptCallback(JSContext* cx)
{
    auto* self = static_cast<CScriptRuntime*>(JS_GetContextPrivate(cx));
    if (!self)
        return true;
    // The frame closes: the script ends without a report, uncaught.
    if (self->m_Closing.IsCancelled())
        return false;
    if (self->m_MemoryCheckDue.exchange(false) && !self->CheckMemory(cx))
        return false;
    if (!self->m_LimitHit) {
        std::lock_guard<std::mutex> lock(self->m_Mutex);
        if (!self->m_Running || std::chrono::steady_clock::now() < self->m_Deadline)
            return true;  // the engine's own interrupts (collector slices)
    }
    if (!self->m_LimitHit) {
        self->m_LimitHit = true;
        self->m_LimitReport = CScriptErrorRecord();
        self->m_LimitReport.message = CString(kScriptTimeLimitText);
        ScriptAdapter::CurrentScriptPosition(cx, &self->m_LimitReport.file, &self->m_LimitReport.line,
                                             &self->m_LimitReport.column);
    }
    // Returning false without an exception ends the script; no try or
    // finally of the script can catch it.
    return false;
}

bool CScriptRuntime::CheckMemory(JSContext* cx)
{
    JS::RootedObject global(cx, JS::CurrentGlobalOrNull(cx));
    return !global || JS::GetClass(global) != &kGlobalScriptClass || ScriptMemoryCap::Reserve(cx, global, 0);
}

void CScriptRuntime::OnGarbageCollection(JSContext* cx, JSGCStatus status, JS::GCReason /*reason*/, void* data)
{
    auto* self = static_cast<CScriptRuntime*>(data);
    const auto now = std::chrono::steady_clock::now();
    if (status == JSGC_BEGIN) {
        self->m_CollectionStart = now;
        return;
    }
    CScriptCollectionStats& stats = self->m_CollectionStats;
    const double ms = std::chrono::duration<double, std::milli>(now - self->m_CollectionStart).count();
    ++stats.count;
    stats.totalMs += ms;
    stats.longestMs = std::max(stats.longestMs, ms);
    if (self->m_Collecting)
        return;
    // The engine collects as the heap and what its things hold grow: the
    // running script's memory is looked at next.
    self->m_MemoryCheckDue.store(true);
    JS_RequestInterruptCallback(cx);
}

void CScriptRuntime::CollectZoneOf(JS::HandleObject global)
{
    CheckThread();
    ++m_CollectionStats.capCount;
    m_Collecting = true;
    JS::PrepareZoneForGC(m_Cx, js::GetObjectZoneFromAnyThread(global));
    JS::NonIncrementalGC(m_Cx, JS::GCOptions::Normal, JS::GCReason::API);
    m_Collecting = false;
}

bool CScriptRuntime::TakeTimeLimitStop(CScriptErrorRecord* report)
{
    if (!m_LimitHit)
        return false;
    // A native between two script frames may swallow the stop: ask again so
    // the script still running outside ends too.
    if (!m_Active.empty())
        JS_RequestInterruptCallback(m_Cx);
    if (m_LimitReported)
        return false;
    m_LimitReported = true;
    *report = m_LimitReport;
    // Script errors reach the user only with the script debugger on: the
    // log tells why a script stopped half way.
    ZV_LOG(LOG_ALWAYS, u"SCRIPT: stopped at its time limit (%s, line %d)", report->file, report->line);
    return true;
}

CScriptRuntime::CRunScope::CRunScope(CScriptRuntime& runtime, CScriptContext* context, std::chrono::milliseconds limit)
    : m_Runtime(runtime)
{
    if (runtime.m_Active.empty())
        runtime.StartClock(limit);
    runtime.m_Active.push_back(context);
}

CScriptRuntime::CRunScope::~CRunScope()
{
    m_Runtime.m_Active.pop_back();
    if (m_Runtime.m_Active.empty())
        m_Runtime.StopClock();
}
