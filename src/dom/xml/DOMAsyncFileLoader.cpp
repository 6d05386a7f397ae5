/*
 * Runs one CDOMFileReader at a time on a pool worker and passes what it reports to the listeners
 * on the script thread. Load() queues Run(), the reader calls the OnLoad methods on the worker,
 * Post() turns these into events, and OnEvent() hands them to the listeners. The load number in
 * each event separates the current load from replaced ones. The two threads share the atomic stop
 * and done flags, while the reader and the event template are replaced or changed only after
 * Stop().
 */
#include "dom/xml/DOMAsyncFileLoader.h"

#include <utility>

#include "foundation/errors/Log.h"
#include "foundation/threads/ThreadWatch.h"
#include "foundation/threads/WorkerPool.h"
#include "playback/presentation/EventPoster.h"

namespace {

const CString& LoaderIdName()
{
    static const CString name(u"_FileLoaderID");
    return name;
}
const char16_t kProgressEvent[] = u"_loadProgress";
const char16_t kCompleteEvent[] = u"_loadComplete";
const char16_t kErrorEvent[] = u"_loadError";

// A missing parameter reads as 0. Load numbers start at 1, so once a load has begun an event
// without a number does not match it.
int32_t LongParameter(const CEvent& event, const char16_t* name)
{
    const CAttribute* value = event.FindParameter(CString(name));
    return value ? value->GetLong() : 0;
}

}  // namespace

CDOMAsyncFileLoader::CDOMAsyncFileLoader(IEventPoster* poster, int32_t presentationId,
                                         std::shared_ptr<CWorkerPool> pool, const CDOMLoadLimits& limits)
    : m_Poster(poster),
      m_PresentationId(presentationId),
      m_Limits(limits),
      m_Pool(pool ? std::move(pool) : std::make_shared<CWorkerPool>(1, CString(u"CDOMAsyncFileLoader")))
{
    m_Target.Create();
    if (m_Poster) {
        m_ProgressId = m_Poster->AddEventListener(m_Target, CString(kProgressEvent), this, m_PresentationId);
        m_CompleteId = m_Poster->AddEventListener(m_Target, CString(kCompleteEvent), this, m_PresentationId);
        m_ErrorId = m_Poster->AddEventListener(m_Target, CString(kErrorEvent), this, m_PresentationId);
    }
    // Post() copies this template, so the target set here goes into every event the loader sends.
    m_Template.SetTarget(m_Target);
}

CDOMAsyncFileLoader::~CDOMAsyncFileLoader()
{
    // Stopping comes first because a running load calls back into this object and posts to the
    // target removed below.
    Stop();
    if (m_Poster) {
        m_Poster->RemoveEventListener(m_Target, CString(kProgressEvent), this, m_PresentationId);
        m_Poster->RemoveEventListener(m_Target, CString(kCompleteEvent), this, m_PresentationId);
        m_Poster->RemoveEventListener(m_Target, CString(kErrorEvent), this, m_PresentationId);
        m_Poster->RemoveEventTarget(m_Target, m_PresentationId);
    }
}

void CDOMAsyncFileLoader::AddListener(IDOMFileLoaderListener* listener)
{
    // Removing first keeps a listener from being told twice when it is added again; it moves to
    // the end instead.
    m_Listeners.Remove(listener);
    m_Listeners.Add(listener);
}

void CDOMAsyncFileLoader::RemoveListener(IDOMFileLoaderListener* listener)
{
    m_Listeners.Remove(listener);
}

void CDOMAsyncFileLoader::Load(CAllowedAddress address)
{
    Stop();
    // Frees the old reader and its bytes before the next is built; assignment alone would hold
    // both for a moment.
    m_Reader.reset();
    m_Reader = std::make_unique<CDOMFileReader>(std::move(address), m_Limits);
    m_Reader->AddListener(this);
    // Events of the previous load may still be queued. If they carry 1 and this makes the number
    // 2, OnEvent() drops them.
    ++m_LoadNumber;
    m_Template.SetParameter(LoaderIdName(), CAttribute(m_LoadNumber));
    // Both flags must be reset before the job is submitted, as the worker may start at once and
    // would end at its first progress report if the stop flag were still set.
    m_Stop.store(false);
    m_Done.store(false);
    m_StreamTaken = false;
    m_Job = m_Pool->Submit([this] { Run(); });
}

void CDOMAsyncFileLoader::Stop()
{
    // Two signals are needed: the flag ends the load at its next progress report, which also
    // covers local files, and the abort reaches a web transfer that is waiting for data.
    m_Stop.store(true);
    if (m_Reader)
        m_Reader->AbortConnection();
    // Never while holding a lock a worker may want: its posts look the
    // presentation up.
    // A worker given up inside the reader's read (a file that stalls) stays
    // there for good: the reader, which waits for its read to end before it
    // goes, stays with it rather than hold its owner for ever.
    if (m_Job != 0 && !m_Pool->CancelOrWait(std::exchange(m_Job, 0)) && m_Reader)
        CThreadWatch::KeepForever(std::shared_ptr<CDOMFileReader>(m_Reader.release()));
}

CInputStream* CDOMAsyncFileLoader::TakeLoadedStream()
{
    if (!m_Done.load() || !m_Reader || m_StreamTaken)
        return nullptr;
    // The stream belongs to the reader, so the caller must be done with it before the next Load()
    // or the end of this loader.
    m_StreamTaken = true;
    return m_Reader->GetStream();
}

void CDOMAsyncFileLoader::Run()
{
    // A stop is an expected way out and stays silent. Other exceptions that the reader did not
    // turn into an error code are logged here, and no event is posted for them.
    try {
        if (m_Reader)
            m_Reader->Load();
    } catch (const CDOMLoadStopped&) {
    } catch (...) {
        ZV_LOG(LOG_LOADER, u"an XML load ended with an unexpected failure");
    }
}

void CDOMAsyncFileLoader::Post(int32_t eventId, const CString& parameter, int32_t value)
{
    if (!m_Poster)
        return;
    CEvent event(m_Template);
    event.SetId(eventId);
    // Completion passes an empty name and so carries only the load number.
    if (!parameter.IsEmpty())
        event.SetParameter(parameter, CAttribute(value));
    m_Poster->PostLoadEvent(event, m_PresentationId);
}

void CDOMAsyncFileLoader::OnLoadProgress(int32_t bytesRead)
{
    // The exception is not one the reader catches, so it unwinds the reader's whole Load() and
    // ends in Run(). As the reader reports 0 bytes before it opens anything, a load stopped early
    // makes no connection.
    if (m_Stop.load())
        throw CDOMLoadStopped();
    Post(m_ProgressId, CString(u"progress"), bytesRead);
}

void CDOMAsyncFileLoader::OnLoadComplete()
{
    // Set before the event is posted, since the script thread may handle the event at once and
    // call TakeLoadedStream(), which gives null until this is true.
    m_Done.store(true);
    Post(m_CompleteId, CString(), 0);
}

void CDOMAsyncFileLoader::OnLoadError(int32_t code)
{
    Post(m_ErrorId, CString(u"errorCode"), code);
}

bool CDOMAsyncFileLoader::OnEvent(const CEvent& event)
{
    if (LongParameter(event, u"_FileLoaderID") != m_LoadNumber)
        return false;  // an older load's
    const int32_t id = event.GetId();
    for (CListenerIterator<IDOMFileLoaderListener> it(m_Listeners); !it.IsDone(); it.Next()) {
        if (id == m_ProgressId)
            it->OnLoadProgress(LongParameter(event, u"progress"));
        else if (id == m_CompleteId)
            it->OnLoadComplete();
        else if (id == m_ErrorId)
            it->OnLoadError(LongParameter(event, u"errorCode"));
    }
    return false;
}
