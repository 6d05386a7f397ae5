#include "media/video/VideoDirectShow.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "foundation/errors/Log.h"
#include "foundation/errors/MediaFailure.h"
#include "foundation/math/FloatToInt.h"
#include "foundation/net/URL.h"
#include "foundation/threads/Cancellation.h"
#include "media/video/VideoGraphEvents.h"
#include "properties/containers/ClientMode.h"

namespace {

const char16_t kRendererName[] = u"TEXTURERENDERER";
const char16_t kCaptureName[] = u"CAPTURE";

int64_t SecondsToUnits(float seconds)
{
    return FloatToInt64(static_cast<double>(seconds) * static_cast<double>(kVideoUnitsPerSecond));
}

bool EndsOtherWaits(int32_t code)
{
    return code == kVideoEventComplete || code == kVideoEventUserAbort || code == kVideoEventErrorAbort;
}

}  // namespace

const CString& CVideoDirectShow::CaptureSource()
{
    static const CString source(u"cam");
    return source;
}

CVideoDirectShow::CVideoDirectShow(IVideoBackEndListener* listener, IVideoFrameSink* sink, IVideoGraphFactory* backend)
    : m_Listener(listener), m_Sink(sink), m_Backend(backend), m_Muted(IsClientModeSet())
{
    ZV_CHECK(listener && sink && backend, kErrorVideoPlayer, "a video player without listener, sink or backend");
}

CVideoDirectShow::~CVideoDirectShow()
{
    Unload();
}

void CVideoDirectShow::CreateGraph()
{
    m_Abort.store(false, std::memory_order_release);
    if (m_Graph)
        return;
    std::unique_ptr<IVideoGraph> graph = m_Backend->CreateGraph();
    ZV_CHECK(graph != nullptr, kErrorVideoPlayer, "the video backend made no graph");
    std::lock_guard<std::mutex> lock(m_GraphLock);
    m_Graph = std::move(graph);
}

bool CVideoDirectShow::Load(const CString& source)
{
    // Each load reports its own outcome, whatever the last one was.
    m_Failed.store(false, std::memory_order_release);
    m_Source = source;
    int32_t built = kVideoFail;
    CString reason;
    bool refused = false;  // for memory: the listener hears why, with the figures
    if (m_Graph) {
        {
            std::lock_guard<std::mutex> lock(m_GraphLock);
            m_Building = true;
            m_BuildTimeout = CString();
        }
        try {
            built = source == CaptureSource() ? BuildCaptureGraph() : BuildFileGraph(source);
        } catch (const CZVExceptionClass& e) {
            // A build that raises is a failed load: the listener must still hear of it.
            built = static_cast<int32_t>(e.GetCode());
            reason = MediaReasonOfCurrentFailure();
        } catch (...) {
            built = kVideoFail;
            reason = MediaReasonOfCurrentFailure();
        }
        CString timeout;
        {
            std::lock_guard<std::mutex> lock(m_GraphLock);
            m_Building = false;
            timeout = m_BuildTimeout;
        }
        // Ended for its time, it failed for that, whatever its reads then said.
        if (built < 0 && !timeout.IsEmpty())
            reason = timeout;
        if (built < 0 && reason.IsEmpty())
            reason = m_Graph->GetFailure();
        // Ended by its owner (unloaded, or loaded anew) while it read.
        if (built < 0 && reason.IsEmpty() && m_Abort.load(std::memory_order_acquire))
            reason = CString(u"unloaded before it had loaded");
    } else {
        reason = CString(u"no video graph");
    }
    bool result = built >= 0;
    if (result) {
        const CVideoRect rect = m_Renderer->GetVideoRect();
        m_Width.store(rect.Width(), std::memory_order_relaxed);
        m_Height.store(rect.Height(), std::memory_order_relaxed);
        try {
            if (rect.Width() > 0 && rect.Height() > 0)
                m_Sink->SetFrameSize(rect.Width(), rect.Height(), kVideoFrameFormatRGB32);
        } catch (const CZVExceptionClass& e) {
            // A sink that cannot hold the frames fails the load.
            built = static_cast<int32_t>(e.GetCode());
            result = false;
            reason = MediaReasonOfCurrentFailure();
            refused = true;
        }
    }
    if (result) {
        // The first picture shows as the load ends; a stream that fails
        // before it gives its block back.
        m_Renderer->SetActive(true);
        reason = CueFirstPicture();
        if (!reason.IsEmpty()) {
            m_Renderer->SetActive(false);
            m_Sink->ResetFrameSize();
            built = kVideoFail;
            result = false;
        }
    }
    m_LoadResult.store(built, std::memory_order_relaxed);
    if (result) {
        ApplyVolume(IsMuted() ? kVideoVolumeSilent : GetVolume());
    } else {
        if (m_Renderer && !m_Renderer->GetRefusal().IsEmpty()) {
            reason = m_Renderer->GetRefusal();
            refused = true;
        }
        // Without a graph nothing could load: that is a failure too, not a load.
        DestroyGraph();
        m_Renderer.reset();
        m_Failed.store(true, std::memory_order_release);
        if (reason.IsEmpty())
            reason = source == CaptureSource() ? CString(u"no capture device opens")
                                               : CString::Formatted(u"failed (0x%08X)", built);
        // Ended by its owner, or by the end of the run it loads for: a
        // cancel, not a failure.
        if (!m_Abort.load(std::memory_order_acquire) && !CCancellation::IsCurrentCancelled())
            LogMediaFailure(LOG_SCENE, u"CVideoDirectShow::Load", source, reason);
    }
    m_Loaded.store(result, std::memory_order_release);
    ReadDuration();
    // A refusal for memory tells why, with its figures; other failures name the source.
    if (HasFailed())
        m_Listener->OnLoadFailed(refused ? reason : source);
    else
        m_Listener->OnLoaded();
    return result;
}

CString CVideoDirectShow::CueFirstPicture()
{
    // Cued where playing starts: that seek is the first jump a web video
    // makes, so a server that refuses it fails the load, and the first
    // update has nothing left to seek. A media whose header reads but whose
    // stream fails before its first picture (a refused range, frames that
    // do not decode) has not loaded.
    m_CuedAt = GetStartTime();
    uint32_t capabilities = 0;
    if (m_Graph->GetCapabilities(&capabilities) >= 0 && (capabilities & kSeekCanSeekAbsolute) != 0)
        SetPosition(m_CuedAt);
    m_Graph->Pause();
    WaitForState(kGraphPaused, kStateWaitMs, kFirstPictureWaitMs);
    m_Playing.store(false, std::memory_order_release);
    return m_Graph->GetStreamFailure();
}

void CVideoDirectShow::OnStreamFailed()
{
    m_Playing.store(false, std::memory_order_release);
    m_AtEnd = true;
    // A read ended by the end of the run it plays for is no failure.
    if (CCancellation::IsCurrentCancelled())
        return;
    CString reason = m_Graph->GetStreamFailure();
    if (reason.IsEmpty())
        reason = CString(u"the stream failed");
    LogMediaFailure(LOG_SCENE, u"CVideoDirectShow::Update", m_Source, reason);
    m_Listener->OnMediaFailed(reason);
}

void CVideoDirectShow::AddRenderer()
{
    m_Renderer = std::make_unique<DirectShowFilter>(m_Sink);
    m_Renderer->SetSubtype(MediaSubtypeRGB32());
    ZV_THROW_IF_FAILED(m_Graph->AddRenderer(m_Renderer.get(), kRendererName), kErrorVideoPlayer,
                       "the renderer could not join the graph");
}

int32_t CVideoDirectShow::BuildFileGraph(const CString& source)
{
    if (!m_Graph || source.IsEmpty())
        return kVideoFail;
    AddRenderer();
    const CURL url(source);
    CString scheme = url.GetScheme();
    scheme.MakeLower();
    const CString target = scheme == CString(u"file") ? url.GetLocalPath() : source;
    int32_t result = m_Graph->RenderFile(target);
    // A source without a picture renders, but leaves the renderer unconnected.
    if (result >= 0 && !m_Renderer->IsConnected())
        result = kVideoFail;
    return result;
}

int32_t CVideoDirectShow::BuildCaptureGraph()
{
    const int32_t added = m_Graph->AddCaptureDevice(kCaptureName);
    if (added < 0)
        return added;
    m_HasCapture = true;
    AddRenderer();
    return m_Graph->RenderCaptureDevice();
}

void CVideoDirectShow::DestroyGraph()
{
    std::unique_ptr<IVideoGraph> graph;
    {
        std::lock_guard<std::mutex> lock(m_GraphLock);
        graph = std::move(m_Graph);
    }
    if (graph) {
        graph->Abort();
        // Stops streaming: after this the graph never calls the renderer again.
        graph->RemoveAllFilters();
    }
    graph.reset();
    m_HasCapture = false;
}

void CVideoDirectShow::ReadDuration()
{
    m_Duration.store(0, std::memory_order_relaxed);
    if (!m_Graph)
        return;
    uint32_t capabilities = 0;
    int64_t duration = 0;
    if (m_Graph->GetCapabilities(&capabilities) >= 0 && (capabilities & kSeekCanGetDuration) != 0 &&
        m_Graph->GetDuration(&duration) >= 0)
        m_Duration.store(duration, std::memory_order_relaxed);
    int64_t earliest = 0;
    int64_t latest = 0;
    m_Graph->GetAvailable(&earliest, &latest);
}

void CVideoDirectShow::Unload()
{
    if (!m_Graph)
        return;
    SetAbort();
    m_Graph->Stop();
    if (m_Renderer)
        m_Renderer->SetActive(false);
    DestroyGraph();
    m_Renderer.reset();
    m_Loaded.store(false, std::memory_order_release);
    m_Started = false;
    m_AtEnd = false;
    m_Playing.store(false, std::memory_order_release);
    m_Failed.store(false, std::memory_order_release);
    m_SavedState = kSavedNone;
}

void CVideoDirectShow::Update()
{
    if (!IsLoaded())
        return;
    if (!m_Started && !m_Suspended) {
        if (GetStartTime() != m_CuedAt)
            SetPosition(GetStartTime());
        if (m_AutoPlay.load(std::memory_order_relaxed))
            Play();
        m_Started = true;
        return;
    }
    if (!m_Graph)
        return;
    // Taken without waiting: the update comes every frame.
    CVideoGraphEvents& events = m_Graph->GetEvents();
    if (events.Take(kVideoEventErrorAbort)) {
        OnStreamFailed();
    } else if (IsPlaying() && events.Take(kVideoEventComplete)) {
        m_Playing.store(false, std::memory_order_release);
        m_AtEnd = true;
        m_Listener->OnMediaEnded();
        if (GetLoop()) {
            SetPosition(GetStartTime());
            Play();
        }
    }
}

void CVideoDirectShow::Play()
{
    if (!m_Graph)
        return;
    // The graph stays at its end once there: a play after it plays again.
    if (m_AtEnd)
        SetPosition(GetStartTime());
    m_Graph->Run();
    WaitForState(kGraphRunning, kStateWaitMs);
    m_Playing.store(true, std::memory_order_release);
}

void CVideoDirectShow::Pause()
{
    if (!m_Graph)
        return;
    m_Graph->Pause();
    WaitForState(kGraphPaused, kStateWaitMs);
    m_Playing.store(false, std::memory_order_release);
}

void CVideoDirectShow::Stop()
{
    if (!m_Graph)
        return;
    m_Graph->Stop();
    SetPosition(GetStartTime());
    m_Playing.store(false, std::memory_order_release);
}

void CVideoDirectShow::SetPosition(float seconds)
{
    m_AtEnd = false;
    if (m_Graph)
        m_Graph->SetPositions(SecondsToUnits(seconds));
}

void CVideoDirectShow::Seek(float seconds)
{
    if (!m_Graph)
        return;
    m_Graph->Run();
    WaitForState(kGraphRunning, kStateWaitMs);
    int64_t target = SecondsToUnits(seconds);
    const int64_t start = SecondsToUnits(GetStartTime());
    const int64_t length = GetDuration() - start;
    // Without a known, positive length there is nothing to wrap into.
    if (length > 0 && target > length)
        target = GetLoop() ? target % length : length;
    int64_t position = start + target;
    if (position < 0)
        position = 0;
    // A frame shown before the seek must not pass for the one after it.
    if (m_Renderer)
        m_Renderer->WaitForNewFrame(0);
    const int32_t result = m_Graph->SetPositions(position);
    m_AtEnd = false;
    m_Graph->Pause();
    WaitForState(kGraphPaused, kStateWaitMs);
    if (result == kVideoOk && m_Renderer) {
        for (int32_t i = 0; i < kNewFrameWaits && !m_Abort.load(std::memory_order_acquire); ++i) {
            if (m_Renderer->WaitForNewFrame(kNewFrameWaitMs))
                break;
        }
    }
}

void CVideoDirectShow::SetRate(float rate)
{
    if (m_Graph)
        m_Graph->SetRate(rate);
}

void CVideoDirectShow::Suspend()
{
    if (m_Suspended)
        return;
    m_Suspended = true;
    int32_t state = kGraphStopped;
    if (m_Graph)
        m_Graph->GetState(0, &state);
    m_SavedState = state == kGraphRunning ? kSavedRunning : kSavedPaused;
    Pause();
}

void CVideoDirectShow::Resume()
{
    if (!m_Suspended)
        return;
    m_Suspended = false;
    if (m_SavedState == kSavedRunning)
        Play();
}

void CVideoDirectShow::SetVolume(float percent)
{
    const int32_t volume = FloatToInt((static_cast<double>(percent) - 100.0) * 100.0);
    m_Volume.store(volume, std::memory_order_relaxed);
    if (!IsMuted())
        ApplyVolume(volume);
}

void CVideoDirectShow::SetBalance(float value)
{
    const int32_t balance = FloatToInt(std::min(static_cast<double>(value), 100.0) * 100.0);
    m_Balance.store(balance, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(m_GraphLock);
    if (m_Graph)
        m_Graph->SetBalance(balance);
}

void CVideoDirectShow::ApplyVolume(int32_t volume)
{
    std::lock_guard<std::mutex> lock(m_GraphLock);
    if (m_Graph)
        m_Graph->SetVolume(volume);
}

void CVideoDirectShow::SetUnclocked(bool unclocked)
{
    SetMuted(unclocked);
    if (!m_Graph)
        return;
    if (unclocked) {
        m_Graph->Abort();
        m_Graph->Stop();
        m_Graph->SetReferenceClock(false);
    } else {
        m_Graph->SetReferenceClock(true);
    }
}

bool CVideoDirectShow::WaitForEvent(int32_t code, int32_t budgetMs)
{
    if (!m_Graph)
        return false;
    CVideoGraphEvents& events = m_Graph->GetEvents();
    int32_t counted = 0;
    while (!m_Abort.load(std::memory_order_acquire)) {
        CVideoGraphEvent event;
        if (events.WaitForEvent(kEventPassMs) && events.GetEvent(event, 0) == kVideoOk) {
            if (code != kVideoEventComplete && EndsOtherWaits(event.code))
                return false;
            if (event.code == code)
                return true;
        }
        counted += kEventPassMs;
        if (budgetMs >= 0 && counted >= budgetMs)
            return false;
        std::this_thread::yield();
    }
    return false;
}

void CVideoDirectShow::AbortLoad()
{
    SetAbort();
    std::lock_guard<std::mutex> lock(m_GraphLock);
    if (m_Graph)
        m_Graph->Abort();
}

void CVideoDirectShow::TimeOutBuild(const CString& reason)
{
    std::lock_guard<std::mutex> lock(m_GraphLock);
    if (!m_Building || !m_Graph)
        return;
    m_BuildTimeout = reason;
    m_Graph->Abort();
}

bool CVideoDirectShow::WaitForState(int32_t state, int32_t timeoutMs, int32_t limitMs)
{
    if (!m_Graph)
        return false;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!m_Abort.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < limit) {
        int32_t reached = -1;
        const int32_t result = m_Graph->GetState(timeoutMs, &reached);
        if (result == kVideoOk && reached == state)
            return true;
        if (result != kVideoStateIntermediate)
            return false;
        std::this_thread::yield();
    }
    return false;
}
