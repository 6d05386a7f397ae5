// Ready samples for a channel of the sound library: a producer (a video's
// soundtrack) writes stereo 16-bit frames at the library's mix rate and the
// mix takes them as they come. A channel with nothing written is silent and
// does not advance; writes beyond the capacity are refused, so a producer
// that runs ahead of the output waits (WaitForRoom) or drops.
//
// Thread safety: one producer, the mixing side and any number of callers of
// Clear may meet; everything is under one short lock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "media/sound/SoundMixing.h"

class CSoundPcmChannel {
public:
    // Holds up to capacityFrames frames (at least one).
    explicit CSoundPcmChannel(int32_t capacityFrames);
    CSoundPcmChannel(const CSoundPcmChannel&) = delete;
    CSoundPcmChannel& operator=(const CSoundPcmChannel&) = delete;

    // Copies up to count interleaved frames; the frames taken (fewer when full).
    int32_t Write(const int16_t* frames, int32_t count);
    // True once room for min(count, capacity) frames is free, false when the
    // time ran out.
    bool WaitForRoom(int32_t count, int32_t milliseconds);
    // Drops what is waiting (a seek or a stop) and releases a waiting writer.
    void Clear();

    int32_t GetCapacity() const { return m_Capacity; }
    int32_t GetQueuedFrames() const;
    // Frames the mix has taken since the channel was made.
    int64_t GetFramesMixed() const;

    // Mixing side: adds up to frames frames to acc with the gains and takes
    // them; the frames mixed.
    int32_t MixInto(int32_t* acc, int32_t frames, CChannelGains gains);

private:
    const int32_t m_Capacity;
    mutable std::mutex m_Lock;
    std::condition_variable m_Room;
    std::vector<int16_t> m_Ring;
    int32_t m_Read = 0;
    int32_t m_Fill = 0;
    int64_t m_Mixed = 0;
};
