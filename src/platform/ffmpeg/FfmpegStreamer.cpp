/*
 * Plays a video on one thread: packets are read and decoded into a single pending frame, which is
 * held until the clock reaches its position and then handed to the renderer. Run is the loop; each
 * pass takes one step and looks at the shared state again from the top. The control methods change
 * that state under m_Lock and notify m_Commands. Run releases the lock to read, decode or render,
 * and compares m_SeekGeneration afterwards to learn whether a seek came in meanwhile. With a
 * read-ahead, the loop also holds the clock and the sound during a stall.
 */
#include "platform/ffmpeg/FfmpegStreamer.h"

#include <algorithm>
#include <chrono>

#include "foundation/errors/Log.h"
#include "media/stream/MediaLoads.h"
#include "media/video/VideoGraph.h"

namespace {

constexpr AVRational kUnits{1, 10000000};
constexpr int64_t kUnitsPerMs = 10000;
// The rest is buffered for with this much to spare over what the rate
// since the stall asks, so that a rate that wavers does not stall again.
constexpr double kRestMargin = 1.4;

// A decoded frame that converts itself into the renderer's block.
class CFrameSample : public IVideoMediaSample {
public:
    CFrameSample(CFfmpegFrameConverter& converter, const AVFrame* frame) : m_Converter(converter), m_Frame(frame) {}
    // Gives a null pointer with an ok result, as no finished block exists to point at; the pixels
    // are made in WriteRows.
    int32_t GetPointer(const uint8_t** bytes) override
    {
        *bytes = nullptr;
        return kVideoOk;
    }
    int32_t GetSize() const override { return m_Converter.GetRowBytes() * m_Converter.GetHeight(); }
    // A target whose row length or row count differs from the converter's is refused before a byte
    // is written.
    bool WriteRows(uint8_t* target, int32_t pitch, int32_t rowBytes, int32_t rows) override
    {
        return rowBytes == m_Converter.GetRowBytes() && rows == m_Converter.GetHeight() &&
               m_Converter.Convert(m_Frame, target, pitch);
    }

private:
    CFfmpegFrameConverter& m_Converter;
    const AVFrame* m_Frame;
};

// One frame's length in 100-ns units, from the stream's frame rate (0 unknown).
int64_t FrameUnitsOf(const CFfmpegDecoder& video, const AVFormatContext* context)
{
    const AVStream* stream = context->streams[video.GetStreamIndex()];
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = stream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        return 0;
    // One frame at 25/1 lasts 1/25 s, which comes to 400000 units.
    return Ffmpeg().av_rescale_q(1, av_inv_q(rate), kUnits);
}

}  // namespace

// The initialisers read m_Parts and not the moved-from argument. That works because m_Parts is
// declared first in the class and is therefore built first; keep it there.
CFfmpegStreamer::CFfmpegStreamer(CParts parts, ITimeSource& time, CVideoGraphEvents& events)
    : m_Parts(std::move(parts)),
      m_Converter(m_Parts.width, m_Parts.height),
      m_Packet(Ffmpeg().av_packet_alloc()),
      m_Pending(Ffmpeg().av_frame_alloc()),
      m_Sound(Ffmpeg().av_frame_alloc()),
      m_PacketCap(CMediaLoads::VideoPacketBytes(m_Parts.width, m_Parts.height)),
      m_Live(m_Parts.input->IsLive()),
      m_Events(events),
      m_Time(time),
      m_Clock(time),
      m_Thread(this, CString(u"VideoStream"))
{
    m_FrameUnits = FrameUnitsOf(*m_Parts.video, m_Parts.input->GetContext());
    if (m_Parts.network && !m_Live) {
        std::vector<int> streams{m_Parts.video->GetStreamIndex()};
        if (m_Parts.audio)
            streams.push_back(m_Parts.audio->GetStreamIndex());
        // The callback wakes Run from its timed waits, so it need not sleep out the slice when the
        // read-ahead has news.
        m_ReadAhead = std::make_unique<CFfmpegReadAhead>(m_Parts.input->GetContext(), std::move(streams), m_PacketCap,
                                                         m_QueuedPacketBytes, [this] { m_Commands.notify_all(); });
        m_ReadSinceTicks = m_Time.GetTicks();
    }
    // Started last, as Run uses the frame length and the read-ahead without checking whether they
    // are set up yet.
    m_Thread.Start();
}

CFfmpegStreamer::~CFfmpegStreamer()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Set under the lock, so Run cannot test the flag, miss the notify and then sleep on.
        // Waiters in GetState are let go as well, since IsReached counts quitting as reached.
        m_Quit = true;
    }
    m_Commands.notify_all();
    m_Reached.notify_all();
    // A read blocked in the input (a silent server) ends now.
    m_Parts.input->Interrupt();
    // The streaming thread may wait on the read-ahead (a seek): it is
    // answered as the read-ahead stops, and goes before it.
    const bool readerEnded = !m_ReadAhead || m_ReadAhead->Stop();
    if (!EndOrGiveUpThread(m_Thread, m_Lock, m_Watch, kStalledReadGraceMs)) {
        // The input its read is inside of stays, for good.
        CThreadWatch::KeepForever(std::shared_ptr<CFfmpegInput>(std::move(m_Parts.input)));
        return;
    }
    if (!readerEnded) {
        // The read-ahead's thread was given up inside a read of the input.
        CThreadWatch::KeepForever(std::shared_ptr<CFfmpegReadAhead>(std::move(m_ReadAhead)));
        CThreadWatch::KeepForever(std::shared_ptr<CFfmpegInput>(std::move(m_Parts.input)));
        return;
    }
    m_ReadAhead.reset();
    // The thread has ended here, so its packet queue can be emptied from this one.
    DropPackets();
}

void CFfmpegStreamer::SetTarget(int32_t state)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (state == m_Target)
            return;
        m_Target = state;
        // A network source's clock goes with its sound, and not while it buffers.
        if (state == kGraphRunning && (!m_ReadAhead || (!m_Parts.soundtrack && !m_Buffering)))
            m_Clock.Start();
        else if (state != kGraphRunning)
            m_Clock.Pause();
        // A clock start still waiting for the mix is called off; StartSoundWhenPrimed arms it
        // again on the next run.
        if (state != kGraphRunning)
            m_ClockAwaitsMix = false;
        // A stop forgets the cue, so the next pause or run must deliver a frame before it counts
        // as reached. A pause keeps it.
        if (state == kGraphStopped) {
            m_Cued = false;
            m_Buffering = false;
        }
        // The thread starts the sound once it holds enough.
        if (m_Parts.soundtrack && state != kGraphRunning) {
            m_SoundOn = false;
            m_Parts.soundtrack->SetPaused(true);
            if (state == kGraphStopped)
                m_Parts.soundtrack->Clear();
        }
    }
    m_Commands.notify_all();
}

bool CFfmpegStreamer::IsReached() const
{
    return m_Target == kGraphStopped || m_Cued || m_Quit;
}

// A timeout of zero or less only polls. The state is copied before the wait, so it is the target
// as it stood at the call.
int32_t CFfmpegStreamer::GetState(int32_t timeoutMs, int32_t* state)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    *state = m_Target;
    if (timeoutMs > 0)
        m_Reached.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return IsReached(); });
    return IsReached() ? kVideoOk : kVideoStateIntermediate;
}

void CFfmpegStreamer::Seek(int64_t position)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Negative means that no seek is waiting, so positions are raised to 0 at least. Of
        // several seeks made before Run looks, the last one counts.
        m_SeekTo = std::max<int64_t>(position, 0);
        // Tells Run that a frame or an end it is working on without the lock belongs to the old
        // position.
        ++m_SeekGeneration;
        m_Cued = false;
        m_Ended = false;
        m_CompletePosted = false;
        if (m_Parts.soundtrack) {
            m_SoundOn = false;
            m_Parts.soundtrack->SetPaused(true);
            if (m_ReadAhead)
                m_Clock.Pause();
            m_ClockAwaitsMix = false;
        }
        // A stall goes on at the new position, measured afresh.
        m_BufferSinceEnd = -1;
    }
    m_Commands.notify_all();
}

bool CFfmpegStreamer::IsBuffering()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Buffering;
}

int64_t CFfmpegStreamer::GetPosition()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    int64_t now = m_Position;
    // The clock counts only while it paces cued frames; otherwise the last delivered position
    // stands. With that at 400000 and the clock at 650000 the answer is 650000, or 600000 if the
    // duration is 600000.
    if (m_Target == kGraphRunning && m_Clocked && !m_Live && m_Cued)
        now = std::max(m_Clock.Now(), m_Position);
    return m_Parts.duration >= 0 ? std::min(now, m_Parts.duration) : now;
}

bool CFfmpegStreamer::SetRate(double rate)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Clock.SetRate(rate);
}

int64_t CFfmpegStreamer::GetHeldBytes() const
{
    int64_t bytes = GetPacketBytes();
    if (const CFfmpegFramePool* pool = m_Parts.video->GetFramePool())
        bytes += pool->GetBytes();
    if (m_Parts.soundtrack)
        bytes += m_Parts.soundtrack->GetHeldBytes();
    return bytes;
}

CString CFfmpegStreamer::GetFailure()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Failure;
}

void CFfmpegStreamer::SetClocked(bool clocked)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Without the clock, frames went out at their own pace, so the clock is set to the last
        // one delivered before it times the next.
        if (clocked && !m_Clocked)
            m_Clock.SetPosition(m_Position);
        m_Clocked = clocked;
    }
    m_Commands.notify_all();
}

int32_t CFfmpegStreamer::Run(intptr_t /*argument*/)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Watch = CThreadWatch::Current();
    while (!m_Quit) {
        // Seeks come before the stopped state, so they are carried out while stopped too. The
        // request is cleared before the lock is released; a newer one made during DoSeek is then
        // kept for the next pass. An earlier failure is forgotten only if the input really moved.
        if (m_SeekTo >= 0) {
            const int64_t to = m_SeekTo;
            m_SeekTo = -1;
            m_Clock.SetPosition(to);
            m_Position = to;
            lock.unlock();
            const bool moved = DoSeek(to);
            lock.lock();
            if (moved)
                m_Failure = CString();
            continue;
        }
        if (m_Target == kGraphStopped) {
            m_Commands.wait(lock);
            continue;
        }
        if (m_ClockAwaitsMix)
            StartClockWithMix();
        if (m_ReadAhead && Buffers()) {
            m_Commands.wait_for(lock, std::chrono::milliseconds(kPacingSliceMs));
            continue;
        }
        StartSoundWhenPrimed();
        // Only ReadPacket sets this, so after a step it tells whether that step found nothing read
        // ahead.
        m_Dry = false;
        if (m_Target == kGraphRunning && m_Cued && !m_SoundOn && m_Parts.soundtrack) {
            // Primed before the next picture, however late the picture is.
            lock.unlock();
            ReadPacket();
            lock.lock();
            // A short gap while the sound primes is waited out in slices; a full stall is declared
            // only if the media has been coming slower than it plays.
            if (m_Dry && m_Clocked && !m_Buffering && ArrivesSlowly())
                StartBuffering();
            if (m_Dry)
                m_Commands.wait_for(lock, std::chrono::milliseconds(kPacingSliceMs));
            continue;
        }
        if (!m_HavePending && !m_Ended) {
            // If a seek arrives during the step, an end found at the old position must not mark
            // the new one as ended.
            const uint32_t generation = m_SeekGeneration;
            lock.unlock();
            const bool ended = DecodeStep();
            lock.lock();
            if (ended && generation == m_SeekGeneration)
                m_Ended = true;
            if (m_Dry)
                m_Commands.wait_for(lock, std::chrono::milliseconds(kPacingSliceMs));
            continue;
        }
        if (!m_HavePending) {
            // At the end: a pause or run there is reached without a frame.
            if (!m_Cued) {
                m_Cued = true;
                m_Reached.notify_all();
            }
            if (!m_Decoded && m_Failure.IsEmpty())
                m_Failure = CString(u"no picture of it decodes");
            const bool failed = !m_Failure.IsEmpty();
            // The flag keeps the event to one posting until a seek clears it. A paused stream at
            // its end posts nothing yet; the notify from SetTarget brings the loop back here once
            // it runs.
            if (!m_CompletePosted && (failed || (m_Target == kGraphRunning && !m_Live))) {
                m_CompletePosted = true;
                m_Events.Post(failed ? kVideoEventErrorAbort : kVideoEventComplete);
            }
            m_Commands.wait(lock);
            continue;
        }
        // The first frame after a start or a seek goes out at once, whatever the clock says and
        // even when paused.
        const bool cue = !m_Cued;
        const bool waits = !cue && (m_Target == kGraphPaused ||
                                    (m_Clocked && !m_Live && m_Clock.MillisecondsUntil(m_PendingPosition) != 0));
        // One packet is read per pass, so commands are still seen between reads. A dry read-ahead
        // is left to the waits below, as reading it again at once would only spin.
        if (waits && NeedsSound() && !IsReadAheadDry()) {
            lock.unlock();
            ReadPacket();
            lock.lock();
            continue;
        }
        if (!cue && m_Target == kGraphPaused) {
            m_Commands.wait(lock);
            continue;
        }
        if (!cue && m_Clocked && !m_Live) {
            // Zero means due. A wait of 35 ms is slept as 10 and looked at again, one of 4 ms as
            // 4, and a negative one as 10.
            const int32_t wait = m_Clock.MillisecondsUntil(m_PendingPosition);
            if (wait != 0) {
                // A clock that stands still (held for the sound) is looked at again a slice later.
                const int32_t slice = wait < 0 ? kPacingSliceMs : std::clamp(wait, 1, kPacingSliceMs);
                m_Commands.wait_for(lock, std::chrono::milliseconds(slice));
                continue;
            }
        }
        const uint32_t generation = m_SeekGeneration;
        const int64_t position = m_PendingPosition;
        lock.unlock();
        Deliver();
        lock.lock();
        if (generation != m_SeekGeneration)
            continue;  // a seek came meanwhile: its own frame is the one to cue
        // Set only after delivery and only if no seek intervened, so the position Run set for a
        // newer seek is not overwritten by an old frame's.
        m_Position = position;
        if (cue) {
            // Frames after the cued one are timed from it.
            m_Clock.SetPosition(position);
            m_Cued = true;
            m_Reached.notify_all();
        }
    }
    return 0;
}

// Takes one step per call: first a frame out of the decoder, then a queued packet into it, then a
// read. The decoder is emptied before it is fed because FFmpeg can refuse input while output
// waits. False does not promise a picture; Run calls again until m_HavePending is set.
bool CFfmpegStreamer::DecodeStep()
{
    CFfmpegDecoder& video = *m_Parts.video;
    switch (video.Receive(m_Pending.get())) {
        case CFfmpegDecoder::EReceive::Frame: {
            m_Decoded = true;
            // With frames of 400000 units and a seek to 1000000, the frame at 400000 ends at
            // 800000 and is dropped, while the one at 800000 ends at 1200000 and is kept, as it is
            // the one showing then. An unknown length counts as 1 unit.
            const int64_t position = video.PositionOf(m_Pending.get());
            // After a seek, frames that end before the position are passed over.
            if (position + std::max<int64_t>(m_FrameUnits, 1) <= m_DropBefore) {
                Ffmpeg().av_frame_unref(m_Pending.get());
                return false;
            }
            m_PendingPosition = position;
            m_HavePending = true;
            return false;
        }
        case CFfmpegDecoder::EReceive::End:
            return true;
        case CFfmpegDecoder::EReceive::NeedInput:
            break;
    }
    if (!m_VideoPackets.empty()) {
        CAvPacketPtr packet = std::move(m_VideoPackets.front());
        m_VideoPackets.pop_front();
        // The size is taken off before the packet goes to the decoder, and the read-ahead is woken
        // because there is room again.
        m_QueuedPacketBytes.fetch_sub(packet->size, std::memory_order_acq_rel);
        if (m_ReadAhead)
            m_ReadAhead->Wake();
        video.Send(packet.get());
        return false;
    }
    // The null packet makes the decoder give out the frames it still holds. It is sent once; a
    // decoder that asks for input after it is taken to be at its end.
    if (m_InputEnded) {
        if (m_Draining)
            return true;
        // The end of the data, or data that stops making sense: show what was decoded.
        video.Send(nullptr);
        m_Draining = true;
        return false;
    }
    ReadPacket();
    return false;
}

void CFfmpegStreamer::ReadPacket()
{
    AVFormatContext* context = m_Parts.input->GetContext();
    const int read = m_ReadAhead ? m_ReadAhead->Take(m_Packet.get()) : Ffmpeg().av_read_frame(context, m_Packet.get());
    if (read == AVERROR(EAGAIN)) {
        // Nothing read ahead yet, or a device with no frame ready yet.
        if (m_ReadAhead)
            m_Dry = true;
        else
            CThread::Sleep(1);
        return;
    }
    if (read < 0) {
        // Every other error ends the input, and ReadFailureOf tells a broken read from a plain
        // end. The sound decoder is then drained as well, so its last samples reach the
        // soundtrack.
        m_InputEnded = true;
        const CString failure = m_Parts.input->ReadFailureOf(read);
        if (!failure.IsEmpty()) {
            // Run calls this with the lock released. The mutex is not recursive, so a caller
            // holding it would deadlock here.
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Failure = failure;
        }
        if (m_Parts.audio) {
            m_Parts.audio->Send(nullptr);
            DecodeSound();
        }
        return;
    }
    if (m_Packet->stream_index == m_Parts.video->GetStreamIndex()) {
        CAvPacketPtr queued(Ffmpeg().av_packet_alloc());
        if (queued) {
            // The move leaves m_Packet blank for the next read, so the unref at the end has
            // nothing to free. The size must be read from the queued packet from here on.
            Ffmpeg().av_packet_move_ref(queued.get(), m_Packet.get());
            m_QueuedPacketBytes.fetch_add(queued->size, std::memory_order_acq_rel);
            m_VideoPackets.push_back(std::move(queued));
        }
    } else if (m_Parts.audio && m_Packet->stream_index == m_Parts.audio->GetStreamIndex()) {
        if (m_Parts.audio->Send(m_Packet.get()))
            DecodeSound();
    }
    Ffmpeg().av_packet_unref(m_Packet.get());
}

void CFfmpegStreamer::DropPackets()
{
    m_VideoPackets.clear();
    m_QueuedPacketBytes.store(0, std::memory_order_release);
    if (m_ReadAhead)
        m_ReadAhead->Wake();
}

// The cap on queued bytes bounds the reading when the sound lies far behind the picture in the
// data: the packets in between pile up, and at the cap this turns false.
bool CFfmpegStreamer::NeedsSound() const
{
    return m_Parts.soundtrack && m_Parts.soundtrack->IsPlaying() && !m_Live && !m_InputEnded &&
           m_Parts.soundtrack->GetQueuedMs() < kSoundAheadMs && GetQueuedPacketBytes() < m_PacketCap;
}

void CFfmpegStreamer::StartSoundWhenPrimed()
{
    if (!m_Parts.soundtrack || m_SoundOn || m_Target != kGraphRunning || !m_Cued || m_Buffering)
        return;
    CFfmpegSoundtrack& sound = *m_Parts.soundtrack;
    const int32_t queuedMs = sound.GetQueuedMs();
    const int32_t primeMs = m_ReadAhead ? kNetworkSoundPrimeMs : kSoundPrimeMs;
    // The sound also starts when no more can be gathered: at the end of the input, with the packet
    // queue at its cap, or without a playing channel. Otherwise Run would go on priming and never
    // show the next picture.
    if (queuedMs >= primeMs || m_InputEnded || m_Ended || !NeedsSound()) {
        if (m_ReadAhead && sound.IsPlaying() && queuedMs > 0) {
            // Taken while the sound is still paused, so the mix's first take is seen.
            m_ClockAwaitsMix = true;
            m_MixedAtStart = sound.GetMixedFrames();
            // The position of the oldest queued sample: with sound decoded up to 30000000 and 500
            // ms queued, it is 30000000 - 5000000 = 25000000.
            m_SoundFrontAt = m_SoundEnd - int64_t{queuedMs} * kUnitsPerMs;
            m_AwaitSinceTicks = m_Time.GetTicks();
        } else if (m_ReadAhead) {
            // No sound is queued whose first take could start the clock, so it starts now.
            m_Clock.Start();
        }
        m_SoundOn = true;
        sound.SetPaused(false);
    }
}

void CFfmpegStreamer::StartClockWithMix()
{
    const bool mixed = m_Parts.soundtrack->GetMixedFrames() > m_MixedAtStart;
    // Ticks to milliseconds: 2500000 ticks at 10000000 per second are 250 ms. The lower bound of 1
    // avoids a division by zero.
    const int64_t waited = (m_Time.GetTicks() - m_AwaitSinceTicks) * 1000 / std::max<int64_t>(m_Time.GetFrequency(), 1);
    if (!mixed && waited < kMixWaitMs)
        return;
    m_ClockAwaitsMix = false;
    // After a timeout the clock goes on from where it stands, as nothing shows that the sound is
    // moving.
    if (mixed)
        m_Clock.SetPosition(m_SoundFrontAt);
    m_Clock.Start();
}

bool CFfmpegStreamer::Buffers()
{
    if (m_Target != kGraphRunning || !m_Cued)
        return false;
    if (!m_Clocked) {
        // Frames without the clock come as they are read.
        m_Buffering = false;
        return false;
    }
    if (m_Buffering) {
        if (!IsBufferedEnough())
            return true;
        // Cleared before the sound is primed: Run calls StartSoundWhenPrimed next, and that does
        // nothing while this is set.
        m_Buffering = false;
        ZV_LOG(LOG_SCENE, u"COMPONENT: a video goes on at %ld ms, %ld ms read ahead",
               static_cast<int32_t>(m_Clock.Now() / kUnitsPerMs),
               static_cast<int32_t>(std::max<int64_t>(m_ReadAhead->GetReadEnd() - m_Clock.Now(), 0) / kUnitsPerMs));
        // With a sound, the clock goes with it once it is primed.
        if (!m_Parts.soundtrack)
            m_Clock.Start();
        return false;
    }
    if (!IsStarved())
        return false;
    StartBuffering();
    return true;
}

// Compares the media position reached with the time passed, both in seconds: 30000000 units read
// after 5 s are 3 s of media, which is slow. An unknown end counts as not slow.
bool CFfmpegStreamer::ArrivesSlowly() const
{
    const int64_t ticks = m_Time.GetTicks() - m_ReadSinceTicks;
    const int64_t end = m_ReadAhead->GetReadEnd();
    return ticks > 0 && end >= 0 &&
           static_cast<double>(end) / 1e7 < static_cast<double>(ticks) / static_cast<double>(m_Time.GetFrequency());
}

void CFfmpegStreamer::StartBuffering()
{
    m_Buffering = true;
    // Otherwise StartClockWithMix could set the clock going in the middle of the stall.
    m_ClockAwaitsMix = false;
    m_Clock.Pause();
    if (m_Parts.soundtrack) {
        m_SoundOn = false;
        m_Parts.soundtrack->SetPaused(true);
    }
    const int32_t stalls = m_Stalls.fetch_add(1, std::memory_order_acq_rel) + 1;
    // The first three stalls ask for 2000, 4000 and 8000 ms. The count is never reset, so a seek
    // does not bring the target back down.
    m_BufferTarget = stalls == 1 ? int64_t{kFirstBufferMs} * kUnitsPerMs : m_BufferTarget * 2;
    m_BufferSinceTicks = m_Time.GetTicks();
    // Together with the ticks above this is the start of the rate measurement in IsBufferedEnough.
    m_BufferSinceEnd = m_ReadAhead->GetReadEnd();
    ZV_LOG(LOG_SCENE, u"COMPONENT: a video waits for the network at %ld ms",
           static_cast<int32_t>(m_Clock.Now() / kUnitsPerMs));
}

bool CFfmpegStreamer::IsStarved() const
{
    // As long as packets are read ahead, a low sound or a late picture is no stall.
    if (!m_ReadAhead->IsDry())
        return false;
    const CFfmpegSoundtrack* sound = m_Parts.soundtrack.get();
    // The sound counts only once it has been let go; while it primes, a low level is normal.
    if (sound && sound->IsPlaying() && m_SoundOn && sound->GetQueuedMs() < kLowSoundMs)
        return true;
    // A picture late with its packets at hand waits for the decoder, not the network.
    return !m_HavePending && m_VideoPackets.empty() && m_Clock.IsRunning() &&
           m_Clock.Now() >= m_Position + std::max<int64_t>(m_FrameUnits, 1);
}

bool CFfmpegStreamer::IsBufferedEnough()
{
    // Tested first because no more media would come in either case, and waiting for the target
    // could last for ever.
    if (m_ReadAhead->HasEnded() || m_ReadAhead->IsFull())
        return true;
    const int64_t end = m_ReadAhead->GetReadEnd();
    if (end < 0)
        return false;
    const int64_t ticks = m_Time.GetTicks();
    // After a seek, or when the end was unknown at the stall, the measurement starts at the first
    // end known.
    if (m_BufferSinceEnd < 0) {
        m_BufferSinceEnd = end;
        m_BufferSinceTicks = ticks;
    }
    const int64_t position = m_Clock.Now();
    int64_t target = m_BufferTarget;
    // What lets the rest play through at the rate the media came in since the stall.
    const double seconds = static_cast<double>(ticks - m_BufferSinceTicks) / static_cast<double>(m_Time.GetFrequency());
    // Under a second of measurement says too little about the rate, and without a known duration
    // there is no rest to work out; the doubled target then stands alone.
    if (m_Parts.duration > position && seconds >= 1.0) {
        const double rate = static_cast<double>(end - m_BufferSinceEnd) / (seconds * 1e7);
        if (rate < 1.0) {
            // If 2 s of media came in 4 s, the rate is 0.5. With 60 s left to play, 30 s would be
            // short, and with the margin the target becomes 42 s. A negative rate counts as 0.
            const double rest = static_cast<double>(m_Parts.duration - position) * (1.0 - std::max(rate, 0.0));
            target = std::max(target, static_cast<int64_t>(rest * kRestMargin));
        }
    }
    // Both are media positions, so this is the length of media at hand beyond the clock.
    return end - position >= target;
}

void CFfmpegStreamer::DecodeSound()
{
    CFfmpegDecoder& audio = *m_Parts.audio;
    // A packet can hold several frames, so the decoder is emptied each time.
    while (audio.Receive(m_Sound.get()) == CFfmpegDecoder::EReceive::Frame) {
        const AVFrame* frame = m_Sound.get();
        // 1024 samples at 48000 Hz last 213333 units. Sound that ends at or before the seek
        // position is left out; a frame that reaches across it is pushed whole.
        const int64_t length =
            frame->sample_rate > 0 ? Ffmpeg().av_rescale(frame->nb_samples, 10000000, frame->sample_rate) : 0;
        if (m_Parts.soundtrack && audio.PositionOf(frame) + length > m_DropBefore)
            m_Parts.soundtrack->Push(frame);
        // Kept up for frames that are left out too; StartSoundWhenPrimed counts back from here.
        m_SoundEnd = audio.PositionOf(frame) + length;
        Ffmpeg().av_frame_unref(m_Sound.get());
    }
}

bool CFfmpegStreamer::DoSeek(int64_t position)
{
    if (m_Live || !m_Parts.input->IsSeekable())
        return false;  // the pending frame is cued again
    // The input moves first. If it cannot, nothing has been dropped and the stream goes on where
    // it was.
    const bool moved =
        m_ReadAhead ? m_ReadAhead->Seek(position) : SeekFfmpegInput(m_Parts.input->GetContext(), position);
    if (!moved)
        return false;
    // The decoders still hold data from the old position, and one that was drained takes no
    // packets again until it is flushed.
    m_Parts.video->Flush();
    if (m_Parts.audio)
        m_Parts.audio->Flush();
    if (m_Parts.soundtrack)
        m_Parts.soundtrack->Clear();
    DropPackets();
    Ffmpeg().av_frame_unref(m_Pending.get());
    m_HavePending = false;
    // Lets reading resume after a seek back from the end; Seek has already cleared m_Ended.
    m_InputEnded = false;
    m_Draining = false;
    m_DropBefore = position;
    return true;
}

void CFfmpegStreamer::Deliver()
{
    // The sample only refers to the pending frame, which is released below, so it is valid for the
    // length of this call.
    CFrameSample sample(m_Converter, m_Pending.get());
    try {
        m_Parts.renderer->DoRenderSample(sample);
    } catch (...) {
        // The frame is lost; the stream goes on.
    }
    // Reached after a throw as well, so a frame the renderer fails on is not offered again.
    Ffmpeg().av_frame_unref(m_Pending.get());
    m_HavePending = false;
}
