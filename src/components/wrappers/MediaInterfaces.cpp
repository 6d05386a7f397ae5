/*
 * Forwards sound calls to a CSound and music calls to a CMusic. A sound is wrapped as a node and
 * so has a transform, while music is wrapped as a plain component.
 */
#include "components/wrappers/MediaInterfaces.h"

#include "components/media/Music.h"
#include "components/media/Sound.h"
#include "components/wrappers/WrapperForwards.h"

namespace {

// Keeps a null from reaching the CString constructor; both music calls pass their text through
// here.
CString TextOf(const char16_t* text)
{
    return text ? CString(text) : CString();
}

}  // namespace

ISound::ISound(CNode* node) : CComponentPropertyAccessor(node), m_Sound(dynamic_cast<CSound*>(node)) {}

CSound& ISound::Sound() const
{
    return RequireWrapped(m_Sound);
}

void ISound::SetSoundData(const uint8_t* bytes, int32_t size)
{
    Sound().SetSoundData(bytes, size);
}

void ISound::GetSoundData(const uint8_t*& bytes, int32_t& size)
{
    // Both arguments are outputs, set by reference; this call copies no bytes.
    Sound().GetSoundData(bytes, size);
}

void ISound::ComputeDuration()
{
    Sound().ComputeDuration();
}

IMusic::IMusic(CAsset* component) : CPropertyAccessorBase(component), m_Music(dynamic_cast<CMusic*>(component)) {}

CMusic& IMusic::Music() const
{
    return RequireWrapped(m_Music);
}

void IMusic::LoadAndMeasure(const char16_t* address)
{
    Music().LoadAndMeasure(TextOf(address));
}

void IMusic::SetSource(const char16_t* address)
{
    Music().SetSource(TextOf(address));
}
