/*
 * Turns a video owner's requests into calls on the back end, run in order by the caller it derives
 * from, and passes the back end's events on to the registered sinks. Operations with a result to
 * wait for take a ticket per kind and wait until that ticket is done; the others are just posted.
 * Loads go a separate way, as calls that may block, each stamped with the load generation of its
 * queuing. Raising the generation cancels the earlier loads: they do not start, or their outcome
 * is kept from the sinks. A deadline watches a running load and must be disarmed before the back
 * end goes.
 */
#include "media/video/MediaImpl.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "foundation/errors/Log.h"
#include "foundation/errors/MediaFailure.h"
#include "foundation/threads/Cancellation.h"
#include "media/video/VideoDirectShow.h"

template <class Backend, class Caller>
CMediaImpl<Backend, Caller>::CMediaImpl(IVideoFrameSink* sink, IVideoGraphFactory* graphs)
    : m_Backend(std::make_unique<Backend>(static_cast<IVideoBackEndListener*>(this), sink, graphs))
{
}

template <class Backend, class Caller>
CMediaImpl<Backend, Caller>::~CMediaImpl()
{
    // A call under way ends its graph waits and a load its reads; then no
    // call runs again.
    m_LoadGeneration.fetch_add(1, std::memory_order_acq_rel);
    // Comes before StopWorker, which waits for a call under way: without the abort that wait could
    // last as long as the load's reads.
    m_Backend->AbortLoad();
    this->StopWorker();
    // A load given up in a read must not be timed out into a gone back end.
    DisarmHeaderDeadline();
    m_Backend.reset();
}

template <class Backend, class Caller>
void CMediaImpl<Backend, Caller>::AddSink(IVideoEventSink* sink)
{
    if (!sink)
        return;
    // A sink is listed once at most, so it hears each event once; adding it again moves it to the
    // end.
    RemoveSink(sink);
    std::lock_guard<std::recursive_mutex> lock(m_SinkLock);
    m_Sinks.push_back(sink);
}

template <class Backend, class Caller>
void CMediaImpl<Backend, Caller>::RemoveSink(IVideoEventSink* sink)
{
    std::lock_guard<std::recursive_mutex> lock(m_SinkLock);
    const auto found = std::find(m_Sinks.begin(), m_Sinks.end(), sink);
    if (found == m_Sinks.end())
        return;
    // Taken before the erase, which invalidates the iterator. With sinks A, B, C and the walk at B
    // (index 1), removing A or B sets the index to 0, and the loop's increment then lands on C;
    // removing C leaves the index alone.
    const size_t index = static_cast<size_t>(found - m_Sinks.begin());
    m_Sinks.erase(found);
    // A walk under way goes on with the sink that followed the removed one
    // (the index wraps below 0 and back).
    if (m_Walking && index <= m_WalkIndex)
        --m_WalkIndex;
}

template <class Backend, class Caller>
int32_t CMediaImpl<Backend, Caller>::GetSinkCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_SinkLock);
    return static_cast<int32_t>(m_Sinks.size());
}

template <class Backend, class Caller>
template <class Notify>
void CMediaImpl<Backend, Caller>::NotifySinks(Notify&& notify)
{
    // Held through the callbacks: a sink may add or remove sinks from inside its own, as the lock
    // is recursive, while a removal on another thread waits for the walk to end and the removed
    // sink is not called after it.
    std::lock_guard<std::recursive_mutex> lock(m_SinkLock);
    m_Walking = true;
    for (m_WalkIndex = 0; m_WalkIndex < m_Sinks.size(); ++m_WalkIndex)
        notify(*m_Sinks[m_WalkIndex]);
    m_Walking = false;
}

// Tickets of one kind count up from call to call and are issued under the caller's lock, the same
// one under which the waits read m_Done.
template <class Backend, class Caller>
uint64_t CMediaImpl<Backend, Caller>::TakeTicket(ECompletion kind)
{
    uint64_t ticket = 0;
    this->Publish([&] { ticket = ++m_Issued[kind]; });
    return ticket;
}

template <class Backend, class Caller>
void CMediaImpl<Backend, Caller>::Complete(ECompletion kind, uint64_t ticket)
{
    // The maximum keeps the mark from going back. A mark of 5 also releases a waiter holding
    // ticket 4.
    this->Publish([&] { m_Done[kind] = std::max(m_Done[kind], ticket); });
}

// Without a graph the operation is trivial, so it may run on the calling thread; with one it is
// queued and runs on the worker.
template <class Backend, class Caller>
void CMediaImpl<Backend, Caller>::Post(std::function<void()> call)
{
    this->RunHereIfIdleOrQueue(std::move(call), [this] { return !m_Backend->HasGraph(); });
}

// Runs the operation in its turn and waits for its ticket. True says that it ended, not that it
// succeeded, since a raising call completes its ticket too. False says the wait ended first; the
// operation may still run later.
template <class Backend, class Caller>
template <class Call>
bool CMediaImpl<Backend, Caller>::QueueAndWait(ECompletion kind, const char16_t* what, Call&& call, EQueue how)
{
    const uint64_t ticket = TakeTicket(kind);
    // The call and ticket are captured by value because the queued function can outlive this one
    // when the wait gives up.
    auto queued = [this, kind, ticket, call] {
        // The completion is signalled even when the operation raised.
        try {
            call();
        } catch (...) {
            Complete(kind, ticket);
            throw;
        }
        Complete(kind, ticket);
    };
    if (how == EQueue::kQueue)
        this->Queue(std::move(queued));
    else
        Post(std::move(queued));
    return this->WaitUntil([&] { return m_Done[kind] >= ticket; }, what);
}

template <class Backend, class Caller>
void CMediaImpl<Backend, Caller>::Play()
{
    Post([this] { m_Backend->Play(); });
}

template <class Backend, class Caller>
bool CMediaImpl<Backend, Caller>::Pause()
{
    return QueueAndWait(kPauseDone, u"Pause", [this] { m_Backend->Pause(); });
}

template <class Backend, class Caller>
void CMediaImpl<Backend, Caller>::Stop()
{
    Post([this] { m_Backend->Stop(); });
}

template <class Backend, class Caller>
bool CMediaImpl<Backend, Caller>::Suspend()
{
    return QueueAndWait(kSuspendDone, u"Suspend", [this] { m_Backend->Suspend(); });
}

template <class Backend, class Caller>
void CMediaImpl<Backend, Caller>::Resume()
{
    Post([this] { m_Backend->Resume(); });
}

template <class Backend, class Caller>
bool CMediaImpl<Backend, Caller>::CreateGraph()
{
    // Always queued: Post would find no graph yet and could build it on the calling thread.
    return QueueAndWait(
        kCreateDone, u"CreateGraph", [this] { m_Backend->CreateGraph(); }, EQueue::kQueue);
}

template <class Backend, class Caller>
bool CMediaImpl<Backend, Caller>::Unload()
{
    return QueueAndWait(kUnloadDone, u"Unload", [this] { m_Backend->Unload(); });
}

template <class Backend, class Caller>
void CMediaImpl<Backend, Caller>::SetPosition(float seconds)
{
    Post([this, seconds] { m_Backend->SetPosition(seconds); });
}

template <class Backend, class Caller>
bool CMediaImpl<Backend, Caller>::Seek(float seconds)
{
    return QueueAndWait(kSeekDone, u"Seek", [this, seconds] { m_Backend->Seek(seconds); });
}

// Answers the number LoadAndWait waits for. The generation is read now, not when the load begins:
// queued at 3 and aborted to 4, the load returns before it touches the back end.
template <class Backend, class Caller>
uint64_t CMediaImpl<Backend, Caller>::QueueLoad(const CString& source)
{
    const uint64_t generation = m_LoadGeneration.load(std::memory_order_acquire);
    auto load = [this, source, generation] {
        if (generation != m_LoadGeneration.load(std::memory_order_acquire))
            return;
        // Tells the back end's callbacks which load they speak for; IsRunningLoadAborted compares
        // it with the current generation.
        m_RunningLoad.store(generation, std::memory_order_release);
        try {
            m_Backend->CreateGraph();
        } catch (...) {
            // Without a graph the load fails, and says so.
        }
        // A false answer means the failure has been reported already, so the load just ends.
        if (!ArmHeaderDeadline(source, generation))
            return;
        // Disarmed however the load ends, so its bound never outlives it.
        struct CDisarm {
            CMediaImpl& media;
            ~CDisarm() { media.DisarmHeaderDeadline(); }
        } disarm{*this};
        m_Backend->Load(source);
    };
    // No thread could be made to run it: it fails in its turn, saying why.
    auto refused = [this, source, generation](const CString& reason) {
        if (generation != m_LoadGeneration.load(std::memory_order_acquire))
            return;
        // Set here too, as the load itself never ran: with the number of an earlier load still in
        // place, OnLoadFailed could take this failure for an aborted one and drop it.
        m_RunningLoad.store(generation, std::memory_order_release);
        FailLoad(source, CString::Formatted(u"no thread to load it: %s", reason.GetText()));
    };
    return this->QueueMayBlock(std::move(load), CMediaLoads::ServerOf(source), std::move(refused));
}

// Reports failures found outside the back end's own load. The log line is written in any case; the
// sinks hear of it only if OnLoadFailed finds the load still wanted.
template <class Backend, class Caller>
void CMediaImpl<Backend, Caller>::FailLoad(const CString& source, const CString& reason)
{
    LogMediaFailure(LOG_SCENE, u"CVideoDirectShow::Load", source, reason);
    OnLoadFailed(source);
}

// Starts the time limit of the running load. True lets the load go on, also when there are no
// loads to time it with; false means no deadline could be armed and the load has been failed. When
// the limit passes, the build is told to end first, and only a thread given up in a stalled read
// has its failure reported from the deadline.
template <class Backend, class Caller>
bool CMediaImpl<Backend, Caller>::ArmHeaderDeadline(const CString& source, uint64_t generation)
{
    // One armed at a time: that of a load whose thread was given up goes.
    DisarmHeaderDeadline();
    std::shared_ptr<CMediaLoads> loads = this->GetBlockingLoads();
    if (!loads)
        return true;
    const uint64_t number = this->GetRunningBlockingNumber();
    const int32_t limitMs = loads->GetVideoHeaderLimitMs();
    uint64_t key = 0;
    try {
        key =
            loads->GetDeadlines().Arm(std::chrono::milliseconds(limitMs), [this, limitMs, source, number, generation] {
                // Only the load it timed, while it runs: not one that began since.
                if (number == 0 || this->GetRunningBlockingNumber() != number)
                    return;
                const CString reason = MediaReasonOfHeaderTime(limitMs);
                m_Backend->TimeOutBuild(reason);
                // A read nothing can end does not see the abort: its thread is
                // given up, and the load fails here, as the back end would have said.
                if (this->GiveUpStalledBlockingCall(number) &&
                    generation == m_LoadGeneration.load(std::memory_order_acquire))
                    FailLoad(source, reason);
            });
    } catch (...) {
        FailLoad(source,
                 CString::Formatted(u"no thread to watch its header: %s", MediaReasonOfCurrentFailure().GetText()));
        return false;
    }
    // The loads are kept with the key so that the disarm reaches the deadlines that issued it,
    // even if SetMediaLoads has put others in place since.
    std::lock_guard<std::mutex> lock(m_DeadlineLock);
    m_DeadlineLoads = std::move(loads);
    m_DeadlineKey = key;
    return true;
}

template <class Backend, class Caller>
void CMediaImpl<Backend, Caller>::DisarmHeaderDeadline()
{
    std::shared_ptr<CMediaLoads> loads;
    uint64_t key = 0;
    {
        // Both are taken out under the lock, so each key is disarmed once however many callers
        // come; a later call finds null loads and does nothing.
        std::lock_guard<std::mutex> lock(m_DeadlineLock);
        loads = std::move(m_DeadlineLoads);
        key = std::exchange(m_DeadlineKey, 0);
    }
    if (loads)
        loads->GetDeadlines().Disarm(key);
}

template <class Backend, class Caller>
bool CMediaImpl<Backend, Caller>::IsRunningLoadAborted() const
{
    return m_RunningLoad.load(std::memory_order_acquire) != m_LoadGeneration.load(std::memory_order_acquire);
}

template <class Backend, class Caller>
void CMediaImpl<Backend, Caller>::AbortLoads()
{
    // Raised before the queued loads are dropped, so one that begins in between already sees the
    // new generation and returns.
    m_LoadGeneration.fetch_add(1, std::memory_order_acq_rel);
    // Loads not yet begun never start; the one under way ends its reads.
    this->DropBlockingCalls();
    // The exchange lets one caller through per pending load; when none is pending the back end is
    // left alone.
    if (m_LoadPending.exchange(0, std::memory_order_acq_rel) != 0)
        m_Backend->AbortLoad();
}

template <class Backend, class Caller>
void CMediaImpl<Backend, Caller>::LoadAsync(const CString& source)
{
    // Set before the load is queued: a quick load could otherwise clear the flag first, and it
    // would then stay set with nothing pending.
    m_LoadPending.store(1, std::memory_order_release);
    QueueLoad(source);
}

template <class Backend, class Caller>
bool CMediaImpl<Backend, Caller>::LoadAndWait(const CString& source)
{
    m_LoadPending.store(1, std::memory_order_release);
    // Waits for this load's own number, since an ordinary wait ends at once while a load is
    // pending.
    const bool ended = this->WaitForBlocking(QueueLoad(source), u"LoadAndWait");
    if (!ended) {
        // A load that never ends counts as failed, and says so.
        m_LoadPending.store(0, std::memory_order_release);
        if (!this->IsStopped())
            NotifySinks([&](IVideoEventSink& sink) { sink.OnMediaError(source); });
        return false;
    }
    // An ended load may have failed or been dropped unrun, so the back end's state gives the
    // answer.
    return m_Backend->IsLoaded() && !m_Backend->HasFailed();
}

template <class Backend, class Caller>
bool CMediaImpl<Backend, Caller>::Update()
{
    return QueueAndWait(kUpdateDone, u"Update", [this] { m_Backend->Update(); });
}

template <class Backend, class Caller>
void CMediaImpl<Backend, Caller>::PostPause()
{
    Post([this] { m_Backend->Pause(); });
}

template <class Backend, class Caller>
void CMediaImpl<Backend, Caller>::PostSuspend()
{
    Post([this] { m_Backend->Suspend(); });
}

template <class Backend, class Caller>
void CMediaImpl<Backend, Caller>::PostUnload()
{
    Post([this] { m_Backend->Unload(); });
}

template <class Backend, class Caller>
void CMediaImpl<Backend, Caller>::PostSeek(float seconds)
{
    Post([this, seconds] { m_Backend->Seek(seconds); });
}

template <class Backend, class Caller>
void CMediaImpl<Backend, Caller>::PostUpdate()
{
    // Merges updates: requests made before the queued one begins add nothing to the queue.
    if (m_UpdateQueued.exchange(true, std::memory_order_acq_rel))
        return;
    Post([this] {
        // Cleared before the update runs, so a request that arrives during it queues another and
        // is not lost.
        m_UpdateQueued.store(false, std::memory_order_release);
        m_Backend->Update();
    });
}

template <class Backend, class Caller>
void CMediaImpl<Backend, Caller>::SetUnclocked(bool unclocked)
{
    Post([this, unclocked] { m_Backend->SetUnclocked(unclocked); });
}

template <class Backend, class Caller>
void CMediaImpl<Backend, Caller>::SetStartTime(float seconds)
{
    // Goes to the back end directly on the calling thread, ahead of calls still queued.
    m_Backend->SetStartTime(seconds);
}

template <class Backend, class Caller>
void CMediaImpl<Backend, Caller>::ShowPropertyPages()
{
    m_Backend->ShowPropertyPages();
}

template <class Backend, class Caller>
void CMediaImpl<Backend, Caller>::OnMediaEnded()
{
    NotifySinks([](IVideoEventSink& sink) { sink.OnMediaComplete(); });
}

template <class Backend, class Caller>
void CMediaImpl<Backend, Caller>::OnLoaded()
{
    // An aborted load is over for its owner: a later one may be pending.
    if (IsRunningLoadAborted())
        return;
    // Cleared before the sinks are told, so a sink that starts the next load from its callback
    // keeps that load's pending flag.
    m_LoadPending.store(0, std::memory_order_release);
    NotifySinks([](IVideoEventSink& sink) { sink.OnBuffered(); });
}

template <class Backend, class Caller>
void CMediaImpl<Backend, Caller>::OnLoadFailed(const CString& message)
{
    // Ended by its owner or by the end of the run it belongs to: a cancel,
    // not a failure; nobody is told.
    if (IsRunningLoadAborted() || CCancellation::IsCurrentCancelled())
        return;
    m_LoadPending.store(0, std::memory_order_release);
    NotifySinks([&](IVideoEventSink& sink) { sink.OnMediaError(message); });
}

// Unlike OnLoadFailed it checks no generation and leaves the pending flag as it is; the sinks get
// the reason itself.
template <class Backend, class Caller>
void CMediaImpl<Backend, Caller>::OnMediaFailed(const CString& reason)
{
    NotifySinks([&](IVideoEventSink& sink) { sink.OnMediaError(reason); });
}

// The member templates are defined in this source, so other sources link against this
// instantiation; another pair of back end and caller needs a line of its own here.
template class CMediaImpl<CVideoDirectShow, CAsyncCaller>;
