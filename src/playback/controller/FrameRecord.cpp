/*
 * Rolls a player's frame statistics over to the next frame, then hands the finished frame's time
 * to the ring and, while asked for, its block to the history.
 */
#include "playback/controller/FrameRecord.h"

void CFrameRecord::Tick(int64_t startTimeUs, int32_t valueA, int32_t valueB)
{
    m_Previous = m_Current;

    Block next{};
    // Wraps after 2^32 frames instead of overflowing.
    next[0] = static_cast<int32_t>(static_cast<uint32_t>(m_Current[0]) + 1u);
    next[1] = m_Current[1];
    next[26] = m_Current[26];
    // Unsigned shifts bring in no sign bits: 0x100000002 is stored as low 2, high 1.
    next[kStartTimeLow] = static_cast<int32_t>(static_cast<uint64_t>(startTimeUs) & 0xFFFFFFFFu);
    next[kStartTimeHigh] = static_cast<int32_t>(static_cast<uint64_t>(startTimeUs) >> 32);
    next[kTickValueA] = valueA;
    next[kTickValueB] = valueB;
    m_Current = next;

    m_FrameTimes.Add(m_Previous[kFrameTime]);
    if (m_KeepHistory)
        m_History[m_Previous[kFrameNumber]] = m_Previous;
}
