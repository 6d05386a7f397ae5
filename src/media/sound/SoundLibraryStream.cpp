/*
 * Decodes one sound ahead of the mix into a ring of stereo frames and hands them out on demand.
 * DecodeStep fills the ring, called in a loop by Run on the stream's own thread or by PrepareFor
 * on the caller's; MixInto empties it. RequestSeek only drops the waiting frames and records a
 * target, which the next DecodeStep carries out. Where both locks are held, the decode lock is
 * taken first.
 */
#include "media/sound/SoundLibraryStream.h"

#include <algorithm>
#include <utility>

// The handle is read before the reader is moved from, because m_Handle is declared ahead of
// m_Reader. The ring holds at least 4096 frames, so when half of it is free there is room for a
// whole chunk.
CSoundLibraryStream::CSoundLibraryStream(const CSoundFileCallbacks& callbacks, std::unique_ptr<CSoundFileReader> reader,
                                         std::unique_ptr<ISoundDecoder> decoder, int32_t mixRate, bool loop,
                                         int32_t bufferFrames)
    : m_Callbacks(callbacks),
      m_MixRate(mixRate),
      m_Loop(loop),
      m_Capacity(std::max(bufferFrames, 4 * kDecodeChunk)),
      m_Handle(reader->GetHandle()),
      m_Reader(std::move(reader))
{
    m_Source = std::make_unique<CResampledSource>(std::move(decoder), mixRate, loop);
    m_LengthMs = m_Source->GetLengthMs();
}

CSoundLibraryStream::~CSoundLibraryStream()
{
    Shutdown();
}

void CSoundLibraryStream::RequestSeek(int64_t milliseconds)
{
    std::lock_guard<std::mutex> lock(m_RingLock);
    m_ReadFrame = 0;
    m_Fill = 0;
    // A chunk being decoded at this moment carries the old number, so DecodeStep discards it
    // instead of adding it to the emptied ring.
    ++m_Generation;
    // Clamped because a negative value here means that no seek is waiting.
    m_PendingSeekMs = std::max<int64_t>(milliseconds, 0);
    m_SourceEnded = false;
    m_EndReported = false;
    m_PositionBaseMs = m_PendingSeekMs;
    m_FramesMixed = 0;
    m_RingChanged.notify_all();
}

int32_t CSoundLibraryStream::GetPositionMs()
{
    std::lock_guard<std::mutex> lock(m_RingLock);
    // Counts frames mixed, not frames decoded ahead. From a base of 2000 ms, 22050 frames at a
    // rate of 44100 give 2500; a looping stream 2000 ms long then reports 500.
    int64_t position = m_PositionBaseMs + m_FramesMixed * 1000 / m_MixRate;
    if (m_Loop && m_LengthMs > 0)
        position %= m_LengthMs;
    return static_cast<int32_t>(std::min<int64_t>(position, INT32_MAX));
}

void CSoundLibraryStream::SetEndCallback(SoundEndCallback callback, intptr_t userValue)
{
    std::lock_guard<std::mutex> lock(m_RingLock);
    m_EndCallback = callback;
    m_EndUserValue = userValue;
}

void CSoundLibraryStream::RearmEnd()
{
    std::lock_guard<std::mutex> lock(m_RingLock);
    m_EndReported = false;
}

void CSoundLibraryStream::StartThread()
{
    std::lock_guard<std::mutex> lock(m_RingLock);
    // After Shutdown has begun no thread may start, since nobody would join it.
    if (m_Thread || m_StopThread)
        return;
    m_Thread = std::make_unique<CThread>(this, CString(u"SoundDecode"));
    m_Thread->Start();
}

bool CSoundLibraryStream::HasDecodeWork() const
{
    // A waiting seek is work even after the source has ended, which is how an ended stream comes
    // back to life.
    return m_PendingSeekMs >= 0 || (!m_SourceEnded && m_Capacity - m_Fill >= kDecodeChunk);
}

void CSoundLibraryStream::PrepareFor(int32_t frames)
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_RingLock);
            // Strictly more than frames, so that an end lying exactly there is found now. With
            // 1024 frames left and 1024 wanted, a second step yields nothing and sets
            // m_SourceEnded, and the next MixInto can report the end.
            if (m_PendingSeekMs < 0 && m_Fill > frames)
                return;
        }
        if (!DecodeStep())
            return;
    }
}

bool CSoundLibraryStream::DecodeStep()
{
    std::lock_guard<std::mutex> decodeLock(m_DecodeLock);
    if (!m_Source)
        return false;
    int64_t seekMs = -1;
    uint32_t generation = 0;
    int32_t room = 0;
    int32_t write = 0;
    {
        std::lock_guard<std::mutex> lock(m_RingLock);
        if (!HasDecodeWork())
            return false;
        // Takes the seek and clears it in one go; a seek requested from here on is left for the
        // next step.
        seekMs = std::exchange(m_PendingSeekMs, -1);
        generation = m_Generation;
        room = std::min(kDecodeChunk, m_Capacity - m_Fill);
        // The first free slot, behind the waiting frames. With capacity 4096, read slot 3000 and
        // 600 waiting, it is 3600: 496 frames fit before the edge and the other 528 go to slot 0.
        write = (m_ReadFrame + m_Fill) % m_Capacity;
        if (!m_Ring)
            m_Ring = std::make_unique_for_overwrite<int16_t[]>(2 * static_cast<size_t>(m_Capacity));
    }
    if (seekMs >= 0) {
        // Right after the open (or a seek to it) the decoder already stands at 0.
        const bool moved = (seekMs == 0 && m_Pristine) || m_Source->SeekMs(seekMs);
        m_Pristine = seekMs == 0 && moved;
        std::lock_guard<std::mutex> lock(m_RingLock);
        // A failed seek counts as the end of the source, unless a newer seek is already waiting to
        // be tried.
        if (generation == m_Generation && !moved)
            m_SourceEnded = true;
        return true;
    }
    m_Pristine = false;
    // Only this side allocates or replaces the ring, under the decode lock.
    int16_t* ring = m_Ring.get();
    // Decoded straight into the free part of the ring, which the mix does not
    // read until the frames are counted in below. The source may block here;
    // only the decode lock is held.
    const int32_t first = std::min(room, m_Capacity - write);
    int32_t produced = m_Source->Produce(ring + 2 * write, first);
    if (produced == first && room > first)
        produced += m_Source->Produce(ring, room - first);
    std::lock_guard<std::mutex> lock(m_RingLock);
    if (generation != m_Generation)
        return true;  // a seek came meanwhile: these frames are stale
    m_Fill += produced;
    // Fewer frames than asked for is the sign that the source has run out.
    if (produced < room)
        m_SourceEnded = true;
    return true;
}

int32_t CSoundLibraryStream::Run(intptr_t /*argument*/)
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_RingLock);
            if (!m_StopThread && !HasDecodeWork()) {
                // Sleep until the mix has used half the ring, or a seek or stop.
                m_ThreadWaiting = true;
                // The wake-up level is lower than HasDecodeWork's, so the thread is not woken for
                // every chunk. With 8192 frames of capacity it goes to sleep above 7168 waiting
                // and wakes at 4096.
                m_RingChanged.wait(lock, [this] {
                    return m_StopThread || m_PendingSeekMs >= 0 || (!m_SourceEnded && m_Fill <= m_Capacity / 2);
                });
                m_ThreadWaiting = false;
            }
            if (m_StopThread)
                return 0;
        }
        // Called with the ring lock released, as DecodeStep takes that lock itself.
        DecodeStep();
    }
}

int32_t CSoundLibraryStream::MixInto(int32_t* acc, int32_t frames, CChannelGains gains, CEndNotice& notice)
{
    std::lock_guard<std::mutex> lock(m_RingLock);
    const int32_t count = std::min(m_Fill, frames);
    if (count > 0) {
        // Frames up to the edge of the ring come first; the second MixFrames call gets a count of
        // 0 when nothing wraps.
        const int32_t first = std::min(count, m_Capacity - m_ReadFrame);
        MixFrames(acc, m_Ring.get() + 2 * m_ReadFrame, first, gains);
        MixFrames(acc + 2 * first, m_Ring.get(), count - first, gains);
        m_ReadFrame = (m_ReadFrame + count) % m_Capacity;
        m_Fill -= count;
        m_FramesMixed += count;
    }
    // An empty ring alone is only a decoder running late; it is the end when the source has ended
    // and no seek waits. The callback is handed to the caller because calling it under this lock
    // would deadlock if it sought or read the position.
    if (m_Fill == 0 && m_SourceEnded && m_PendingSeekMs < 0 && !m_EndReported) {
        m_EndReported = true;
        notice = {true, m_EndCallback, m_EndUserValue};
    }
    // Must match the level Run waits for, or the thread would sleep on.
    if (m_ThreadWaiting && m_Fill <= m_Capacity / 2)
        m_RingChanged.notify_one();
    return count;
}

void CSoundLibraryStream::Shutdown()
{
    if (m_ShutDown.exchange(true))
        return;
    m_Closed.store(true, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(m_RingLock);
        m_StopThread = true;
        m_RingChanged.notify_all();
    }
    // Waits for a read under way; the thread touches nothing of ours afterwards.
    if (m_Thread)
        m_Thread->Join();
    {
        // Waits for a DecodeStep on another thread; a later one finds m_Source null and returns
        // false.
        std::lock_guard<std::mutex> decodeLock(m_DecodeLock);
        m_Source.reset();
        m_Reader.reset();
    }
    m_Callbacks.close(m_Handle);
}
