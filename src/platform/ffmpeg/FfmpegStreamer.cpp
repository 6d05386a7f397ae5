#include "platform/ffmpeg/FfmpegStreamer.h"

#include <algorithm>
#include <chrono>

#include "media/video/VideoGraph.h"

namespace {

constexpr AVRational kUnits{1, 10000000};

class CFrameSample : public IVideoMediaSample {
public:
    explicit CFrameSample(const std::vector<uint8_t>& bytes) : m_Bytes(bytes) {}
    int32_t GetPointer(const uint8_t** bytes) override
    {
        *bytes = m_Bytes.data();
        return kVideoOk;
    }
    int32_t GetSize() const override { return static_cast<int32_t>(m_Bytes.size()); }

private:
    const std::vector<uint8_t>& m_Bytes;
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
    return Ffmpeg().av_rescale_q(1, av_inv_q(rate), kUnits);
}

}  // namespace

CFfmpegStreamer::CFfmpegStreamer(CParts parts, ITimeSource& time, CVideoGraphEvents& events)
    : m_Parts(std::move(parts)),
      m_Converter(m_Parts.width, m_Parts.height),
      m_Packet(Ffmpeg().av_packet_alloc()),
      m_Pending(Ffmpeg().av_frame_alloc()),
      m_Sound(Ffmpeg().av_frame_alloc()),
      m_Live(m_Parts.input->IsLive()),
      m_Events(events),
      m_Clock(time),
      m_Thread(this, CString(u"VideoStream"))
{
    m_FrameUnits = FrameUnitsOf(*m_Parts.video, m_Parts.input->GetContext());
    m_Thread.Start();
}

CFfmpegStreamer::~CFfmpegStreamer()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Quit = true;
    }
    m_Commands.notify_all();
    m_Reached.notify_all();
    // A read blocked in the input (a silent server) ends now.
    m_Parts.input->Interrupt();
    std::shared_ptr<CThreadWatch> watch;
    while (!watch) {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            watch = m_Watch;
        }
        if (!watch && m_Thread.Join(5))
            return;
    }
    if (!watch->WaitForEnd([this](int32_t milliseconds) { return m_Thread.Join(milliseconds); }, -1,
                           kStalledReadGraceMs)) {
        m_Thread.Detach();
        // The input its read is inside of stays, for good.
        CThreadWatch::KeepForever(std::shared_ptr<CFfmpegInput>(std::move(m_Parts.input)));
    }
}

void CFfmpegStreamer::SetTarget(int32_t state)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (state == m_Target)
            return;
        m_Target = state;
        if (state == kGraphRunning)
            m_Clock.Start();
        else
            m_Clock.Pause();
        if (state == kGraphStopped)
            m_Cued = false;
        if (m_Parts.soundtrack) {
            m_Parts.soundtrack->SetPaused(state != kGraphRunning);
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
        m_SeekTo = std::max<int64_t>(position, 0);
        ++m_SeekGeneration;
        m_Cued = false;
        m_Ended = false;
        m_CompletePosted = false;
    }
    m_Commands.notify_all();
}

int64_t CFfmpegStreamer::GetPosition()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    int64_t now = m_Position;
    if (m_Target == kGraphRunning && m_Clocked && !m_Live && m_Cued)
        now = std::max(m_Clock.Now(), m_Position);
    return m_Parts.duration >= 0 ? std::min(now, m_Parts.duration) : now;
}

bool CFfmpegStreamer::SetRate(double rate)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Clock.SetRate(rate);
}

void CFfmpegStreamer::SetClocked(bool clocked)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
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
        if (m_SeekTo >= 0) {
            const int64_t to = m_SeekTo;
            m_SeekTo = -1;
            m_Clock.SetPosition(to);
            m_Position = to;
            lock.unlock();
            DoSeek(to);
            lock.lock();
            continue;
        }
        if (m_Target == kGraphStopped) {
            m_Commands.wait(lock);
            continue;
        }
        if (!m_HavePending && !m_Ended) {
            const uint32_t generation = m_SeekGeneration;
            lock.unlock();
            const bool ended = DecodeStep();
            lock.lock();
            if (ended && generation == m_SeekGeneration)
                m_Ended = true;
            continue;
        }
        if (!m_HavePending) {
            // At the end: a pause or run there is reached without a frame.
            if (!m_Cued) {
                m_Cued = true;
                m_Reached.notify_all();
            }
            if (m_Target == kGraphRunning && !m_CompletePosted && !m_Live) {
                m_CompletePosted = true;
                m_Events.Post(kVideoEventComplete);
            }
            m_Commands.wait(lock);
            continue;
        }
        const bool cue = !m_Cued;
        if (!cue && m_Target == kGraphPaused) {
            m_Commands.wait(lock);
            continue;
        }
        if (!cue && m_Clocked && !m_Live) {
            const int32_t wait = m_Clock.MillisecondsUntil(m_PendingPosition);
            if (wait != 0) {
                m_Commands.wait_for(lock, std::chrono::milliseconds(std::clamp(wait, 1, kPacingSliceMs)));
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

bool CFfmpegStreamer::DecodeStep()
{
    CFfmpegDecoder& video = *m_Parts.video;
    switch (video.Receive(m_Pending.get())) {
        case CFfmpegDecoder::EReceive::Frame: {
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
    if (m_Draining)
        return true;
    AVFormatContext* context = m_Parts.input->GetContext();
    const int read = Ffmpeg().av_read_frame(context, m_Packet.get());
    if (read == AVERROR(EAGAIN)) {
        // A device with no frame ready yet.
        CThread::Sleep(1);
        return false;
    }
    if (read < 0) {
        // The end of the data, or data that stops making sense: show what was decoded.
        video.Send(nullptr);
        if (m_Parts.audio) {
            m_Parts.audio->Send(nullptr);
            DecodeSound();
        }
        m_Draining = true;
        return false;
    }
    if (m_Packet->stream_index == video.GetStreamIndex()) {
        video.Send(m_Packet.get());
    } else if (m_Parts.audio && m_Packet->stream_index == m_Parts.audio->GetStreamIndex()) {
        if (m_Parts.audio->Send(m_Packet.get()))
            DecodeSound();
    }
    Ffmpeg().av_packet_unref(m_Packet.get());
    return false;
}

void CFfmpegStreamer::DecodeSound()
{
    CFfmpegDecoder& audio = *m_Parts.audio;
    while (audio.Receive(m_Sound.get()) == CFfmpegDecoder::EReceive::Frame) {
        const AVFrame* frame = m_Sound.get();
        const int64_t length =
            frame->sample_rate > 0 ? Ffmpeg().av_rescale(frame->nb_samples, 10000000, frame->sample_rate) : 0;
        if (m_Parts.soundtrack && audio.PositionOf(frame) + length > m_DropBefore)
            m_Parts.soundtrack->Push(frame);
        Ffmpeg().av_frame_unref(m_Sound.get());
    }
}

void CFfmpegStreamer::DoSeek(int64_t position)
{
    AVFormatContext* context = m_Parts.input->GetContext();
    if (m_Live || !m_Parts.input->IsSeekable())
        return;  // the pending frame is cued again
    int64_t target = Ffmpeg().av_rescale_q(position, kUnits, AV_TIME_BASE_Q);
    if (context->start_time != AV_NOPTS_VALUE)
        target += context->start_time;
    if (Ffmpeg().av_seek_frame(context, -1, target, AVSEEK_FLAG_BACKWARD) < 0 &&
        Ffmpeg().av_seek_frame(context, -1, target, 0) < 0)
        return;
    m_Parts.video->Flush();
    if (m_Parts.audio)
        m_Parts.audio->Flush();
    if (m_Parts.soundtrack)
        m_Parts.soundtrack->Clear();
    Ffmpeg().av_frame_unref(m_Pending.get());
    m_HavePending = false;
    m_Draining = false;
    m_DropBefore = position;
}

void CFfmpegStreamer::Deliver()
{
    if (m_Converter.Convert(m_Pending.get())) {
        CFrameSample sample(m_Converter.GetBytes());
        try {
            m_Parts.renderer->DoRenderSample(sample);
        } catch (...) {
            // The frame is lost; the stream goes on.
        }
    }
    Ffmpeg().av_frame_unref(m_Pending.get());
    m_HavePending = false;
}
