/*
 * Turns play commands into streams of the sound system and keeps those streams in step with the
 * component's state. Play, or attaching with Run set, leads to StartInstance, which takes a free
 * stream id, opens a source over the shared buffer and hands it to the sound system; m_Instances
 * owns that source until CloseInstance has closed the stream. PostTraverse later walks the map,
 * closes what was stopped or has ended, pushes volume, balance and play or pause to the rest, and
 * raises the media events after the walk. Closing needs m_SoundSystem, so it is cleared after the
 * instances, not before.
 */
#include "components/media/Sound.h"

#include <utility>

#include "components/asset/ComponentErrors.h"
#include "components/media/MediaSoundSystem.h"
#include "foundation/values/ComponentTypes.h"
#include "media/sound/SoundSystem.h"
#include "properties/commands/ActivationHost.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/Event.h"
#include "properties/events/EventController.h"
#include "properties/events/EventParameters.h"
#include "properties/events/EventTargets.h"
#include "properties/ids/PropertyTable.h"

namespace {

// The id of a stream is tagged with the presentation (its low 8 bits) and the
// asset, with 8 bits left for the instances of one sound.
constexpr int32_t kInstanceNumbers = 256;

}  // namespace

CSound::CSound() : CNode(GetComponentTypeName(kTypeSound), kTypeSound)
{
    ResetInstances();
}

CSound::~CSound()
{
    try {
        CloseAllInstances();
    } catch (...) {
        // A destructor reports nothing; the sources go with the table.
    }
}

void CSound::Assign(const CAsset* other)
{
    ZV_CHECK(other, kErrorComponent, "sound assigned from nothing");
    // The type code is what makes the static_cast valid. The sound itself or an asset of another
    // type is passed over silently; only null raises.
    if (other != this && other->GetTypeCode() == kTypeSound)
        AssignFrom(static_cast<const CSound&>(*other));
}

void CSound::AssignFrom(const CSound& other)
{
    CNode::Assign(&other);
    ShareBufferFromSound(other);
}

void CSound::ShareBufferFrom(CAsset* other, const CGUID& /*contentId*/)
{
    if (other && other->GetTypeCode() == kTypeSound)
        ShareBufferFromSound(static_cast<const CSound&>(*other));
}

void CSound::ShareBufferFromSound(const CSound& other)
{
    m_Buffer.ShareFrom(other.m_Buffer);
}

// Touches no stream: the next traversal sees kPaused and pauses the instances, and after Thaw it
// sees the saved state again.
void CSound::Freeze()
{
    m_SavedPlayState = m_PlayState;
    m_PlayState = kPaused;
}

void CSound::Thaw()
{
    m_PlayState = m_SavedPlayState;
}

CSoundSystem* CSound::GetSoundSystem() const
{
    return FindComponentSoundSystem(*this);
}

void CSound::OpenIfPlayable()
{
    // Returns quietly when the system is already held or the sound may not play, so callers test
    // m_SoundSystem afterwards.
    if (m_SoundSystem || !IsAttached() || !GetActive() || IsMediaClientMode())
        return;
    m_SoundSystem = GetSoundSystem();
    ZV_CHECK(m_SoundSystem, kErrorComponent, "no sound system for the sound");
}

int32_t CSound::GetStreamIdBase() const
{
    const uint32_t presentation = GetPresentation() ? static_cast<uint32_t>(GetPresentation()->GetPresentationId()) : 0;
    // Presentation 2 and asset 5 give (2 * 65536 + 5) * 256 = 33555712, so the instances range
    // from there to 33555967. The arithmetic is unsigned because a presentation number of 128 or
    // more sets the top bit, and the id then comes out negative.
    const uint32_t base = ((presentation & 0xFFu) * 65536u + static_cast<uint32_t>(GetAssetId())) * 256u;
    return static_cast<int32_t>(base);
}

int32_t CSound::FindFreeStreamId() const
{
    const uint32_t base = static_cast<uint32_t>(GetStreamIdBase());
    for (int32_t n = 0; n < kInstanceNumbers; ++n) {
        const auto id = static_cast<int32_t>(base + static_cast<uint32_t>(n));
        // The lowest gap wins: with instances 0 and 1 live, closing 0 makes the next one 0 again.
        // Id order is therefore not the order of starting.
        if (m_Instances.find(id) == m_Instances.end())
            return id;
    }
    // Never more than a few instances live; a full range is refused, not waited for.
    ZV_THROW(kErrorComponent, "no free sound stream id");
}

// The state stays kPlaying after the last instance ends, so both kPlaying and kStopped may start
// one. From kPaused only the state changes, and the next traversal resumes the paused streams. An
// overlapping sound with 10 live instances starts no eleventh; other types start one only when
// none is live.
void CSound::Play()
{
    if (m_PlayState == kPlaying || m_PlayState == kStopped) {
        if (GetSoundType() == kOverlappingType) {
            if (GetInstanceCount() < kMaxOverlapping)
                StartInstance();
        } else if (m_Instances.empty()) {
            StartInstance();
        }
    }
    m_PlayState = kPlaying;
}

void CSound::Seek(float seconds)
{
    OpenIfPlayable();
    if (!m_SoundSystem)
        return;
    if (GetSoundType() != kOverlappingType && !m_Instances.empty())
        m_SoundSystem->SetTime(m_Instances.begin()->first, seconds);
}

void CSound::StartInstance()
{
    const int32_t id = FindFreeStreamId();
    const uint8_t* bytes = nullptr;
    int32_t size = 0;
    // Address and size together identify the refused bytes. The null test below matters because
    // the refusal fields start as null and 0, which an empty buffer could match without ever
    // having been refused.
    m_Buffer.GetChecked().GetBytes(bytes, size);
    // Refused once, the same bytes are not tried again; the play is told all the same.
    if (bytes == m_RefusedBytes && size == m_RefusedSize && bytes) {
        ++m_RefusalsDue;
        return;
    }
    std::unique_ptr<CInputStream> source;
    m_Buffer.GetChecked().CreateInputStream(source);
    if (!source)
        return;
    CInputStream* stream = source.get();
    // The map takes ownership before the stream is created, since the sound system gets just the
    // raw pointer, read out above while source still held it.
    m_Instances.emplace(id, std::move(source));
    OpenIfPlayable();
    if (!m_SoundSystem)
        return;
    m_SoundSystem->CreateStream(stream, id, GetLoop(), GetCue(), GetVolume(), GetBalance());
    if (m_SoundSystem->HasFailed(id)) {
        // The failed entry must go, or it would count as a live instance and keep a later Play
        // from starting one.
        CloseInstance(m_Instances.find(id));
        m_RefusedBytes = bytes;
        m_RefusedSize = size;
        ++m_RefusalsDue;
        return;
    }
    m_SoundSystem->Play(id);
}

// Invalidates the iterator passed in, so a caller walking the map must step past it first. Without
// a sound system just the source is dropped.
void CSound::CloseInstance(std::map<int32_t, std::unique_ptr<CInputStream>>::iterator instance)
{
    // The stream is gone once CloseStream returns, so its source may go.
    if (m_SoundSystem)
        m_SoundSystem->CloseStream(instance->first);
    m_Instances.erase(instance);
}

void CSound::CloseAllInstances()
{
    while (!m_Instances.empty())
        CloseInstance(m_Instances.begin());
}

void CSound::ResetInstances()
{
    CloseAllInstances();
    m_SoundSystem = nullptr;
}

std::vector<int32_t> CSound::GetInstanceIds() const
{
    std::vector<int32_t> ids;
    for (const auto& instance : m_Instances)
        ids.push_back(instance.first);
    return ids;
}

void CSound::PostTraverse(CUpdateMessenger& context)
{
    // One flag for the whole walk: three instances ending in the same frame raise a single
    // completion event, and those closed by Stop raise none.
    bool completed = false;
    if (m_SoundSystem) {
        try {
            for (auto instance = m_Instances.begin(); instance != m_Instances.end();) {
                const int32_t id = instance->first;
                const bool stopped = m_PlayState == kStopped;
                if (stopped || m_SoundSystem->IsEnded(id)) {
                    completed = completed || !stopped;
                    // Taken before the close, which erases the current entry.
                    auto next = std::next(instance);
                    CloseInstance(instance);
                    instance = next;
                    continue;
                }
                // Volume and balance are sent each traversal, which is how a property change
                // reaches a running stream.
                m_SoundSystem->SetVolume(id, GetVolume());
                m_SoundSystem->SetPan(id, GetBalance());
                if (m_PlayState == kPlaying)
                    m_SoundSystem->Play(id);
                else if (m_PlayState == kPaused)
                    m_SoundSystem->Pause(id, true);
                ++instance;
            }
        } catch (...) {
            // The remaining instances are handled next frame.
        }
    }
    // After the walk: a handler may play the sound again.
    if (completed)
        FireMediaComplete();
    // Those due now: a handler's play is told at the next frame.
    for (int32_t due = std::exchange(m_RefusalsDue, 0); due > 0; --due)
        FireMediaEvent(kEventOnMediaError);
    CNode::PostTraverse(context);
}

// Without a presentation or its event registry the event is dropped. The same event is dispatched
// twice, with the sound's id set as parameter and object before it is retargeted to the root.
void CSound::FireMediaEvent(int32_t eventId)
{
    IActivationHost* host = GetPresentation();
    CEventController* registry = host ? host->GetEventRegistry() : nullptr;
    if (!registry)
        return;
    const CGUID id = GetEventTargetId();
    CEvent event(id, eventId);
    SetEventTargetParameter(event, id);
    SetEventObject(event, id);
    registry->DispatchEvent(event);
    event.SetTarget(g_RootEventTarget);
    registry->DispatchEvent(event);
}

void CSound::OnAttachedChanged(bool attached)
{
    if (!m_SoundSystem && attached && !IsMediaClientMode() && GetActive()) {
        // Set before StartInstance, whose OpenIfPlayable then returns at once.
        m_SoundSystem = GetSoundSystem();
        ZV_CHECK(m_SoundSystem, kErrorComponent, "no sound system to attach the sound to");
        if (GetRun()) {
            m_PlayState = kPlaying;
            StartInstance();
        } else {
            m_PlayState = kStopped;
        }
    }
    if (!attached && m_SoundSystem) {
        CloseAllInstances();
        m_SoundSystem = nullptr;
    }
    CNode::OnAttachedChanged(attached);
}

// Pauses the streams directly and leaves m_PlayState alone, so a traversal that finds it still
// kPlaying plays them again.
void CSound::OnActiveChanged(bool active)
{
    if (!active && m_SoundSystem) {
        for (const auto& instance : m_Instances)
            m_SoundSystem->Pause(instance.first, true);
    }
    CNode::OnActiveChanged(active);
}

void CSound::ComputeDuration()
{
    // Cleared first, so a missing system or an empty buffer leaves 0 and not an old length.
    SetDuration(0.0f);
    CSoundSystem* system = GetSoundSystem();
    ZV_CHECK(system, kErrorComponent, "no sound system to measure the sound");
    std::unique_ptr<CInputStream> source;
    m_Buffer.GetChecked().CreateInputStream(source);
    if (!source)
        return;
    // Measured through a source of its own, apart from the playing instances. The length is in
    // milliseconds: 2500 becomes 2.5 seconds.
    const int32_t length = MeasureSourceLength(*system, source.get());
    SetDuration(static_cast<float>(length) * 0.001f);
}

float CSound::GetSpectrumValue(int32_t index)
{
    return m_SoundSystem ? m_SoundSystem->GetSpectrumValue(index) : 0.0f;
}

void CSound::SetSoundData(const uint8_t* bytes, int32_t size)
{
    m_Buffer.GetChecked().SetData(bytes, size);
}

void CSound::GetSoundData(const uint8_t*& bytes, int32_t& size)
{
    m_Buffer.GetChecked().GetBytes(bytes, size);
}

void CSound::SwapSoundData(CSound* other)
{
    ZV_CHECK(other, kErrorGeneric, "no other sound to swap with");
    m_Buffer.SwapWith(other->m_Buffer);
}

// ---------------------------------------------------------------------------
// Properties

float CSound::GetVolume() const
{
    return GetMemento().GetFloat(kPropertyVolume);
}
void CSound::SetVolume(float volume)
{
    GetMemento().SetFloat(kPropertyVolume, volume);
}
bool CSound::GetLoop() const
{
    return GetMemento().GetBool(kPropertyLoop);
}
// Handed over when a stream is created, as is the cue; a running instance keeps the value it
// started with.
void CSound::SetLoop(bool loop)
{
    GetMemento().SetBool(kPropertyLoop, loop);
}
bool CSound::GetRun() const
{
    return GetMemento().GetBool(kPropertyRun);
}
// Read when the sound is attached; setting it later starts nothing by itself.
void CSound::SetRun(bool run)
{
    GetMemento().SetBool(kPropertyRun, run);
}
float CSound::GetCue() const
{
    return GetMemento().GetFloat(kPropertyCue);
}
void CSound::SetCue(float seconds)
{
    GetMemento().SetFloat(kPropertyCue, seconds);
}
float CSound::GetBalance() const
{
    return GetMemento().GetFloat(kPropertyBalance);
}
void CSound::SetBalance(float balance)
{
    GetMemento().SetFloat(kPropertyBalance, balance);
}
bool CSound::GetPreview() const
{
    return GetMemento().GetBool(kPropertyPreview);
}
void CSound::SetPreview(bool preview)
{
    GetMemento().SetBool(kPropertyPreview, preview);
}
float CSound::GetDuration() const
{
    return GetMemento().GetFloat(kPropertyDuration);
}
void CSound::SetDuration(float seconds)
{
    GetMemento().SetFloat(kPropertyDuration, seconds);
}
int32_t CSound::GetSoundType() const
{
    return GetMemento().GetLong(kPropertyType);
}
void CSound::SetSoundType(int32_t type)
{
    GetMemento().SetLong(kPropertyType, type);
}
