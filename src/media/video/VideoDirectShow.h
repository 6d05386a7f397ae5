// The video player: plays one source (a file or address, or the first video
// capture device for the source "cam") through a video graph whose renderer
// hands every frame to a frame sink, and reports loads and the end of the
// media to its listener.
//
// Threads: the graph operations (CreateGraph, Load, Unload, Update, Play,
// Pause, Stop, the seeks, Suspend, Resume, SetUnclocked) come from one
// thread, the video worker. The setters of volume, balance, loop, auto-play
// and start time and the getters may come from another thread, and SetAbort
// from any: they touch only atomic members, and volume and balance reach the
// graph under a lock that keeps the graph alive meanwhile. The graph's
// streaming thread calls only the renderer.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "foundation/errors/ZVException.h"
#include "foundation/text/CString.h"
#include "media/video/DirectShowFilter.h"
#include "media/video/VideoBackEndListener.h"
#include "media/video/VideoFrameSink.h"
#include "media/video/VideoGraph.h"

// Failures of the components' block.
constexpr uint32_t kErrorVideoPlayer = ModuleErrorCode(22000);  // 0x800455F0

class CVideoDirectShow {
public:
    static constexpr int32_t kStateWaitMs = 100;
    // A graph still on its way after this long is left to get there: a
    // stream stalled in a read must not hold the player's thread.
    static constexpr int32_t kStateWaitLimitMs = 500;
    // A load waits this long at most for its first picture (or for the
    // stream to fail before one) before it reports the source loaded.
    static constexpr int32_t kFirstPictureWaitMs = 2000;
    static constexpr int32_t kEventPassMs = 10;
    static constexpr int32_t kNewFrameWaitMs = 5;
    static constexpr int32_t kNewFrameWaits = 101;
    // Saved run states of Suspend.
    static constexpr int32_t kSavedNone = 0;
    static constexpr int32_t kSavedPaused = 1;
    static constexpr int32_t kSavedRunning = 2;

    // The source that plays the first capture device (exactly, in this case).
    static const CString& CaptureSource();

    // Listener, sink and backend are required (else 0x800455F0). Muted
    // follows the process-wide client-mode flag.
    CVideoDirectShow(IVideoBackEndListener* listener, IVideoFrameSink* sink, IVideoGraphFactory* backend);
    ~CVideoDirectShow();
    CVideoDirectShow(const CVideoDirectShow&) = delete;
    CVideoDirectShow& operator=(const CVideoDirectShow&) = delete;

    // Clears abort and makes a graph when there is none; a backend that makes
    // none raises 0x800455F0.
    void CreateGraph();
    // Builds, cues and activates the graph for the source; true when it
    // loaded. Either way the listener hears loaded or load failed.
    bool Load(const CString& source);
    // Stops, joins the streaming thread, drops the graph and the renderer.
    void Unload();
    // The per-frame step: starts playing once after a load, and notices the
    // end of the media (restarting at the start time when looping) and a
    // stream that stopped short of it (logged and reported as a failure;
    // a play starts it again from the start time).
    void Update();
    void Play();
    void Pause();
    void Stop();
    // Absolute position in seconds.
    void SetPosition(float seconds);
    // Seconds after the start time, wrapped into the media's length when
    // looping (held at its end otherwise); waits for the frame there.
    void Seek(float seconds);
    void SetRate(float rate);
    void Suspend();
    void Resume();
    // Percent: 100 full, 0 is -10000 (silent). Not applied while muted.
    void SetVolume(float percent);
    // -100 left .. 100 right, in steps of 0.01.
    void SetBalance(float value);
    // There are no property pages to show.
    void ShowPropertyPages() {}
    // Ends the waits below, from any thread.
    void SetAbort() { m_Abort.store(true, std::memory_order_release); }
    // SetAbort, and ends the build of a load under way on another thread
    // (its reads fail from now on); from any thread.
    void AbortLoad();
    // From any thread: when a load's build is under way, ends it as
    // AbortLoad does, and the load fails for that reason (a header that
    // did not come in time). Nothing otherwise.
    void TimeOutBuild(const CString& reason);
    // The media implementation's clock switch: stores the flag as muted;
    // set, it stops the graph and takes its reference clock away (frames
    // unpaced); clear, it gives the clock back.
    void SetUnclocked(bool unclocked);

    // Waits for an event of the code, in passes of 10 ms counted against the
    // budget (0 makes one pass, -1 has no limit). Complete, user abort and
    // error abort end a wait for another code without success.
    bool WaitForEvent(int32_t code, int32_t budgetMs);
    // Asks the graph's state with the time-out until the state is reached
    // (true) or the graph answers other than "still on its way" (false), for
    // at most limitMs when the time-out is spent on each answer.
    bool WaitForState(int32_t state, int32_t timeoutMs, int32_t limitMs = kStateWaitLimitMs);

    void SetAutoPlay(bool autoPlay) { m_AutoPlay.store(autoPlay, std::memory_order_relaxed); }
    void SetLoop(bool loop) { m_Loop.store(loop, std::memory_order_relaxed); }
    bool GetLoop() const { return m_Loop.load(std::memory_order_relaxed); }
    void SetStartTime(float seconds) { m_StartTime.store(seconds, std::memory_order_relaxed); }
    float GetStartTime() const { return m_StartTime.load(std::memory_order_relaxed); }
    bool IsLoaded() const { return m_Loaded.load(std::memory_order_acquire); }
    bool HasFailed() const { return m_Failed.load(std::memory_order_acquire); }
    bool IsPlaying() const { return m_Playing.load(std::memory_order_acquire); }
    bool IsMuted() const { return m_Muted.load(std::memory_order_relaxed); }
    void SetMuted(bool muted) { m_Muted.store(muted, std::memory_order_relaxed); }
    int32_t GetVolume() const { return m_Volume.load(std::memory_order_relaxed); }
    int32_t GetBalance() const { return m_Balance.load(std::memory_order_relaxed); }
    int32_t GetWidth() const { return m_Width.load(std::memory_order_relaxed); }
    int32_t GetHeight() const { return m_Height.load(std::memory_order_relaxed); }
    int64_t GetDuration() const { return m_Duration.load(std::memory_order_relaxed); }
    bool HasGraph() const { return m_Graph != nullptr; }
    // What the last load's build answered (a raised code as it was raised);
    // 0x80004005 for a source without a picture or a load without a graph.
    int32_t GetLastLoadResult() const { return m_LoadResult.load(std::memory_order_relaxed); }

private:
    int32_t BuildFileGraph(const CString& source);
    int32_t BuildCaptureGraph();
    void AddRenderer();
    void DestroyGraph();
    void ReadDuration();
    // Cues the first picture of a graph just built; why the source does not
    // play when the stream failed before one, else empty.
    CString CueFirstPicture();
    void OnStreamFailed();
    void ApplyVolume(int32_t volume);

    std::unique_ptr<IVideoGraph> m_Graph;
    bool m_HasCapture = false;
    std::unique_ptr<DirectShowFilter> m_Renderer;  // dropped only after the graph
    IVideoBackEndListener* const m_Listener;
    IVideoFrameSink* const m_Sink;
    IVideoGraphFactory* const m_Backend;
    std::atomic<int32_t> m_Volume{kVideoVolumeFull};
    std::atomic<int32_t> m_Balance{0};
    std::atomic<bool> m_Loop{false};
    std::atomic<float> m_StartTime{0.0f};
    std::atomic<bool> m_AutoPlay{false};
    std::atomic<int32_t> m_Width{0};
    std::atomic<int32_t> m_Height{0};
    std::atomic<int64_t> m_Duration{0};
    int32_t m_SavedState = kSavedNone;
    std::atomic<bool> m_Loaded{false};
    std::atomic<bool> m_Playing{false};
    bool m_Started = false;
    // The media ended and nothing moved it since: a play starts it again.
    bool m_AtEnd = false;
    std::atomic<bool> m_Failed{false};
    bool m_Suspended = false;
    std::atomic<bool> m_Abort{false};
    std::atomic<bool> m_Muted;
    std::atomic<int32_t> m_LoadResult{kVideoOk};
    CString m_Source;       // of the last load; the player's thread only
    float m_CuedAt = 0.0f;  // the start time the load cued
    // Held while the graph is made or destroyed and while another thread
    // hands it a volume or balance, or times its build out.
    std::mutex m_GraphLock;
    bool m_Building = false;  // under the graph lock
    CString m_BuildTimeout;   // under the graph lock: why the build was ended
};
