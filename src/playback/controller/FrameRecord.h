// A player's frame statistics: the block of the frame in progress and of the
// last finished one (32 words each), rings of the last 100 frame times and
// queue lengths, and, while asked for, a history of blocks by frame number.
//
// The control thread writes it; others read it on that thread or once it has
// stopped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>

#include "playback/controller/StatisticsRing.h"

class CFrameRecord {
public:
    static constexpr int32_t kWordCount = 32;
    using Block = std::array<int32_t, kWordCount>;

    // Words of a block.
    static constexpr int32_t kFrameNumber = 0;
    static constexpr int32_t kStartTimeLow = 2;  // 64-bit microseconds, low word first
    static constexpr int32_t kStartTimeHigh = 3;
    static constexpr int32_t kTickValueA = 4;
    static constexpr int32_t kTickValueB = 5;
    static constexpr int32_t kFrameTime = 6;       // microseconds, at most 10 s
    static constexpr int32_t kFirstPhaseTime = 7;  // 7-12: the presentation frame's phases
    // The render context's three phases, microseconds: begin (with the
    // scene's clear), the layer batches, the present.
    static constexpr int32_t kRenderBeginTime = 13;
    static constexpr int32_t kRenderBatchTime = 14;
    static constexpr int32_t kRenderPresentTime = 15;
    // Device resources at the start of the frame, and the triangles drawn.
    static constexpr int32_t kTextureCount = 18;
    static constexpr int32_t kTextureBytes = 19;
    static constexpr int32_t kVertexBufferCount = 20;
    static constexpr int32_t kVertexBufferBytes = 21;
    static constexpr int32_t kTriangleCount = 22;
    static constexpr int32_t kQueueLength = 29;  // at the start of the message batch
    static constexpr int32_t kMessageTime = 30;  // microseconds spent on the batch

    // Starts the next frame: the current block becomes the previous one, the
    // current one is cleared but for words 0, 1 and 26, numbered one higher
    // and stamped; the finished frame's time joins the frame-time ring.
    void Tick(int64_t startTimeUs, int32_t valueA, int32_t valueB);

    int32_t GetWord(int32_t word) const { return m_Current[static_cast<size_t>(word)]; }
    void SetWord(int32_t word, int32_t value) { m_Current[static_cast<size_t>(word)] = value; }
    int32_t GetPreviousWord(int32_t word) const { return m_Previous[static_cast<size_t>(word)]; }
    const Block& GetCurrent() const { return m_Current; }
    const Block& GetPrevious() const { return m_Previous; }

    CStatisticsRing& GetFrameTimes() { return m_FrameTimes; }
    const CStatisticsRing& GetFrameTimes() const { return m_FrameTimes; }
    CStatisticsRing& GetQueueLengths() { return m_QueueLengths; }
    const CStatisticsRing& GetQueueLengths() const { return m_QueueLengths; }
    float GetMicrosecondsPerSecond() const { return m_MicrosecondsPerSecond; }

    // While set, each tick keeps a copy of the finished frame's block.
    void SetKeepHistory(bool keep) { m_KeepHistory = keep; }
    bool GetKeepHistory() const { return m_KeepHistory; }
    const std::map<int32_t, Block>& GetHistory() const { return m_History; }

private:
    Block m_Current{};
    Block m_Previous{};
    CStatisticsRing m_FrameTimes;
    CStatisticsRing m_QueueLengths;
    float m_MicrosecondsPerSecond = 1000000.0f;
    bool m_KeepHistory = false;
    std::map<int32_t, Block> m_History;
};
