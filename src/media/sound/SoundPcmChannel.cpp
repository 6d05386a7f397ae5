/*
 * Passes ready stereo frames from a writer to the mix through a fixed ring under one lock. Write
 * appends behind the waiting frames, MixInto takes from the front, and both MixInto and Clear wake
 * a writer in WaitForRoom.
 */
#include "media/sound/SoundPcmChannel.h"

#include <algorithm>
#include <chrono>
#include <cstring>

CSoundPcmChannel::CSoundPcmChannel(int32_t capacityFrames)
    : m_Capacity(std::max(capacityFrames, 1)), m_Ring(2 * static_cast<size_t>(m_Capacity))
{
}

int32_t CSoundPcmChannel::Write(const int16_t* frames, int32_t count)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // A negative count takes nothing. With capacity 1000 and 900 waiting, a write of 300 takes
    // 100.
    const int32_t taken = std::clamp(count, 0, m_Capacity - m_Fill);
    int32_t at = (m_Read + m_Fill) % m_Capacity;
    // Two runs at most: 100 frames from slot 950 of 1000 go 50 to the end and 50 to the start.
    for (int32_t done = 0; done < taken;) {
        const int32_t run = std::min(taken - done, m_Capacity - at);
        std::memcpy(&m_Ring[2 * static_cast<size_t>(at)], frames + 2 * done, 4 * static_cast<size_t>(run));
        done += run;
        at = (at + run) % m_Capacity;
    }
    m_Fill += taken;
    return taken;
}

bool CSoundPcmChannel::WaitForRoom(int32_t count, int32_t milliseconds)
{
    // Room for more than the whole ring could never come, so the wish is capped at the capacity.
    const int32_t wanted = std::clamp(count, 0, m_Capacity);
    std::unique_lock<std::mutex> lock(m_Lock);
    return m_Room.wait_for(lock, std::chrono::milliseconds(std::max(milliseconds, 0)),
                           [&] { return m_Capacity - m_Fill >= wanted; });
}

void CSoundPcmChannel::Clear()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // m_Mixed is left alone, so the count of frames taken runs on across a Clear.
        m_Read = 0;
        m_Fill = 0;
    }
    m_Room.notify_all();
}

int32_t CSoundPcmChannel::GetQueuedFrames() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Fill;
}

int64_t CSoundPcmChannel::GetFramesMixed() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Mixed;
}

int32_t CSoundPcmChannel::MixInto(int32_t* acc, int32_t frames, CChannelGains gains)
{
    int32_t mixed = 0;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        const int32_t count = std::min(frames, m_Fill);
        while (mixed < count) {
            const int32_t run = std::min(count - mixed, m_Capacity - m_Read);
            MixFrames(acc + 2 * mixed, &m_Ring[2 * static_cast<size_t>(m_Read)], run, gains);
            mixed += run;
            m_Read = (m_Read + run) % m_Capacity;
        }
        m_Fill -= mixed;
        m_Mixed += mixed;
    }
    if (mixed > 0)
        m_Room.notify_all();
    return mixed;
}
