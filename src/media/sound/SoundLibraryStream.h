// One stream of the sound library: its decoder, the frames decoded ahead of
// the mix (a ring of stereo frames at the mix rate), its position and its end.
//
// Three sides touch it. The decoding side (the stream's own thread when the
// output has one, else the pumping thread) reads the source and fills the
// ring under the decode lock; a source that blocks holds only that lock. The
// mixing side takes frames from the ring. The control side asks for seeks,
// which the decoding side carries out, and reads the position. The ring and
// everything the sides share sit under the ring lock, which nobody holds
// while reading the source.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/threads/Thread.h"
#include "media/sound/ResampledSource.h"
#include "media/sound/SoundFileCallbacks.h"
#include "media/sound/SoundMixing.h"

class CSoundLibraryStream;
// Called once the last frame of a stream that does not loop was mixed.
using SoundEndCallback = bool (*)(CSoundLibraryStream* stream, void* buffer, int32_t length, intptr_t userValue);

class CSoundLibraryStream final : public IRunnable {
public:
    // Frames decoded in one step.
    static constexpr int32_t kDecodeChunk = 1024;

    CSoundLibraryStream(const CSoundFileCallbacks& callbacks, std::unique_ptr<CSoundFileReader> reader,
                        std::unique_ptr<ISoundDecoder> decoder, int32_t mixRate, bool loop, int32_t bufferFrames);
    ~CSoundLibraryStream() override;
    CSoundLibraryStream(const CSoundLibraryStream&) = delete;
    CSoundLibraryStream& operator=(const CSoundLibraryStream&) = delete;

    int32_t GetLengthMs() const { return m_LengthMs; }

    // Control side. The ring empties at once; the decoding side moves the
    // decoder before it decodes again.
    void RequestSeek(int64_t milliseconds);
    int32_t GetPositionMs();
    void SetEndCallback(SoundEndCallback callback, intptr_t userValue);
    // A stream played again may report its end again.
    void RearmEnd();

    // Decoding side. StartThread starts the stream's own decoding thread
    // (once); PrepareFor decodes on the caller's thread until frames + 1 frames
    // wait in the ring or the stream has no more.
    void StartThread();
    void PrepareFor(int32_t frames);

    // Mixing side: adds up to frames frames to acc and takes them from the
    // ring; the frames mixed. ended is set when this took the last frame of
    // the stream, with the callback to tell.
    struct CEndNotice {
        bool ended = false;
        SoundEndCallback callback = nullptr;
        intptr_t userValue = 0;
    };
    int32_t MixInto(int32_t* acc, int32_t frames, CChannelGains gains, CEndNotice& notice);

    // Stops the thread (waiting for a read under way), frees the decoder and
    // closes the file. Runs once; no callback of the stream runs afterwards.
    void Shutdown();
    bool IsClosed() const { return m_Closed.load(std::memory_order_acquire); }

private:
    int32_t Run(intptr_t argument) override;
    // One seek or one chunk; false when there was nothing to do.
    bool DecodeStep();
    bool HasDecodeWork() const;  // ring lock held

    const CSoundFileCallbacks m_Callbacks;
    const int32_t m_MixRate;
    const bool m_Loop;
    const int32_t m_Capacity;  // ring frames
    int32_t m_LengthMs = 0;
    SoundFileHandle m_Handle;

    // Decoding side, under the decode lock.
    std::mutex m_DecodeLock;
    std::unique_ptr<CSoundFileReader> m_Reader;  // outlives the source
    std::unique_ptr<CResampledSource> m_Source;
    bool m_Pristine = true;  // at the first frame, nothing decoded since

    // Shared, under the ring lock.
    std::mutex m_RingLock;
    std::condition_variable m_RingChanged;
    std::unique_ptr<int16_t[]> m_Ring;  // made at the first decode
    int32_t m_ReadFrame = 0;
    int32_t m_Fill = 0;
    uint32_t m_Generation = 0;  // bumped by each seek: chunks of older ones are dropped
    int64_t m_PendingSeekMs = -1;
    bool m_SourceEnded = false;
    bool m_EndReported = false;
    int64_t m_PositionBaseMs = 0;
    int64_t m_FramesMixed = 0;
    SoundEndCallback m_EndCallback = nullptr;
    intptr_t m_EndUserValue = 0;
    bool m_StopThread = false;
    bool m_ThreadWaiting = false;
    std::unique_ptr<CThread> m_Thread;

    std::atomic<bool> m_Closed{false};
    std::atomic<bool> m_ShutDown{false};
};
