// Runs one canonical load on a thread of its own and reports it to a sink:
// progress in steps of about 5 percent ("percentDone", a float), exactly one
// report of 1.0, then completion; or one error report. The tree and the error
// code stay in the loader.
//
// Stop asks the load to end: the parser's next progress call raises
// CStopLoadingException, and a read blocked on a web stream is aborted, so the
// load ends with its error report even when the server has gone silent. Stop
// returns once the thread body has finished; before Start it returns at once,
// and so does the destructor of a thread never started. A thread stalled in a
// read nothing can end (a file on a share that went away) is given up after
// a short grace instead: it stays inside that read for good and never touches
// this object, the loader or the sink again.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "foundation/threads/Conditional.h"
#include "foundation/threads/Thread.h"
#include "foundation/threads/ThreadWatch.h"
#include "loading/CanonicalLoader.h"
#include "properties/events/Event.h"

class CInputStream;
class ILoadEventSink;

class CCanonicalLoadThread : public IRunnable, public CCFLoaderCallback {
public:
    // Neither the stream nor the loader is owned; the template is copied and
    // every report carries its target and parameters.
    CCanonicalLoadThread(CInputStream* stream, CCanonicalLoader* loader, const CEvent& eventTemplate);
    CCanonicalLoadThread(const CCanonicalLoadThread&) = delete;
    CCanonicalLoadThread& operator=(const CCanonicalLoadThread&) = delete;
    // Waits for a started load to end.
    ~CCanonicalLoadThread() override;

    // Once, before Start. Without a sink nothing is reported.
    void SetCallbackIds(ILoadEventSink* sink, int32_t cookie, int32_t progressId, int32_t errorId,
                        int32_t completionId);
    void Start();
    void Stop();
    bool IsStopRequested() const { return m_StopRequested; }
    // The thread stalled in a read and was left there.
    bool IsGivenUp() const { return m_GivenUp; }

    void OnParseProgress(int32_t current, int32_t total) override;
    int32_t Run(intptr_t argument) override;

private:
    void Post(int32_t eventId);
    void RunLoad();
    // Until the body has ended (true), or the thread was given up.
    bool WaitForBody();

    CInputStream* m_Stream;
    std::atomic<bool> m_StopRequested{false};
    ILoadEventSink* m_Sink = nullptr;
    int32_t m_Cookie = 0;
    int32_t m_ProgressId = 0;
    int32_t m_ErrorId = 0;
    int32_t m_CompletionId = 0;
    CEvent m_Event;
    CThread m_Thread;
    int32_t m_NextThreshold = 0;
    CCanonicalLoader* m_Loader;
    CConditional m_Done;
    bool m_FinalProgressSent = false;
    bool m_Started = false;
    bool m_GivenUp = false;
    std::mutex m_WatchLock;
    std::shared_ptr<CThreadWatch> m_Watch;
};
