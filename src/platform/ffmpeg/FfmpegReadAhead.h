// The packets of a source whose reads wait on the network, read ahead on a
// thread of its own ("VideoReadAhead"), so that the streaming thread never
// waits with them: it takes packets as they come, sees when none is there
// yet (dry) and how far the media read ahead reaches. What is queued here
// and what the streamer holds elsewhere stay within the bytes given. At the
// end of the input, or a read that fails, the queue is taken first and the
// read's answer comes after it.
//
// Seeks are made by this thread too (the demuxer is never used by two); the
// caller waits for the answer. Stopping ends the thread once its read
// returns: the owner interrupts the input first. A read nothing ends is
// given up as the streamer gives up its own; the input must then stay.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/threads/Thread.h"
#include "foundation/threads/ThreadWatch.h"
#include "platform/ffmpeg/FfmpegLibraries.h"

// Moves the demuxer to the position (100-ns units after the media's start),
// at the key frame before it when it can; false when it cannot move.
bool SeekFfmpegInput(AVFormatContext* context, int64_t position);

// Waits for the end of a thread that notes its watch under the lock once it
// runs; a thread still inside a read nothing bounds after the grace is given
// up (detached). True when it ended.
bool EndOrGiveUpThread(CThread& thread, std::mutex& lock, const std::shared_ptr<CThreadWatch>& watch, int32_t graceMs);

class CFfmpegReadAhead final : private IRunnable {
public:
    // How long stopping waits for a read under way before it gives the
    // thread up, once the read is marked as one nothing bounds.
    static constexpr int32_t kStalledReadGraceMs = 50;

    // Reads the packets of the streams listed (the others are dropped)
    // while the queue and heldElsewhere stay under capBytes; changed is
    // called (without a lock) after every packet, end and seek.
    CFfmpegReadAhead(AVFormatContext* context, std::vector<int> streams, int64_t capBytes,
                     const std::atomic<int64_t>& heldElsewhere, std::function<void()> changed);
    // Stops first when Stop was not called.
    ~CFfmpegReadAhead() override;
    CFfmpegReadAhead(const CFfmpegReadAhead&) = delete;
    CFfmpegReadAhead& operator=(const CFfmpegReadAhead&) = delete;

    // The next packet, moved into the one given: 0; AVERROR(EAGAIN) while
    // none is read yet; the read's answer (the end, a failure) once the
    // queue is empty.
    int Take(AVPacket* packet);
    // Drops the queue and reads on from the position, waiting for this
    // thread to move; false, keeping the queue, when the demuxer cannot.
    bool Seek(int64_t position);

    // Nothing queued and more to come.
    bool IsDry() const;
    // The input has answered its end or a failure (packets may be queued).
    bool HasEnded() const;
    // No room for another packet.
    bool IsFull() const;
    // How far the media read reaches (100-ns units after the start), -1
    // when nothing was read since the start or the last seek.
    int64_t GetReadEnd() const;
    int64_t GetBytes() const { return m_Bytes.load(std::memory_order_acquire); }
    // What is held elsewhere has shrunk: there may be room again.
    void Wake();

    // Ends the thread: true once it has ended, false when it was given up
    // in a read nothing ends (what the read reaches must then stay).
    bool Stop();

private:
    int32_t Run(intptr_t argument) override;
    bool IsFullLocked() const;
    void Queue(CAvPacketPtr packet);  // lock held

    AVFormatContext* const m_Context;
    const std::vector<int> m_Streams;
    const int64_t m_Cap;
    const std::atomic<int64_t>& m_HeldElsewhere;
    const std::function<void()> m_Changed;

    mutable std::mutex m_Lock;
    std::condition_variable m_Wake;      // the thread: room, a seek, a stop
    std::condition_variable m_Answered;  // a seek's caller
    std::deque<CAvPacketPtr> m_Queue;
    std::atomic<int64_t> m_Bytes{0};
    int m_Result = 0;  // the read's end or failure
    int64_t m_ReadEnd = -1;
    int64_t m_SeekTo = -1;
    uint64_t m_SeeksAsked = 0;
    uint64_t m_SeeksDone = 0;
    bool m_SeekMoved = false;
    bool m_Quit = false;
    bool m_Stopped = false;

    std::shared_ptr<CThreadWatch> m_Watch;  // the thread's, under the lock
    CThread m_Thread;
};
