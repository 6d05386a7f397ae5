// Our own sound library: opens streams through its user's file callbacks,
// plays each on one of up to 128 channels with volume and pan, mixes them at
// the mix rate in stereo (see SoundMixing.h for the law) and hands the mix to
// an output (SoundOutput.h). Streams are decoded ahead of the mix (1000 ms by
// default) so that a source that blocks stalls neither the other channels nor
// the output: a stream with nothing decoded yet is silent and stands still.
//
// The process has one library (GetProcessLibrary); other instances serve
// benchmarks and tests. A library that did not start opens no stream.
//
// Channels are named by handles that stay unique over reuse: a handle of a
// channel that has since stopped or ended names nothing, and every operation
// on it does nothing and answers false.
//
// Thread safety: every operation may be called from any thread. The end
// callback and the file callbacks run on the library's threads (or the
// pumping thread); the library holds none of its locks while it calls them.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/text/CString.h"
#include "media/sound/SoundFileCallbacks.h"
#include "media/sound/SoundLibraryStream.h"
#include "media/sound/SoundOutput.h"
#include "media/sound/SoundPcmChannel.h"
#include "media/sound/SoundSpectrum.h"

// Stream open modes.
constexpr uint32_t kSoundModeLoopOff = 0x1;
constexpr uint32_t kSoundModeLoopNormal = 0x2;

constexpr int32_t kSoundFreeChannel = -1;

class CSoundLibrary final : private ISoundMixSource {
public:
    static constexpr float kVersion = 4.0f;
    static constexpr int32_t kMaxChannels = 128;
    static constexpr int32_t kMaxVolume = 255;

    CSoundLibrary() = default;
    ~CSoundLibrary() override;
    CSoundLibrary(const CSoundLibrary&) = delete;
    CSoundLibrary& operator=(const CSoundLibrary&) = delete;

    static CSoundLibrary& GetProcessLibrary();

    float GetVersion() const { return kVersion; }
    // Before Init: how much the output may hold, in milliseconds.
    void SetBufferSize(int32_t milliseconds);
    // How far each stream is decoded ahead of the mix, for streams opened later.
    void SetStreamBufferSize(int32_t milliseconds);
    void SetFileCallbacks(const CSoundFileCallbacks& callbacks);

    // Opens the installed output (GetSoundOutput) or the one given, with the
    // master volume at full. False when there is none or it cannot open; the
    // library then stays closed.
    bool Init(int32_t mixRate, int32_t maxChannels, uint32_t flags);
    bool Init(int32_t mixRate, int32_t maxChannels, uint32_t flags, std::shared_ptr<ISoundOutput> output);
    // Closes the output and every stream still open (their handles die).
    void Close();
    bool IsStarted() const { return m_Started.load(std::memory_order_acquire); }

    // Opens a stream named by name (handed to the open callback); offset and
    // length are not used. Null when the library is closed, the callbacks are
    // missing or no decoder fits the bytes.
    CSoundLibraryStream* OpenStream(const void* name, uint32_t mode, int32_t offset, int32_t length);
    // Why the calling thread's last OpenStream gave null, in words.
    static CString GetOpenFailure();
    // Stops its channel, waits for a read under way and closes it.
    void CloseStream(CSoundLibraryStream* stream);
    bool SetStreamPosition(CSoundLibraryStream* stream, uint32_t milliseconds);
    int32_t GetStreamPosition(CSoundLibraryStream* stream);
    int32_t GetStreamLength(CSoundLibraryStream* stream);
    bool SetEndCallback(CSoundLibraryStream* stream, SoundEndCallback callback, intptr_t userValue);

    // Plays the stream on the channel given, or on the lowest free one for
    // kSoundFreeChannel; a stream plays on one channel at a time. The channel
    // starts at full volume, centred. The effect unit is not supported (null).
    // The channel's handle, or -1 when none was free.
    int32_t PlayStream(int32_t channel, CSoundLibraryStream* stream, void* effectUnit, bool paused);
    // Plays samples the caller writes into pcm, on the lowest free channel, at
    // full volume, centred; the handle, or -1 when the library is closed or no
    // channel is free. Volume, pan, pause and stop work as for streams; the
    // channel never ends by itself.
    int32_t PlayPcm(std::shared_ptr<CSoundPcmChannel> pcm, bool paused);
    // The rate pcm samples are written at; 0 while closed.
    int32_t GetMixRate();
    bool StopSound(int32_t channel);
    bool SetPaused(int32_t channel, bool paused);
    bool GetPaused(int32_t channel);
    bool IsPlaying(int32_t channel);
    bool SetVolume(int32_t channel, int32_t volume);
    bool SetPan(int32_t channel, int32_t pan);
    int32_t GetVolume(int32_t channel);
    int32_t GetPan(int32_t channel);

    void SetMasterVolume(int32_t volume);
    int32_t GetMasterVolume() const { return m_MasterVolume.load(std::memory_order_relaxed); }

    // The spectrum unit exists while the library is started; it analyses the
    // mix only while active.
    bool HasSpectrumUnit() const { return IsStarted(); }
    bool SetSpectrumActive(bool active);
    bool IsSpectrumActive() const { return m_SpectrumActive.load(std::memory_order_acquire); }
    // False when the library has no spectrum unit.
    bool GetSpectrum(CSpectrumValues& values);

private:
    struct CChannel {
        std::shared_ptr<CSoundLibraryStream> stream;  // null when free
        std::shared_ptr<CSoundPcmChannel> pcm;        // or ready samples
        int32_t generation = 0;
        int32_t volume = kMaxVolume;
        int32_t pan = 127;
        bool paused = false;
    };
    struct CEndCall {
        std::shared_ptr<CSoundLibraryStream> stream;
        CSoundLibraryStream::CEndNotice notice;
    };

    void Prepare(int32_t frames) override;
    void Mix(int16_t* out, int32_t frames) override;
    void MixBlock(int16_t* out, int32_t frames, std::vector<CEndCall>& ended);
    void RecordForSpectrum(const int16_t* out, int32_t frames);

    CChannel* FindChannel(int32_t handle);  // mix lock held
    static bool IsFree(const CChannel& channel) { return !channel.stream && !channel.pcm; }
    // Takes the channel at index for a new player; its handle.
    int32_t TakeChannel(size_t index);    // mix lock held
    void FreeChannel(CChannel& channel);  // mix lock held
    std::shared_ptr<CSoundLibraryStream> TakeStream(CSoundLibraryStream* stream);

    // Settings and the output: changed only while the library is closed.
    std::mutex m_StateLock;
    int32_t m_BufferMs = 200;
    int32_t m_StreamBufferMs = 1000;
    CSoundFileCallbacks m_Callbacks;
    std::shared_ptr<ISoundOutput> m_Output;
    int32_t m_MixRate = 44100;
    bool m_DecodeThreads = false;
    std::atomic<bool> m_Started{false};

    // Channels and open streams, under the mix lock.
    std::mutex m_MixLock;
    std::vector<CChannel> m_Channels;
    std::map<CSoundLibraryStream*, std::shared_ptr<CSoundLibraryStream>> m_Streams;
    std::vector<int32_t> m_Accumulator;

    // End callbacks are told under this lock, never under the mix lock.
    std::mutex m_EndLock;

    std::atomic<int32_t> m_MasterVolume{kMaxVolume};

    std::mutex m_SpectrumLock;
    std::atomic<bool> m_SpectrumActive{false};
    std::array<float, kSpectrumWindow> m_History{};
    int32_t m_HistoryAt = 0;
    uint64_t m_HistoryVersion = 0;
    uint64_t m_SpectrumVersion = ~uint64_t{0};
    CSpectrumValues m_Spectrum{};
};
