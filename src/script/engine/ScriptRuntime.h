// The script engine of one thread (adapter-internal).
//
// The engine allows one context per thread and crashes on a second, so each
// thread that runs script gets exactly one, made when it first needs it and
// destroyed when the thread ends; every presentation on that thread is a
// global object in a realm of its own on this one context. A watchdog thread
// asks the engine to interrupt a script that runs past its time limit. When
// the thread's cancellation (its frame's close) comes, the running script
// ends at once, and so does any script started after it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include <js/GCAPI.h>

#include "foundation/threads/Cancellation.h"
#include "script/engine/JsAdapter.h"
#include "script/engine/ScriptCollection.h"

class CScriptRuntime {
public:
    // The runtime of the calling thread, made on first use; raises
    // kErrorScriptEngine when the engine cannot start.
    static CScriptRuntime& ForThisThread();
    // Null when the calling thread has none (yet, or any more).
    static CScriptRuntime* ExistingForThisThread();

    ~CScriptRuntime();
    CScriptRuntime(const CScriptRuntime&) = delete;
    CScriptRuntime& operator=(const CScriptRuntime&) = delete;

    JSContext* GetJSContext() const { return m_Cx; }

    // The script context whose script runs innermost on this thread, or null.
    CScriptContext* GetActiveContext() const { return m_Active.empty() ? nullptr : m_Active.back(); }

    // Raises kErrorScriptEngine unless called on the thread that owns this runtime.
    void CheckThread() const;

    // Collects the zone of a presentation's global now, for its memory cap
    // (owner thread).
    void CollectZoneOf(JS::HandleObject global);

    // Whether the last failed call was stopped by the time limit and not yet
    // reported; the first caller that sees it reports it and takes the place.
    bool TakeTimeLimitStop(CScriptErrorRecord* report);

    // One call from native code into script: the outermost starts the clock,
    // and the context is the active one for natives' errors while it runs.
    class CRunScope {
    public:
        CRunScope(CScriptRuntime& runtime, CScriptContext* context, std::chrono::milliseconds limit);
        ~CRunScope();
        CRunScope(const CRunScope&) = delete;
        CRunScope& operator=(const CRunScope&) = delete;

    private:
        CScriptRuntime& m_Runtime;
    };

    // The collections so far (owner thread).
    const CScriptCollectionStats& GetCollectionStats() const { return m_CollectionStats; }

    // How often a running script's memory is looked at, besides after each collection.
    static constexpr std::chrono::milliseconds kMemoryCheckPeriod{10};

private:
    CScriptRuntime();
    static bool InterruptCallback(JSContext* cx);
    static void OnGarbageCollection(JSContext* cx, JSGCStatus status, JS::GCReason reason, void* data);
    // False, with the out-of-memory failure pending, when the running
    // script's presentation is past its memory cap.
    bool CheckMemory(JSContext* cx);
    void WatchdogLoop();
    void StartClock(std::chrono::milliseconds limit);
    void StopClock();

    JSContext* m_Cx = nullptr;
    std::thread::id m_Owner;
    std::vector<CScriptContext*> m_Active;

    // Shared with the watchdog, under m_Mutex.
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_Stop = false;
    bool m_Armed = false;  // a deadline is set and not yet signalled
    bool m_Running = false;
    std::chrono::steady_clock::time_point m_Deadline;
    std::thread m_Watchdog;

    // Interrupts the running script once the work it runs for ends (the
    // thread's cancellation when the script started).
    CCancellationWatch m_Closing;
    // Set by a collection and by the watchdog's tick; the next interrupt looks.
    std::atomic<bool> m_MemoryCheckDue{false};
    bool m_Collecting = false;  // a collection of our own, which asks for no check
    std::chrono::steady_clock::time_point m_CollectionStart;
    CScriptCollectionStats m_CollectionStats;

    // Owner thread only.
    bool m_LimitHit = false;
    bool m_LimitReported = false;
    CScriptErrorRecord m_LimitReport;
};
