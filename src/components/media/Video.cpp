#include "components/media/Video.h"

#include "components/asset/ComponentErrors.h"
#include "foundation/net/OriginPolicy.h"
#include "foundation/net/URL.h"
#include "foundation/values/ComponentTypes.h"
#include "media/sound/PlayerInstanceTable.h"
#include "media/video/VideoDirectShow.h"
#include "properties/attributes/Attribute.h"
#include "properties/commands/ActivationHost.h"
#include "properties/containers/ClientMode.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/Event.h"
#include "properties/events/EventParameters.h"
#include "properties/events/EventTargets.h"
#include "properties/ids/PropertyTable.h"

CVideo::CVideo()
    : CImageBase(GetComponentTypeName(kTypeVideo), kTypeVideo),
      m_Buffer(new CVideoBuffer),
      m_Unclocked(IsClientModeSet() ? 1 : 0)
{
}

CVideo::CVideo(const CVideo& other)
    : CImageBase(other), IVideoEventSink(other), m_Buffer(new CVideoBuffer), m_Unclocked(IsClientModeSet() ? 1 : 0)
{
}

CVideo::~CVideo()
{
    // Once removed, the worker never reports to this video again.
    RemoveSink();
    try {
        ReleaseIfSoleOwner();
    } catch (...) {
        // Nothing may leave a destructor; the buffer's own end stops the player.
    }
}

void CVideo::Initialize(IActivationHost* host)
{
    CImageBase::Initialize(host);
    TakeVideoBackend();
}

void CVideo::TakeVideoBackend()
{
    IActivationHost* host = GetPresentation();
    if (!host || !m_Buffer)
        return;
    if (!m_Buffer->HasVideoBackend())
        m_Buffer->SetVideoBackend(FindPlayerVideoBackend(host->GetPlayerNumber()));
    // The presentation's video threads and media memory.
    if (std::shared_ptr<CMediaLoads> loads = host->GetMediaLoads())
        m_Buffer->SetMediaLoads(std::move(loads));
}

CVideoBuffer& CVideo::RequireBuffer(const char* reason) const
{
    CVideoBuffer* buffer = m_Buffer.Get();
    ZV_CHECK(buffer != nullptr, kErrorGeneric, reason);
    return *buffer;
}

void CVideo::Assign(const CAsset* other)
{
    ZV_CHECK(other, kErrorComponent, "video assigned from nothing");
    if (other == this || other->GetTypeCode() != kTypeVideo)
        return;
    CImageBase::Assign(other);
    if (const auto* video = dynamic_cast<const CVideo*>(other)) {
        if (m_Buffer)
            m_Buffer->GetMedia().RemoveSink(this);
        m_Buffer = video->m_Buffer;
    }
}

void CVideo::ShareBufferFrom(CAsset* other, const CGUID& /*contentId*/)
{
    auto* video = dynamic_cast<CVideo*>(other);
    if (!video || video == this || other->GetTypeCode() != kTypeVideo || !video->m_Buffer)
        return;
    if (m_Buffer)
        m_Buffer->GetMedia().RemoveSink(this);
    m_Buffer = video->m_Buffer;
}

void CVideo::PostTraverse(CUpdateMessenger& context)
{
    CImageBase::PostTraverse(context);
    if (m_Buffer)
        m_Buffer->ArmUpdate();
}

void CVideo::OnActiveChanged(bool active)
{
    if (active)
        Thaw();
    else
        Freeze();
}

void CVideo::OnAttachedChanged(bool attached)
{
    if (!m_Buffer)
        return;
    if (attached)
        m_Buffer->AddUser();
    else
        m_Buffer->ReleaseUser();
}

// None of the media commands waits for the player: a load under way or a
// stalled read must never hold the control thread; what they change is
// reported through the video's events.
void CVideo::Freeze()
{
    if (m_Buffer)
        m_Buffer->GetMedia().PostSuspend();
}

void CVideo::Thaw()
{
    if (m_Buffer)
        m_Buffer->GetMedia().Resume();
}

void CVideo::Sync(int32_t /*contextTime*/, int32_t /*contextDelta*/, int32_t /*clockDelta*/)
{
    if ((IsFrozen() && !IsMelting()) || !IsAttached() || !GetActive())
        return;
    CVideoBuffer& buffer = RequireBuffer("video synchronised without a buffer");
    if (!buffer.GetMedia().GetBackend().HasFailed())
        buffer.UpdateOnce();
}

bool CVideo::SyncToTimeline(int32_t elapsedMs)
{
    if (!IsAttached())
        return false;
    CVideoBuffer& buffer = RequireBuffer("video follows its slide without a buffer");
    if (buffer.GetMedia().GetBackend().HasFailed())
        return true;
    if (GetConnect())
        LoadAsync();
    else
        StopAndUnload();
    if (!IsLoaded())
        return false;
    buffer.SetLoadRequested(false);
    buffer.GetMedia().PostSeek(static_cast<float>(elapsedMs * 0.001));
    return true;
}

void CVideo::SetMementoFrom(const CMemento* source)
{
    CImageBase::SetMementoFrom(source);
    if (!m_Buffer || !HasMemento())
        return;
    SetPlayerLoop(GetLoop());
    SetStartTime(GetCue());
    SetAutoPlay(GetRun());
    ReapplyVolume();
    if (IsUnclocked()) {
        if (GetConnect())
            LoadAsync();
        else
            StopAndUnload();
    }
}

void CVideo::OnPropertyChanged(int propertyId)
{
    switch (propertyId) {
        case kPropertyVolume:
            // Volume lives in the player: the stored property does not change it.
            ReapplyVolume();
            break;
        case kPropertyLoop:
            SetPlayerLoop(GetLoop());
            break;
        case kPropertyRun:
            SetAutoPlay(GetRun());
            break;
        case kPropertyCue:
            SetStartTime(GetCue());
            break;
        case kPropertyRemoteSource:
            SetInstanceProperty(kPropertyRemoteSource, CAttribute(GetRemoteSource()));
            break;
        case kPropertyUnresolvedRemoteSource:
            SetInstanceProperty(kPropertyUnresolvedRemoteSource, CAttribute(GetUnresolvedRemoteSource()));
            break;
        default:
            break;
    }
}

void CVideo::OnRemoteLoad(const CString& /*url*/)
{
    Reload();
}

void CVideo::Reload()
{
    // A load a script asks for reports its end to the video as an
    // activation's does: a script made video has no activation to do it.
    AddSink();
    StopAndUnload();
    LoadAsync();
    if (!m_Activated && m_Buffer && m_Buffer->IsLoadRequested())
        m_LoadedAhead = ResolveSource();
}

bool CVideo::HasAlpha()
{
    return m_Buffer && m_Buffer->GetRawFormat().alpha;
}

float CVideo::GetScaleU() const
{
    return CImageBase::GetScaleU() * (m_Buffer ? m_Buffer->GetTextureScaleU() : 1.0f);
}

float CVideo::GetScaleV() const
{
    return CImageBase::GetScaleV() * (m_Buffer ? m_Buffer->GetTextureScaleV() : 1.0f);
}

bool CVideo::GetLoop() const
{
    return GetMemento().GetBool(kPropertyLoop);
}
void CVideo::SetLoop(bool loop)
{
    GetMemento().SetBool(kPropertyLoop, loop);
}
bool CVideo::GetRun() const
{
    return GetMemento().GetBool(kPropertyRun);
}
void CVideo::SetRun(bool run)
{
    GetMemento().SetBool(kPropertyRun, run);
}
float CVideo::GetCue() const
{
    return GetMemento().GetFloat(kPropertyCue);
}
void CVideo::SetCue(float seconds)
{
    GetMemento().SetFloat(kPropertyCue, seconds);
}

bool CVideo::IsLoaded()
{
    return m_Buffer && m_Buffer->IsPlayerLoaded();
}

bool CVideo::IsReady()
{
    return IsLoaded() && !m_Buffer->GetMedia().GetBackend().HasFailed();
}

void CVideo::Restart()
{
    AddSink();
    m_Activated = true;
    const CString ahead = m_LoadedAhead;
    m_LoadedAhead = CString();
    // The script set the source before the video was activated: that load
    // stands (a second one would only repeat it).
    if (!ahead.IsEmpty() && m_Buffer && (m_Buffer->IsLoadRequested() || IsLoaded()) && ahead == ResolveSource())
        return;
    StopAndUnload();
    LoadAsync();
}

void CVideo::Play()
{
    if (!m_Buffer)
        return;
    // A play once the load failed has nothing to play: it is told so, each
    // time, or a script waiting for its end would wait for ever. A play
    // made before the failure has the failure's own.
    if (m_Buffer->GetMedia().GetBackend().HasFailed()) {
        OnMediaError(CString(u"refused: its load failed"));
        return;
    }
    m_Buffer->GetMedia().Play();
}

void CVideo::Pause()
{
    if (m_Buffer)
        m_Buffer->GetMedia().PostPause();
}

void CVideo::Stop()
{
    if (m_Buffer)
        m_Buffer->GetMedia().Stop();
}

void CVideo::Seek(float seconds)
{
    if (m_Buffer)
        m_Buffer->GetMedia().SetPosition(seconds);
}

void CVideo::SetVolume(float percent)
{
    if (m_Buffer)
        m_Buffer->GetMedia().GetBackend().SetVolume(percent);
}

float CVideo::GetVolume()
{
    return m_Buffer ? static_cast<float>(m_Buffer->GetMedia().GetBackend().GetVolume()) * 0.01f + 100.0f : 100.0f;
}

void CVideo::ReapplyVolume()
{
    if (m_Buffer)
        SetVolume(GetVolume());
}

void CVideo::SetBalance(float value)
{
    if (m_Buffer)
        m_Buffer->GetMedia().GetBackend().SetBalance(value);
}

float CVideo::GetBalance()
{
    return m_Buffer ? static_cast<float>(m_Buffer->GetMedia().GetBackend().GetBalance()) * 0.01f : 0.0f;
}

void CVideo::SetPlayerLoop(bool loop)
{
    if (m_Buffer)
        m_Buffer->GetMedia().GetBackend().SetLoop(loop);
}

bool CVideo::GetPlayerLoop()
{
    return m_Buffer && m_Buffer->GetMedia().GetBackend().GetLoop();
}

void CVideo::SetAutoPlay(bool autoPlay)
{
    if (m_Buffer)
        m_Buffer->GetMedia().GetBackend().SetAutoPlay(autoPlay);
}

void CVideo::SetStartTime(float seconds)
{
    if (m_Buffer)
        m_Buffer->GetMedia().SetStartTime(seconds);
}

void CVideo::StopAndUnload()
{
    if (!m_Buffer)
        return;
    m_Buffer->UnloadWithoutWaiting();
    m_Buffer->SetLoadRequested(false);
}

void CVideo::ReleaseIfSoleOwner()
{
    if (!m_Buffer || m_Buffer.GetShareCount() != 1)
        return;
    StopAndUnload();
    m_Buffer->ResetFrame();
}

void CVideo::AddSink()
{
    if (m_Buffer)
        m_Buffer->GetMedia().AddSink(this);
}

void CVideo::RemoveSink()
{
    m_Activated = false;
    if (m_Buffer)
        m_Buffer->GetMedia().RemoveSink(this);
}

void CVideo::SetUnclocked(bool unclocked)
{
    m_Unclocked = unclocked ? 1 : 0;
    if (m_Buffer)
        m_Buffer->GetMedia().SetUnclocked(unclocked);
}

int32_t CVideo::LoadFrom(const CString& address)
{
    SetRemoteSource(address);
    SetConnect(true);
    return Load(true) ? 1 : 0;
}

bool CVideo::Load(bool wait)
{
    CVideoBuffer& buffer = RequireBuffer("video loaded without a buffer");
    if (buffer.IsLoadRequested() || IsLoaded())
        return true;
    // Without a source there is nothing to load (the base URL alone names
    // the presentation itself).
    const CString source = ResolveSource();
    if (source.IsEmpty())
        return false;
    buffer.SetLoadRequested(true);
    const bool capture = source == CVideoDirectShow::CaptureSource();
    // Refused once, it stays refused until the source is loaded anew.
    if (capture ? !MayUseCaptureDevice() : !MayReadSource(source)) {
        OnMediaError(CString(u"refused"));
        return false;
    }
    TakeVideoBackend();
    // The load makes its graph itself: nothing here waits on the player.
    CVideoMediaImpl& media = buffer.GetMedia();
    if (wait)
        return media.LoadAndWait(source);
    media.LoadAsync(source);
    return true;
}

CString CVideo::ResolveSource() const
{
    const CString remote = GetRemoteSource();
    if (remote.IsEmpty() || remote == CVideoDirectShow::CaptureSource())
        return remote;
    return CombineURL(GetBaseURL(), remote);
}

bool CVideo::MayUseCaptureDevice() const
{
    IActivationHost* host = GetPresentation();
    std::shared_ptr<COriginPolicy> policy = host ? host->GetOriginPolicy() : nullptr;
    return !policy || policy->AllowCaptureDevice(CVideoDirectShow::CaptureSource());
}

int32_t CVideo::GetVideoWidth()
{
    return m_Buffer ? m_Buffer->GetMedia().GetBackend().GetWidth() : 0;
}

int32_t CVideo::GetVideoHeight()
{
    return m_Buffer ? m_Buffer->GetMedia().GetBackend().GetHeight() : 0;
}

void CVideo::OnMediaComplete()
{
    PostMediaEvent(kEventOnMediaComplete);
}

void CVideo::OnBuffered()
{
    PostMediaEvent(kEventOnBuffered);
}

void CVideo::OnMediaError(const CString& /*message*/)
{
    PostMediaEvent(kEventOnMediaError);
}

// Posted, not dispatched: the sink runs on the worker, scripts hear it on
// the control thread. The target is the id written once when the video was
// attached: the asset's own id is rewritten on the control thread meanwhile.
void CVideo::PostMediaEvent(int32_t eventId)
{
    IActivationHost* host = GetPresentation();
    if (!host)
        return;
    const CGUID id = GetEventTargetId();
    CEvent event(id, eventId);
    SetEventTargetParameter(event, id);
    SetEventObject(event, id);
    host->PostLoadEvent(event);
    event.SetTarget(g_RootEventTarget);
    host->PostLoadEvent(event);
}
