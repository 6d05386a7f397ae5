// The streaming side of an FFmpeg video graph: one thread ("VideoStream")
// that reads the input, decodes the picture and the sound, and hands each
// frame to the renderer when it is due on the reference clock (at once
// without the clock, and for a capture device), converted to the renderer's
// 32-bit bottom-up form straight into the renderer's block. Pausing cues the
// frame at the current position; a seek drops what was decoded and cues or
// plays from the new position; the end of the media is posted as the
// complete event while running. A read of the source that failed (a
// transfer broken off), or an end before any picture decoded, is no end:
// what was decoded is shown, then the error-abort event is posted in any
// state, and GetFailure says why.
//
// It decodes one picture ahead, no more. While that picture waits (for its
// time, or paused) the thread reads on until the soundtrack holds
// kSoundAheadMs, keeping the picture's packets in a queue of at most
// CMediaLoads::VideoPacketBytes; the soundtrack starts only once it holds
// kSoundPrimeMs (or the media has no more), so a busy machine does not
// starve it at a start, a resume or a seek.
//
// A source whose reads wait on the network is read by a read-ahead thread
// of its own (CFfmpegReadAhead), bounded by the same bytes. When what it has
// read runs dry while playing (the sound is about to run out, or the next
// picture is due), the clock, the picture and the sound stop together; the
// thread buffers until the media read ahead reaches the target (or the
// read-ahead is full, or the input has ended), then picture and sound go on
// together. A start or a seek that finds it dry while the sound primes
// buffers the same way when the media has come slower than it plays. The target grows with each stall, and to what lets
// the rest play through at the rate the media came in meanwhile, so a source far below its rate plays in few pieces.
// There the clock also waits for the sound: it starts when the mix takes the first of the primed sound, from that
// sound's position, so the picture goes on in step with what is heard whatever part of the device's buffer was still
// playing at the stop. A local file is read on the streaming thread itself.
//
// The control side (the graph, on the player's thread) sets the state, the
// position, the rate and the clock under the streamer's lock; the thread
// holds the lock only between steps, never while it reads, decodes or calls
// the renderer. Destroying the streamer interrupts the input and joins the
// thread, so the renderer is never called afterwards; a thread stalled in a
// read nothing can end (a local file that stops answering) is given up
// instead: it parks when the read returns, before it touches anything.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "foundation/threads/Thread.h"
#include "foundation/threads/ThreadWatch.h"
#include "foundation/threads/TimeSource.h"
#include "media/video/DirectShowFilter.h"
#include "media/video/VideoGraphEvents.h"
#include "platform/ffmpeg/FfmpegDecoder.h"
#include "platform/ffmpeg/FfmpegFrameConverter.h"
#include "platform/ffmpeg/FfmpegInput.h"
#include "platform/ffmpeg/FfmpegReadAhead.h"
#include "platform/ffmpeg/FfmpegSoundtrack.h"
#include "platform/ffmpeg/VideoReferenceClock.h"

class CFfmpegStreamer final : private IRunnable {
public:
    struct CParts {
        std::unique_ptr<CFfmpegInput> input;
        std::unique_ptr<CFfmpegDecoder> video;
        std::unique_ptr<CFfmpegDecoder> audio;
        std::shared_ptr<CFfmpegSoundtrack> soundtrack;  // null without sound
        DirectShowFilter* renderer = nullptr;
        int32_t width = 0;
        int32_t height = 0;
        int64_t duration = -1;  // 100-ns units; negative when unknown
        bool network = false;   // reads may wait on the network: read ahead
    };

    // How long the thread sleeps at most before it looks at the clock again,
    // so a manual time source is followed too.
    static constexpr int32_t kPacingSliceMs = 10;
    // How long the end waits for a read under way before it gives the
    // thread up (a sound read is over long before).
    static constexpr int32_t kStalledReadGraceMs = 50;
    // Sound decoded ahead of the mix while the picture waits, and what the
    // soundtrack holds before it starts.
    static constexpr int32_t kSoundAheadMs = 1000;
    static constexpr int32_t kSoundPrimeMs = 300;
    // A network source stalls when nothing is read ahead and the sound holds
    // less than this (or the next picture is due): more than a device takes
    // at once, so what it takes never runs out. Its sound is primed with more,
    // so the device's first take leaves more than this.
    static constexpr int32_t kLowSoundMs = 250;
    static constexpr int32_t kNetworkSoundPrimeMs = 500;
    // The media read ahead a first stall waits for; each stall doubles it.
    static constexpr int32_t kFirstBufferMs = 2000;
    // How long a network source's clock waits for the mix to take its sound
    // (a device that does not play) before it goes on without it.
    static constexpr int32_t kMixWaitMs = 500;

    CFfmpegStreamer(CParts parts, ITimeSource& time, CVideoGraphEvents& events);
    ~CFfmpegStreamer() override;
    CFfmpegStreamer(const CFfmpegStreamer&) = delete;
    CFfmpegStreamer& operator=(const CFfmpegStreamer&) = delete;

    void SetTarget(int32_t state);
    // The state asked for; kVideoOk once it is reached (a pause or run has
    // its frame at the position cued), else kVideoStateIntermediate after
    // waiting up to the time.
    int32_t GetState(int32_t timeoutMs, int32_t* state);
    void Seek(int64_t position);
    int64_t GetPosition();
    bool SetRate(double rate);
    void SetClocked(bool clocked);
    // What the thread holds now: the decoder's frames, the packets read
    // ahead and the soundtrack's samples. Any thread.
    int64_t GetHeldBytes() const;
    // Why the stream stopped short of its end; empty while it did not.
    CString GetFailure();
    int64_t GetQueuedPacketBytes() const { return m_QueuedPacketBytes.load(std::memory_order_acquire); }
    // The packets read ahead: the streamer's queue and a network source's read-ahead.
    int64_t GetPacketBytes() const { return GetQueuedPacketBytes() + (m_ReadAhead ? m_ReadAhead->GetBytes() : 0); }
    // Stalls of a network source so far, and whether it buffers now.
    int32_t GetStalls() const { return m_Stalls.load(std::memory_order_acquire); }
    bool IsBuffering();

private:
    int32_t Run(intptr_t argument) override;
    // Reads and decodes until a picture is pending; true at the end of the media.
    bool DecodeStep();
    // Reads one packet: the picture's to the queue, the sound's decoded;
    // notes when nothing is read ahead yet (m_Dry).
    void ReadPacket();
    void DecodeSound();
    void DropPackets();
    // Whether to read on for the sound while the picture waits.
    bool NeedsSound() const;
    // Starts the sound once it is running, cued and primed (lock held).
    void StartSoundWhenPrimed();
    // True when the input moved there.
    bool DoSeek(int64_t position);
    void Deliver();
    bool IsReached() const;  // lock held
    // A network source's stall (lock held): true while the thread is to
    // wait for the read-ahead; stops the clock and the sound at a stall and
    // lets them go when enough is read ahead.
    bool Buffers();
    void StartBuffering();
    bool IsStarved() const;
    // Less media has come than time has passed since the read-ahead began.
    bool ArrivesSlowly() const;
    bool IsBufferedEnough();
    bool IsReadAheadDry() const { return m_ReadAhead && m_ReadAhead->IsDry(); }
    // Starts a network source's clock once the mix has taken the sound it
    // waits for (lock held).
    void StartClockWithMix();

    // The thread's own.
    CParts m_Parts;
    CFfmpegFrameConverter m_Converter;
    CAvPacketPtr m_Packet;
    CAvFramePtr m_Pending;
    CAvFramePtr m_Sound;
    std::deque<CAvPacketPtr> m_VideoPackets;
    std::atomic<int64_t> m_QueuedPacketBytes{0};
    const int64_t m_PacketCap;
    bool m_HavePending = false;
    bool m_InputEnded = false;
    bool m_Draining = false;
    bool m_Decoded = false;  // a picture ever, shown or passed over
    int64_t m_PendingPosition = 0;
    int64_t m_DropBefore = 0;
    int64_t m_FrameUnits = 0;
    const bool m_Live;
    bool m_Dry = false;
    int64_t m_SoundEnd = 0;                         // where the sound pushed last ends
    std::unique_ptr<CFfmpegReadAhead> m_ReadAhead;  // network sources

    CVideoGraphEvents& m_Events;
    ITimeSource& m_Time;

    // Shared, under the lock.
    std::mutex m_Lock;
    std::condition_variable m_Commands;  // wakes the thread
    std::condition_variable m_Reached;   // wakes state waiters
    CVideoReferenceClock m_Clock;
    int32_t m_Target = 0;
    bool m_Cued = false;
    bool m_Ended = false;
    bool m_CompletePosted = false;
    bool m_Clocked = true;
    bool m_SoundOn = false;
    bool m_Quit = false;
    int64_t m_SeekTo = -1;
    uint32_t m_SeekGeneration = 0;
    int64_t m_Position = 0;
    bool m_Buffering = false;
    int64_t m_BufferTarget = 0;      // 100-ns units of media read ahead
    int64_t m_BufferSinceTicks = 0;  // when the stall began, and how far
    int64_t m_BufferSinceEnd = -1;   // the media read then reached
    int64_t m_ReadSinceTicks = 0;    // when the read-ahead began
    std::atomic<int32_t> m_Stalls{0};
    bool m_ClockAwaitsMix = false;
    int64_t m_MixedAtStart = 0;  // the mix's count when the sound went on
    int64_t m_SoundFrontAt = 0;  // and the position of its next sample
    int64_t m_AwaitSinceTicks = 0;
    CString m_Failure;

    std::shared_ptr<CThreadWatch> m_Watch;  // the thread's, under the lock
    CThread m_Thread;
};
