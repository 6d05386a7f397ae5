#include "loading/CanonicalLoadThread.h"

#include <mutex>

#include "foundation/math/FloatToInt.h"
#include "foundation/net/InetInputStream.h"
#include "foundation/threads/Profiler.h"
#include "loading/LoadEventSink.h"

namespace {

const CString kPercentDone(u"percentDone");
// How often a wait looks for a thread not yet in its body.
constexpr int32_t kWatchPollMs = 20;

// About 5 percent of the total, rounded; 0 for totals below 10.
int32_t ProgressStep(int32_t total)
{
    return FloatToInt(static_cast<float>(total) * 0.05f + 0.5f);
}

// One counter for every load thread; loads may overlap, and the counter
// itself takes no lock.
std::mutex& ProfileLock()
{
    static std::mutex lock;
    return lock;
}

CProfileCounter& RunCounter()
{
    static CProfileCounter counter(CString(u"CCanonicalLoadThread::Run::1"));
    return counter;
}

class CLockedProfileScope {
public:
    explicit CLockedProfileScope(CProfileCounter& counter) : m_Counter(counter)
    {
        std::lock_guard<std::mutex> hold(ProfileLock());
        m_Counter.Enter();
    }
    ~CLockedProfileScope()
    {
        std::lock_guard<std::mutex> hold(ProfileLock());
        m_Counter.Leave();
    }
    CLockedProfileScope(const CLockedProfileScope&) = delete;
    CLockedProfileScope& operator=(const CLockedProfileScope&) = delete;

private:
    CProfileCounter& m_Counter;
};

}  // namespace

CCanonicalLoadThread::CCanonicalLoadThread(CInputStream* stream, CCanonicalLoader* loader, const CEvent& eventTemplate)
    : m_Stream(stream), m_Event(eventTemplate), m_Thread(this, CString(u"CCanonicalLoadThread")), m_Loader(loader)
{
}

CCanonicalLoadThread::~CCanonicalLoadThread()
{
    if (!m_Started)
        return;
    // The body has signalled its last act; the join is short.
    if (WaitForBody())
        m_Thread.Join();
}

bool CCanonicalLoadThread::WaitForBody()
{
    if (m_GivenUp)
        return false;
    const auto ended = [this](int32_t milliseconds) {
        if (!m_Done.Wait(milliseconds))
            return false;
        // Later waits (another Stop, the destructor) return at once.
        m_Done.Signal();
        return true;
    };
    std::shared_ptr<CThreadWatch> watch;
    for (;;) {
        {
            std::lock_guard lock(m_WatchLock);
            watch = m_Watch;
        }
        if (watch)
            break;
        // Not in its body yet: nothing of it can stall.
        if (ended(kWatchPollMs))
            return true;
    }
    if (watch->WaitForEnd(ended, -1))
        return true;
    m_GivenUp = true;
    m_Thread.Detach();
    return false;
}

void CCanonicalLoadThread::SetCallbackIds(ILoadEventSink* sink, int32_t cookie, int32_t progressId, int32_t errorId,
                                          int32_t completionId)
{
    m_Sink = sink;
    m_Cookie = cookie;
    m_ProgressId = progressId;
    m_ErrorId = errorId;
    m_CompletionId = completionId;
}

void CCanonicalLoadThread::Start()
{
    m_Thread.Start();
    m_Started = true;
}

void CCanonicalLoadThread::Stop()
{
    if (!m_Started)
        return;
    m_StopRequested = true;
    // A read blocked on a silent server would never reach the next progress call.
    if (auto* web = dynamic_cast<CInetInputStream*>(m_Stream))
        web->Abort();
    WaitForBody();
}

void CCanonicalLoadThread::OnParseProgress(int32_t current, int32_t total)
{
    if (m_NextThreshold == 0)
        m_NextThreshold = ProgressStep(total);
    if ((current > m_NextThreshold || current == total) && m_Sink && total != 0) {
        m_NextThreshold = current + ProgressStep(total);
        const float fraction = static_cast<float>(current) / static_cast<float>(total);
        if (fraction >= 1.0f)
            m_FinalProgressSent = true;
        m_Event.SetParameter(kPercentDone, CAttribute(fraction));
        Post(m_ProgressId);
    }
    if (m_StopRequested)
        throw CStopLoadingException();
}

int32_t CCanonicalLoadThread::Run(intptr_t /*argument*/)
{
    {
        std::lock_guard lock(m_WatchLock);
        m_Watch = CThreadWatch::Current();
    }
    RunLoad();
    // The last act: the owner may destroy this object once it is signalled.
    m_Done.Signal();
    return 0;
}

void CCanonicalLoadThread::RunLoad()
{
    CLockedProfileScope scope(RunCounter());
    bool loaded = false;
    try {
        loaded = m_Loader && m_Loader->Load(m_Stream, this);
        if (loaded && m_Sink) {
            if (!m_FinalProgressSent) {
                m_Event.SetParameter(kPercentDone, CAttribute(1.0f));
                Post(m_ProgressId);
                m_FinalProgressSent = true;
            }
            Post(m_CompletionId);
        }
    } catch (...) {
        // A failing sink counts as a failed load; nothing may leave the thread.
        loaded = false;
    }
    if (!loaded && m_Sink) {
        try {
            Post(m_ErrorId);
        } catch (...) {
        }
    }
}

void CCanonicalLoadThread::Post(int32_t eventId)
{
    m_Event.SetId(eventId);
    m_Sink->PostLoadEvent(m_Event, m_Cookie);
}
