// The Sound and Music wrappers: the sound's data and duration, the music's
// measuring download and source.
#pragma once

#include <cstdint>

#include "components/wrappers/ComponentPropertyAccessor.h"
#include "components/wrappers/PropertyAccessorBase.h"

class CMusic;
class CSound;

class ISound : public CComponentPropertyAccessor {
public:
    explicit ISound(CNode* node);
    ~ISound() override { m_Sound = nullptr; }

    // The bytes are copied into the sound's buffer.
    virtual void SetSoundData(const uint8_t* bytes, int32_t size);
    // The sound's own bytes, valid until its data is next replaced.
    virtual void GetSoundData(const uint8_t*& bytes, int32_t& size);
    virtual void ComputeDuration();

private:
    CSound& Sound() const;

    CSound* m_Sound;
};

class IMusic : public CPropertyAccessorBase {
public:
    explicit IMusic(CAsset* component);
    ~IMusic() override { m_Music = nullptr; }

    // A null text counts as empty.
    virtual void LoadAndMeasure(const char16_t* address);
    virtual void SetSource(const char16_t* address);

private:
    CMusic& Music() const;

    CMusic* m_Music;
};
