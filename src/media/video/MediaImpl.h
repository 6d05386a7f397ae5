// The player of a video as its owner drives it: a back end (the video
// player over its graph) whose operations run on the caller's worker, one
// at a time. The control thread queues them and, for the operations whose
// effect it needs, waits for their completion; the back end's reports go to
// the media-event sinks, also on the worker.
//
// A load runs as a call that may block (on the presentation's few load
// threads): the other operations queue behind it and their waits end at once
// while it is under way, so nothing waits on a server or a stalled read. A
// load that has not read its media's header within the media loads' bound
// fails for that, saying so. A video's owner uses
// the Post forms, which never wait; the waiting forms are for those that need
// the effect of a healthy graph at once. Unloading first ends the load under
// way (AbortLoads), whose outcome is then reported to no sink.
//
// Each waiting operation takes a ticket of its completion kind when it is
// queued and waits for that ticket, so a wait that gave up never lets a late
// completion answer a later wait.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/text/CString.h"
#include "media/video/AsyncCaller.h"
#include "media/video/VideoBackEndListener.h"
#include "media/video/VideoEventSink.h"
#include "media/video/VideoFrameSink.h"
#include "media/video/VideoGraph.h"

class CVideoDirectShow;

template <class Backend, class Caller>
class CMediaImpl : public Caller, private IVideoBackEndListener {
public:
    // The completion kinds, one ticket counter each.
    enum ECompletion : int32_t {
        kUpdateDone,
        kSuspendDone,
        kPauseDone,
        kSeekDone,
        kCreateDone,
        kUnloadDone,
        kLoadDone,
        kCompletionCount
    };

    // The back end reports to this object, hands frames to the sink and
    // makes its graphs through the factory.
    CMediaImpl(IVideoFrameSink* sink, IVideoGraphFactory* graphs);
    // Stops the worker first (queued calls deleted unrun), then destroys the
    // back end.
    ~CMediaImpl() override;

    // Listed once: an earlier entry of the sink is removed first. Once
    // RemoveSink returns, the sink is never called again.
    void AddSink(IVideoEventSink* sink);
    void RemoveSink(IVideoEventSink* sink);
    int32_t GetSinkCount();

    // Caller side. The waiting ones answer false when the wait gave up.
    void Play();
    bool Pause();
    void Stop();
    bool Suspend();
    void Resume();
    bool CreateGraph();
    bool Unload();
    void SetPosition(float seconds);
    bool Seek(float seconds);
    void LoadAsync(const CString& source);
    // True when the source loaded; a wait that gives up reports a media
    // error to the sinks and answers false.
    bool LoadAndWait(const CString& source);
    // Queued: the per-frame step, waited for.
    bool Update();

    // Queued, never waited for. PostUpdate queues no second step while one
    // is still queued.
    void PostPause();
    void PostSuspend();
    void PostUnload();
    void PostSeek(float seconds);
    void PostUpdate();
    // Ends the loads asked for so far: one under way stops at its next read,
    // ones queued (here or on the load pool) never start, and none reports.
    // Never waits. From any thread but the worker.
    void AbortLoads();
    // Queued: set, the graph runs without its clock and the sound is muted;
    // clear, the clock comes back.
    void SetUnclocked(bool unclocked);

    // Direct, no queue.
    void SetStartTime(float seconds);
    void ShowPropertyPages();
    // The back end, for its direct setters and getters (volume, balance,
    // loop, auto-play, sizes, loaded and failed flags).
    Backend& GetBackend() { return *m_Backend; }
    bool IsLoadPending() const { return m_LoadPending.load(std::memory_order_acquire) != 0; }

private:
    // Back-end listener (on the worker).
    void OnMediaEnded() override;
    void OnLoaded() override;
    void OnLoadFailed(const CString& message) override;
    void OnMediaFailed(const CString& reason) override;

    template <class Notify>
    void NotifySinks(Notify&& notify);
    // A ticket of the kind, taken before the call is queued.
    uint64_t TakeTicket(ECompletion kind);
    void Complete(ECompletion kind, uint64_t ticket);
    // Queues the call, then signals the ticket's completion once it ran.
    // A call that does nothing but set flags while there is no graph runs at
    // once on the calling thread then (Post), so a video never loaded takes
    // no thread.
    enum class EQueue { kPost, kQueue };
    template <class Call>
    bool QueueAndWait(ECompletion kind, const char16_t* what, Call&& call, EQueue how = EQueue::kPost);
    void Post(std::function<void()> call);
    // Queues the load call, on the load pool's share of the source's
    // server: it makes the graph and loads, unless a later AbortLoads came
    // first. Answers its number.
    uint64_t QueueLoad(const CString& source);
    // The load running now fails, with the reason logged.
    void FailLoad(const CString& source, const CString& reason);
    // Whether the load running now was aborted since it was asked for.
    bool IsRunningLoadAborted() const;
    // The running load's header bound (the media loads'), from the start of
    // its build; false, the load failed, when no thread can watch it.
    bool ArmHeaderDeadline(const CString& source, uint64_t generation);
    void DisarmHeaderDeadline();

    std::unique_ptr<Backend> m_Backend;
    std::atomic<int32_t> m_LoadPending{0};
    std::atomic<uint64_t> m_LoadGeneration{0};
    std::atomic<uint64_t> m_RunningLoad{0};  // the generation of the load that runs
    std::atomic<bool> m_UpdateQueued{false};
    std::mutex m_DeadlineLock;
    std::shared_ptr<CMediaLoads> m_DeadlineLoads;  // whose watch the armed deadline is in
    uint64_t m_DeadlineKey = 0;
    // The sink list is walked on the worker and changed on the control
    // thread; a sink may change it from inside a report (the walk follows).
    std::recursive_mutex m_SinkLock;
    std::vector<IVideoEventSink*> m_Sinks;
    size_t m_WalkIndex = 0;
    bool m_Walking = false;
    // Under the caller's lock.
    std::array<uint64_t, kCompletionCount> m_Issued{};
    std::array<uint64_t, kCompletionCount> m_Done{};
};

using CVideoMediaImpl = CMediaImpl<CVideoDirectShow, CAsyncCaller>;
