// The positioned sound component. Its sample data lives in a shared sound
// buffer; each playing instance is one stream of the player's sound system,
// with a stream id of its own and an input stream over the buffer's bytes.
//
// Media commands, scripts and the wrapper change the play state; each frame's
// traversal applies it to the streams and reports an instance that ended by
// itself as "onMediaComplete". The component opens the sound system
// only while it is attached and active (and the client-mode flag is clear).
// Everything runs on the player's control thread; only a stream's end flag is
// set elsewhere, and the next traversal reads it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "components/media/SharedBufferRef.h"
#include "components/node/Node.h"
#include "foundation/bytes/Stream.h"
#include "media/buffers/SoundBuffer.h"
#include "properties/events/BuiltInEvents.h"

class CSoundSystem;

class CSound : public CNode {
public:
    enum EPlayState : int32_t { kPlaying = 0, kPaused = 1, kStopped = 2 };
    // soundType value whose every Play starts a new, overlapping instance.
    static constexpr int32_t kOverlappingType = 1;
    static constexpr int32_t kMaxOverlapping = 10;

    CSound();
    ~CSound() override;

    void Assign(const CAsset* other) override;
    void PostTraverse(CUpdateMessenger& context) override;
    bool HasSharedBuffer() const override { return true; }
    CSharedBuffer* GetSharedBuffer() override { return m_Buffer.Get(); }
    // Shares the other's buffer when it is a sound.
    void ShareBufferFrom(CAsset* other, const CGUID& contentId) override;
    void Freeze() override;
    void Thaw() override;

    // The node assignment, then the other's buffer.
    virtual void AssignFrom(const CSound& other);
    // Pause and Stop take effect at the next traversal.
    virtual void Pause() { m_PlayState = kPaused; }
    virtual void Stop() { m_PlayState = kStopped; }
    virtual void Play();
    // Moves the lowest-id instance (not for overlapping sounds).
    virtual void Seek(float seconds);
    virtual void SetOption(int32_t /*option*/) {}
    // Duration from a probe stream over the bytes; 0 for an empty buffer.
    virtual void ComputeDuration();
    // 0.0 while no sound system is open.
    virtual float GetSpectrumValue(int32_t index);
    virtual void SetSoundData(const uint8_t* bytes, int32_t size);
    virtual void GetSoundData(const uint8_t*& bytes, int32_t& size);
    // Exchanges the buffers of both blocks; a null other has no block.
    virtual void SwapSoundData(CSound* other);

    virtual float GetVolume() const;
    virtual void SetVolume(float volume);
    virtual bool GetLoop() const;
    virtual void SetLoop(bool loop);
    virtual bool GetRun() const;
    virtual void SetRun(bool run);
    virtual float GetCue() const;
    virtual void SetCue(float seconds);
    virtual float GetBalance() const;
    virtual void SetBalance(float balance);
    virtual bool GetPreview() const;
    virtual void SetPreview(bool preview);
    virtual float GetDuration() const;
    virtual void SetDuration(float seconds);
    virtual int32_t GetSoundType() const;
    virtual void SetSoundType(int32_t type);

    // A new instance over the buffer's bytes at the Cue, played at once when
    // the sound system is (or can be) open.
    virtual void StartInstance();
    virtual void CloseAllInstances();
    // Every instance closed and the sound system let go.
    virtual void ResetInstances();
    // "onMediaComplete" at the sound, then at the root target; the traversal
    // raises it, on the control thread, when an instance ended by itself.
    void FireMediaComplete() { FireMediaEvent(kEventOnMediaComplete); }
    // The traversal raises "onMediaError" the same way after each play of
    // bytes that did not decode (why was logged at the first); those bytes
    // are not tried again until the sound is given others.
    void FireMediaEvent(int32_t eventId);
    virtual void ShareBufferFromSound(const CSound& other);
    // The player's sound system, or null.
    virtual CSoundSystem* GetSoundSystem() const;

    CSoundBuffer* GetSoundBuffer() const { return m_Buffer.Get(); }
    int32_t GetPlayState() const { return m_PlayState; }
    bool IsOpen() const { return m_SoundSystem != nullptr; }
    int32_t GetInstanceCount() const { return static_cast<int32_t>(m_Instances.size()); }
    // The live stream ids, ascending.
    std::vector<int32_t> GetInstanceIds() const;
    // The first id an instance of this sound would take, before any is taken.
    int32_t GetStreamIdBase() const;

protected:
    void OnActiveChanged(bool active) override;
    void OnAttachedChanged(bool attached) override;

private:
    // Opens the sound system when the sound may play: attached, active and
    // the client-mode flag clear. A missing sound system raises.
    void OpenIfPlayable();
    int32_t FindFreeStreamId() const;
    void CloseInstance(std::map<int32_t, std::unique_ptr<CInputStream>>::iterator instance);

    CSharedBufferRef<CSoundBuffer> m_Buffer;
    std::map<int32_t, std::unique_ptr<CInputStream>> m_Instances;
    CSoundSystem* m_SoundSystem = nullptr;
    int32_t m_PlayState = kStopped;
    int32_t m_SavedPlayState = kStopped;
    // The bytes the sound system refused, only compared; and the plays
    // refused since the last traversal, each told there.
    const uint8_t* m_RefusedBytes = nullptr;
    int32_t m_RefusedSize = 0;
    int32_t m_RefusalsDue = 0;
};
