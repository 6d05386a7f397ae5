// The one gate between the program and the sound library. Each player makes
// one sound system; the objects are thin handles over what the process
// shares: the library (started with the first sound system and closed with
// the last), the table of open streams keyed by the caller's 32-bit ids, and
// the spectrum switch.
//
// Every per-id operation ignores an id that is not in the table and then
// answers false or 0. Operations may come from any player's control thread
// and, through the file and end callbacks, from the library's threads. The
// table is guarded; no lock is held while a stream reads its source or talks
// to the library, and CloseStream returns only when no callback still uses
// the stream, so the caller may then delete its source.
#pragma once

#include <cstdint>

#include "foundation/bytes/Stream.h"
#include "media/sound/SoundFileCallbacks.h"
#include "media/sound/SoundLibraryStream.h"

class CSoundSystem {
public:
    // Components measure a source's length on a short-lived stream of this id.
    static constexpr int32_t kProbeStreamId = static_cast<int32_t>(0xEFFFFFFFu);
    // The oldest library this system works with.
    static constexpr float kMinimumLibraryVersion = 3.74f;

    // The first one starts the library; a library too old raises the generic failure.
    CSoundSystem();
    // The last one closes every stream and the library.
    virtual ~CSoundSystem();
    CSoundSystem(const CSoundSystem&) = delete;
    CSoundSystem& operator=(const CSoundSystem&) = delete;

    virtual void Initialize();
    // Opens a stream over source under id, to play from cue seconds at volume
    // (0..100) and pan (-100..100). An id already present keeps its stream and
    // the source is not used. A stream whose open fails stays, silent.
    virtual void CreateStream(CInputStream* source, int32_t id, bool loop, float cue, float volume, float pan);
    virtual void CloseStream(int32_t id);
    virtual void CloseAllStreams();
    virtual void Play(int32_t id);
    virtual void PlayAll();
    virtual void Pause(int32_t id, bool paused);
    virtual void PauseAll(bool paused);
    virtual void Stop(int32_t id);
    virtual void StopAll();
    virtual void SetTime(int32_t id, float seconds);
    virtual void SetVolume(int32_t id, float volume);
    virtual void SetVolumeAll(float volume);
    virtual void SetPan(int32_t id, float pan);
    virtual void SetPanAll(float pan);
    // 0..100 (clamped) to the library's 0..254.
    virtual void SetMasterVolume(float volume);
    virtual bool IsEnded(int32_t id);
    // The library refused the stream's bytes (they do not decode; why was
    // logged at the creation): it never plays. False when absent, and for a
    // stream left silent by a library that did not start.
    bool HasFailed(int32_t id);
    // Milliseconds.
    virtual int32_t GetLength(int32_t id);
    // One of the 512 spectrum values of the mix; an index outside them reads
    // index 0, and 0.0 when the library has no spectrum.
    virtual float GetSpectrumValue(int32_t index);

    // Where the stream plays now, in milliseconds; 0 when absent or not open.
    int32_t GetPosition(int32_t id);
    static int32_t GetInstanceCount();
};

// The library's file callbacks: the name handed to the library is the
// address of a stream's id, so the file handle is the id.
SoundFileHandle SoundFileOpen(const void* name);
void SoundFileClose(SoundFileHandle handle);
int32_t SoundFileRead(void* buffer, int32_t size, SoundFileHandle handle);
int32_t SoundFileSeek(SoundFileHandle handle, int32_t position, int8_t mode);
int32_t SoundFileTell(SoundFileHandle handle);
// The user value is the stream id; sets that stream's end flag. Answers false.
bool SoundStreamEndCallback(CSoundLibraryStream* stream, void* buffer, int32_t length, intptr_t userValue);
