// A video's soundtrack: decoded audio resampled (libswresample) to the sound
// library's mix rate in stereo 16-bit and written to a channel of ready
// samples that the library mixes. Silent when the library has not started.
//
// Threads: Push, Clear and SetPaused come from the streaming thread; the
// levels from any thread (the library's channel calls are safe anywhere).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "media/sound/SoundLibrary.h"
#include "media/sound/SoundPcmChannel.h"
#include "platform/ffmpeg/FfmpegLibraries.h"

class CFfmpegSoundtrack {
public:
    // How much is written ahead of the mix.
    static constexpr int32_t kBufferMs = 2000;

    CFfmpegSoundtrack(CSoundLibrary& library, const AVCodecContext* codec);
    ~CFfmpegSoundtrack();
    CFfmpegSoundtrack(const CFfmpegSoundtrack&) = delete;
    CFfmpegSoundtrack& operator=(const CFfmpegSoundtrack&) = delete;

    bool IsPlaying() const { return m_Handle >= 0; }
    // Resamples and writes the frame; what does not fit is dropped.
    void Push(const AVFrame* frame);
    void Clear();
    void SetPaused(bool paused);
    // Hundredths of a decibel, as the graph gets them.
    void SetVolume(int32_t volume);
    void SetBalance(int32_t balance);

    const CSoundPcmChannel* GetChannel() const { return m_Pcm.get(); }
    // The samples written and not yet mixed, in milliseconds.
    int32_t GetQueuedMs() const;
    // Frames the mix has taken so far.
    int64_t GetMixedFrames() const { return m_Pcm ? m_Pcm->GetFramesMixed() : 0; }
    // The samples' ring and the resampler's output block.
    int64_t GetHeldBytes() const;

private:
    CSoundLibrary& m_Library;
    std::shared_ptr<CSoundPcmChannel> m_Pcm;
    CSwrContextPtr m_Resampler;
    std::vector<int16_t> m_Samples;  // streaming thread
    std::atomic<int64_t> m_SampleBytes{0};
    int32_t m_Rate = 0;
    int32_t m_InChannels = 0;
    int32_t m_InFormat = -1;
    int32_t m_InRate = 0;
    int32_t m_Handle = -1;  // set once, before other threads see the soundtrack
};
