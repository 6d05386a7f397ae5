// One stream of the sound library with the channel that plays it. It reads a
// source input stream through the library's file callbacks, so the library
// never opens a file itself. Only the sound system creates, keys and deletes
// streams.
//
// The source belongs to the creator: the destructor leaves it alone, and a
// second Setup deletes the one it replaces.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/bytes/Stream.h"
#include "media/sound/SoundLibrary.h"

class CSoundStream {
public:
    CSoundStream(CInputStream* source, int32_t id, bool loop, float cue);
    virtual ~CSoundStream();
    CSoundStream(const CSoundStream&) = delete;
    CSoundStream& operator=(const CSoundStream&) = delete;

    virtual void Setup(CInputStream* source, int32_t id, bool loop, float cue);
    // Opens the library stream named by the address of the id, at the cue.
    // A refused open leaves no handle: the stream never plays and never ends.
    virtual void Open(float volume, float pan);
    virtual int32_t GetId() { return m_Id; }
    virtual CSoundLibraryStream* GetStreamHandle() { return m_Stream; }
    virtual bool IsEnded() { return m_Ended.load(std::memory_order_acquire); }
    // Milliseconds; 0 without a library stream.
    virtual int32_t GetLength();
    // Takes a channel (started at the cue) or resumes a paused one.
    virtual void Play();
    virtual void Pause(bool paused);
    // Gives the channel up and goes back to the cue.
    virtual void Stop();
    // Moves a playing stream; ignored before the first Play.
    virtual void SetTime(float seconds);
    virtual void SetVolume(float volume);
    virtual void SetPan(float pan);
    virtual void OnFileOpen() {}
    virtual void OnFileClose() {}
    virtual int32_t Read(void* buffer, int32_t size);
    // Modes 0, 1, 2 seek from the start, the position and the end; any other
    // mode answers 1 and does not move.
    virtual int32_t Seek(int32_t position, int8_t mode);
    virtual int32_t Tell();
    virtual void OnEnd() { m_Ended.store(true, std::memory_order_release); }

    int32_t GetCueMs() const { return m_Cue; }
    int32_t GetChannel() const { return m_Channel; }
    int32_t GetLibraryVolume() const { return m_Volume; }
    int32_t GetLibraryPan() const { return m_Pan; }

private:
    static CSoundLibrary& Library() { return CSoundLibrary::GetProcessLibrary(); }
    // The cue as the library's unsigned position (a negative cue is the start).
    uint32_t CuePosition() const { return m_Cue > 0 ? static_cast<uint32_t>(m_Cue) : 0; }

    CInputStream* m_Source = nullptr;
    int32_t m_Id = 0;
    int32_t m_Cue = 0;
    uint32_t m_Mode = 0;
    CSoundLibraryStream* m_Stream = nullptr;
    int32_t m_Channel = -1;
    int32_t m_Pan = 127;
    int32_t m_Volume = 0;
    std::atomic<bool> m_Ended{false};
};
