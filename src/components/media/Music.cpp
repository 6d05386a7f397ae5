#include "components/media/Music.h"

#include <chrono>
#include <utility>

#include "components/asset/ComponentErrors.h"
#include "components/media/MediaSoundSystem.h"
#include "foundation/errors/MediaFailure.h"
#include "foundation/net/URL.h"
#include "foundation/values/ComponentTypes.h"
#include "media/sound/SoundSystem.h"
#include "properties/commands/ActivationHost.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/Event.h"
#include "properties/events/EventController.h"
#include "properties/events/EventParameters.h"
#include "properties/events/EventTargets.h"
#include "properties/ids/PropertyTable.h"

CMusic::CMusic() : CAsset(GetComponentTypeName(kTypeMusic), kTypeMusic)
{
    NoteControlThread();
    ResetState();
}

CMusic::~CMusic()
{
    m_Destroying.store(true);
    // A measuring wait on another thread sees the flag within one poll.
    while (m_MeasureCalls.load() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(kMeasurePollMs / 10));
    try {
        CloseStream();
    } catch (...) {
        // A destructor reports nothing.
    }
    // Returns only once the download thread is out of FireEvent.
    if (CMusicBuffer* buffer = m_Buffer.Get())
        buffer->RemoveListener(&m_Listener);
}

void CMusic::ResetState()
{
    m_StreamId = kNoStream;
    m_PlayState = kStopped;
    m_SoundSystem = nullptr;
    m_Buffer.GetChecked();
}

void CMusic::Assign(const CAsset* other)
{
    ZV_CHECK(other, kErrorComponent, "music assigned from nothing");
    if (other != this && other->GetTypeCode() == kTypeMusic)
        AssignFrom(static_cast<const CMusic&>(*other));
}

void CMusic::AssignFrom(const CMusic& other)
{
    CAsset::Assign(&other);
    ShareBufferFromMusic(other);
}

void CMusic::ShareBufferFrom(CAsset* other, const CGUID& /*contentId*/)
{
    if (other && other->GetTypeCode() == kTypeMusic)
        ShareBufferFromMusic(static_cast<const CMusic&>(*other));
}

void CMusic::ShareBufferFromMusic(const CMusic& other)
{
    if (m_Buffer.SharesWith(other.m_Buffer))
        return;
    // The old buffer must not call a music that no longer listens to it.
    if (CMusicBuffer* buffer = m_Buffer.Get())
        buffer->RemoveListener(&m_Listener);
    m_Buffer.ShareFrom(other.m_Buffer);
}

void CMusic::Freeze()
{
    m_SavedPlayState = m_PlayState;
    m_PlayState = kPaused;
}

void CMusic::Thaw()
{
    m_PlayState = m_SavedPlayState;
}

CSoundSystem* CMusic::FindSoundSystem() const
{
    return FindComponentSoundSystem(*this);
}

void CMusic::CloseStream()
{
    if (m_SoundSystem && m_StreamId != kNoStream) {
        // The close waits for the stream's read under way, which a starving
        // download would hold for good.
        CMusicBuffer* buffer = m_Buffer.Get();
        const CMediaReadInterrupt interrupt(buffer ? &buffer->GetMediaStream() : nullptr);
        m_SoundSystem->CloseStream(m_StreamId);
    }
    m_StreamId = kNoStream;
}

void CMusic::ReportStreamError(const CString& reason)
{
    try {
        CMediaStream& stream = m_Buffer.GetChecked().GetMediaStream();
        // A refusal was logged where it was made.
        if (reason.IsEmpty())
            stream.OnError();
        else
            stream.Fail(reason);
    } catch (...) {
        // Nothing more to tell.
    }
}

void CMusic::Play()
{
    m_PlayState = kPlaying;
    try {
        CMediaStream& stream = m_Buffer.GetChecked().GetMediaStream();
        if (m_Undecodable || (stream.HasError() && !stream.IsBuffered()))
            ++m_RefusalsDue;
    } catch (...) {
        // No buffer: nothing to play, nothing to tell.
    }
}

void CMusic::Seek(float seconds)
{
    if (m_SoundSystem && m_StreamId != kNoStream)
        m_SoundSystem->SetTime(m_StreamId, seconds);
}

float CMusic::GetSpectrumValue(int32_t index)
{
    return m_SoundSystem ? m_SoundSystem->GetSpectrumValue(index) : 0.0f;
}

bool CMusic::IsBuffered()
{
    return m_Buffer.GetChecked().GetMediaStream().IsBuffered();
}
bool CMusic::HasError()
{
    return m_Buffer.GetChecked().GetMediaStream().HasError();
}
bool CMusic::IsComplete()
{
    return m_Buffer.GetChecked().GetMediaStream().IsComplete();
}
bool CMusic::IsConnected()
{
    return m_Buffer.GetChecked().GetMediaStream().IsConnected();
}

void CMusic::StartBuffering()
{
    NoteControlThread();
    try {
        CloseStream();
        m_Undecodable = false;
        const CString address = CombineURL(GetBaseURL(), GetRemoteSource());
        CMusicBuffer& buffer = m_Buffer.GetChecked();
        // Listed once, however often buffering starts.
        buffer.RemoveListener(&m_Listener);
        buffer.AddListener(&m_Listener);
        if (!MayReadSource(address)) {
            ReportStreamError();
            return;
        }
        buffer.GetMediaStream().SetMediaLoads(GetPresentation() ? GetPresentation()->GetMediaLoads() : nullptr);
        buffer.GetMediaStream().Open(address);
    } catch (...) {
        ReportStreamError(MediaReasonOfCurrentFailure());
    }
}

void CMusic::LoadAndMeasure(const CString& address)
{
    struct CCallCount {
        explicit CCallCount(std::atomic<int32_t>& count) : m_Count(count) { ++m_Count; }
        ~CCallCount() { --m_Count; }
        std::atomic<int32_t>& m_Count;
    } counting(m_MeasureCalls);

    SetDuration(0.0f);
    CloseStream();
    if (!MayReadSource(address))
        return;
    CMediaStream& stream = m_Buffer.GetChecked().GetMediaStream();
    stream.Close();
    stream.SetMediaLoads(GetPresentation() ? GetPresentation()->GetMediaLoads() : nullptr);
    stream.Open(address);
    while (!stream.IsComplete()) {
        if (stream.HasError() || m_Destroying.load())
            return;
        // Longer than a stream may hold: it completes only as it is played,
        // and its length stays unknown.
        if (stream.IsHeldBack()) {
            stream.Close();
            return;
        }
        // Closed or stopped by someone else: it will not complete now.
        if (!stream.IsDownloading()) {
            if (stream.IsComplete())
                break;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kMeasurePollMs));
    }
    CSoundSystem* system = FindSoundSystem();
    ZV_CHECK(system, kErrorComponent, "no sound system to measure the music");
    const int32_t length = MeasureSourceLength(*system, &stream);
    SetDuration(static_cast<float>(length) * 0.001f);
    // The bytes were only fetched to be measured.
    stream.Close();
}

void CMusic::FireEvent(int32_t eventId)
{
    IActivationHost* host = GetPresentation();
    if (!host)
        return;
    const CGUID id = GetEventTargetId();
    CEvent event(id, eventId);
    SetEventTargetParameter(event, id);
    SetEventObject(event, id);
    if (OnControlThread()) {
        if (CEventController* registry = host->GetEventRegistry()) {
            registry->DispatchEvent(event);
            event.SetTarget(g_RootEventTarget);
            registry->DispatchEvent(event);
        }
        return;
    }
    // Scripts must hear it on the control thread: the presentation queues it.
    host->PostLoadEvent(event);
    event.SetTarget(g_RootEventTarget);
    host->PostLoadEvent(event);
}

void CMusic::FireMediaComplete()
{
    if (m_StreamId != kNoStream)
        FireEvent(kEventOnMediaComplete);
}

void CMusic::PostTraverse(CUpdateMessenger& context)
{
    if (m_SoundSystem) {
        try {
            CMediaStream& stream = m_Buffer.GetChecked().GetMediaStream();
            if (m_StreamId != kNoStream) {
                const bool ended = m_SoundSystem->IsEnded(m_StreamId);
                if (ended) {
                    // Stopped and closed before it is told: a handler of the
                    // end may play it again, which the next frame does.
                    m_PlayState = kStopped;
                    CloseStream();
                    // A download that broke off played what came: an error,
                    // not an end. One that failed otherwise was told already,
                    // and one cancelled (its run ended) tells nothing.
                    if (stream.WasCut())
                        FireEvent(kEventOnMediaError);
                    else if (!stream.HasError() && !stream.WasCancelled())
                        FireEvent(kEventOnMediaComplete);
                } else if (m_PlayState == kStopped) {
                    CloseStream();
                } else {
                    m_SoundSystem->SetVolume(m_StreamId, GetVolume());
                    m_SoundSystem->SetPan(m_StreamId, GetBalance());
                    if (m_PlayState == kPlaying)
                        m_SoundSystem->Play(m_StreamId);
                    else if (m_PlayState == kPaused)
                        m_SoundSystem->Pause(m_StreamId, true);
                }
            } else if (m_PlayState == kPlaying && !m_Undecodable && IsBuffered() && !stream.HoldsItsStart()) {
                // Longer than its window and its cache, the download has let
                // its first bytes go: played again, it is fetched again.
                StartBuffering();
            } else if (m_PlayState == kPlaying && !m_Undecodable && IsBuffered()) {
                const uint32_t presentation =
                    GetPresentation() ? static_cast<uint32_t>(GetPresentation()->GetPresentationId()) : 0;
                m_StreamId = static_cast<int32_t>(presentation * 65536u + static_cast<uint32_t>(GetAssetId()));
                m_SoundSystem->CreateStream(&stream, m_StreamId, GetLoop(), GetCue(), GetVolume(), GetBalance());
                if (m_SoundSystem->HasFailed(m_StreamId)) {
                    // Said why where it was refused. Played again, it would
                    // only fail again: not until the music is fetched anew.
                    CloseStream();
                    m_Undecodable = true;
                    m_PlayState = kStopped;
                    FireEvent(kEventOnMediaError);
                } else {
                    m_SoundSystem->Play(m_StreamId);
                }
            }
        } catch (...) {
            ReportStreamError(MediaReasonOfCurrentFailure());
        }
    }
    // Those due now: a handler's play is told at the next frame.
    for (int32_t due = std::exchange(m_RefusalsDue, 0); due > 0; --due)
        FireEvent(kEventOnMediaError);
    CAsset::PostTraverse(context);
}

void CMusic::OnAttachedChanged(bool attached)
{
    NoteControlThread();
    if (!m_SoundSystem && attached && !IsMediaClientMode()) {
        m_SoundSystem = FindSoundSystem();
        ZV_CHECK(m_SoundSystem, kErrorComponent, "no sound system to attach the music to");
        m_PlayState = GetRun() ? kPlaying : kStopped;
    }
    if (!attached && m_SoundSystem) {
        // A music taken away while its stream is open has completed.
        FireMediaComplete();
        CloseStream();
        m_SoundSystem = nullptr;
    }
    CAsset::OnAttachedChanged(attached);
}

void CMusic::OnActiveChanged(bool active)
{
    if (!active && m_SoundSystem && m_StreamId != kNoStream)
        m_SoundSystem->Pause(m_StreamId, true);
    CAsset::OnActiveChanged(active);
}

// ---------------------------------------------------------------------------
// Properties

float CMusic::GetVolume() const
{
    return GetMemento().GetFloat(kPropertyVolume);
}
void CMusic::SetVolume(float volume)
{
    GetMemento().SetFloat(kPropertyVolume, volume);
}
bool CMusic::GetLoop() const
{
    return GetMemento().GetBool(kPropertyLoop);
}
void CMusic::SetLoop(bool loop)
{
    GetMemento().SetBool(kPropertyLoop, loop);
}
bool CMusic::GetRun() const
{
    return GetMemento().GetBool(kPropertyRun);
}
void CMusic::SetRun(bool run)
{
    GetMemento().SetBool(kPropertyRun, run);
}
float CMusic::GetCue() const
{
    return GetMemento().GetFloat(kPropertyCue);
}
void CMusic::SetCue(float seconds)
{
    GetMemento().SetFloat(kPropertyCue, seconds);
}
float CMusic::GetBalance() const
{
    return GetMemento().GetFloat(kPropertyBalance);
}
void CMusic::SetBalance(float balance)
{
    GetMemento().SetFloat(kPropertyBalance, balance);
}
bool CMusic::GetPreview() const
{
    return GetMemento().GetBool(kPropertyPreview);
}
void CMusic::SetPreview(bool preview)
{
    GetMemento().SetBool(kPropertyPreview, preview);
}
float CMusic::GetDuration() const
{
    return GetMemento().GetFloat(kPropertyDuration);
}
void CMusic::SetDuration(float seconds)
{
    GetMemento().SetFloat(kPropertyDuration, seconds);
}
bool CMusic::GetPolyphonic() const
{
    return GetMemento().GetBool(kPropertyPolyphonic);
}
void CMusic::SetPolyphonic(bool polyphonic)
{
    GetMemento().SetBool(kPropertyPolyphonic, polyphonic);
}
CString CMusic::GetRemoteSource() const
{
    return GetMemento().GetString(kPropertyRemoteSource);
}
void CMusic::SetRemoteSource(const CString& address)
{
    GetMemento().SetString(kPropertyRemoteSource, address);
}
CString CMusic::GetUnresolvedRemoteSource() const
{
    return GetMemento().GetString(kPropertyUnresolvedRemoteSource);
}
void CMusic::SetUnresolvedRemoteSource(const CString& address)
{
    GetMemento().SetString(kPropertyUnresolvedRemoteSource, address);
}
