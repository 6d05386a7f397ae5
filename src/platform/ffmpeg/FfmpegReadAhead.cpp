/*
 * Fills a packet queue from the demuxer on one background thread, for a consumer that must not
 * block on reads. One mutex guards the queue, the last read result and the seek request. The
 * thread answers a pending seek first, sleeps while it is full or holds a result, and otherwise
 * reads one packet with the mutex released. Taking a packet, seeking or stopping changes that
 * state under the mutex, then wakes the thread. Seek positions and the read end share units
 * counted from the media's start.
 */
#include "platform/ffmpeg/FfmpegReadAhead.h"

#include <algorithm>

#include "foundation/text/CString.h"

namespace {

constexpr AVRational kUnits{1, 10000000};

}  // namespace

bool SeekFfmpegInput(AVFormatContext* context, int64_t position)
{
    // 15,000,000 units (1.5 s) become 1,500,000 here; a start_time of 200,000 makes the target
    // 1,700,000.
    int64_t target = Ffmpeg().av_rescale_q(position, kUnits, AV_TIME_BASE_Q);
    if (context->start_time != AV_NOPTS_VALUE)
        target += context->start_time;
    return Ffmpeg().av_seek_frame(context, -1, target, AVSEEK_FLAG_BACKWARD) >= 0 ||
           Ffmpeg().av_seek_frame(context, -1, target, 0) >= 0;
}

bool EndOrGiveUpThread(CThread& thread, std::mutex& lock, const std::shared_ptr<CThreadWatch>& watch, int32_t graceMs)
{
    std::shared_ptr<CThreadWatch> noted;
    bool joined = false;
    // The thread may not have reached Run yet, so this polls until it has noted its watch or
    // ended.
    while (!noted && !joined) {
        {
            std::lock_guard<std::mutex> held(lock);
            noted = watch;
        }
        if (!noted)
            joined = thread.Join(5);
    }
    if (joined || noted->WaitForEnd([&thread](int32_t milliseconds) { return thread.Join(milliseconds); }, -1, graceMs))
        return true;
    thread.Detach();
    return false;
}

CFfmpegReadAhead::CFfmpegReadAhead(AVFormatContext* context, std::vector<int> streams, int64_t capBytes,
                                   const std::atomic<int64_t>& heldElsewhere, std::function<void()> changed)
    : m_Context(context),
      m_Streams(std::move(streams)),
      m_Cap(capBytes),
      m_HeldElsewhere(heldElsewhere),
      m_Changed(std::move(changed)),
      m_Thread(this, CString(u"VideoReadAhead"))
{
    // Started in the body, once every member Run uses is initialised.
    m_Thread.Start();
}

CFfmpegReadAhead::~CFfmpegReadAhead()
{
    if (!m_Stopped)
        Stop();
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Queue.clear();
}

bool CFfmpegReadAhead::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Quit = true;
        m_Stopped = true;
    }
    m_Wake.notify_all();
    m_Answered.notify_all();
    return EndOrGiveUpThread(m_Thread, m_Lock, m_Watch, kStalledReadGraceMs);
}

int CFfmpegReadAhead::Take(AVPacket* packet)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_Queue.empty())
            return m_Result != 0 ? m_Result : AVERROR(EAGAIN);
        CAvPacketPtr front = std::move(m_Queue.front());
        m_Queue.pop_front();
        // Subtracted before the move, which resets the size of front.
        m_Bytes.fetch_sub(front->size, std::memory_order_acq_rel);
        Ffmpeg().av_packet_move_ref(packet, front.get());
    }
    m_Wake.notify_all();
    return 0;
}

bool CFfmpegReadAhead::Seek(int64_t position)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    if (m_Quit)
        return false;
    // Clamped because a negative m_SeekTo means that no seek is pending.
    m_SeekTo = std::max<int64_t>(position, 0);
    const uint64_t ticket = ++m_SeeksAsked;
    m_Wake.notify_all();
    // Seeks asked before the thread looks merge: it moves to the last position, and that one
    // answer releases the earlier tickets too.
    m_Answered.wait(lock, [&] { return m_Quit || m_SeeksDone >= ticket; });
    return !m_Quit && m_SeekMoved;
}

void CFfmpegReadAhead::Wake()
{
    // Under the lock, so the thread is either before its look at the room or waiting.
    {
        std::lock_guard<std::mutex> lock(m_Lock);
    }
    m_Wake.notify_all();
}

bool CFfmpegReadAhead::IsDry() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Queue.empty() && m_Result == 0;
}

bool CFfmpegReadAhead::HasEnded() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Result != 0;
}

bool CFfmpegReadAhead::IsFull() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return IsFullLocked();
}

bool CFfmpegReadAhead::IsFullLocked() const
{
    // An empty queue never counts as full, so reading goes on even when the bytes held elsewhere
    // reach the cap. The next packet's size is unknown: with a cap of 100 and 90 held, a packet of
    // 20 still comes in, making 110.
    return !m_Queue.empty() && GetBytes() + m_HeldElsewhere.load(std::memory_order_acquire) >= m_Cap;
}

int64_t CFfmpegReadAhead::GetReadEnd() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_ReadEnd;
}

void CFfmpegReadAhead::Queue(CAvPacketPtr packet)
{
    const AVStream* stream = m_Context->streams[packet->stream_index];
    int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (time != AV_NOPTS_VALUE) {
        time += std::max<int64_t>(packet->duration, 0);
        // With a 1/90000 time base, pts 180000 and duration 3000 give 20,333,333 units.
        int64_t end = Ffmpeg().av_rescale_q(time, stream->time_base, kUnits);
        if (m_Context->start_time != AV_NOPTS_VALUE)
            end -= Ffmpeg().av_rescale_q(m_Context->start_time, AV_TIME_BASE_Q, kUnits);
        // Packets come in decoding order, so a later one may end earlier; the maximum keeps the
        // reach from falling back.
        m_ReadEnd = std::max(m_ReadEnd, end);
    }
    m_Bytes.fetch_add(packet->size, std::memory_order_acq_rel);
    m_Queue.push_back(std::move(packet));
}

int32_t CFfmpegReadAhead::Run(intptr_t /*argument*/)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Watch = CThreadWatch::Current();
    CAvPacketPtr packet(Ffmpeg().av_packet_alloc());
    // The result that stands before any read. Without a packet to read into it is ENOMEM, which
    // also survives a seek, so av_read_frame never gets null.
    const int unread = packet ? 0 : AVERROR(ENOMEM);
    m_Result = unread;
    while (!m_Quit) {
        if (m_SeekTo >= 0) {
            const int64_t to = m_SeekTo;
            // Copied before unlocking, so a seek asked during the move keeps its own turn.
            const uint64_t asked = m_SeeksAsked;
            m_SeekTo = -1;
            lock.unlock();
            const bool moved = SeekFfmpegInput(m_Context, to);
            lock.lock();
            if (moved) {
                m_Queue.clear();
                m_Bytes.store(0, std::memory_order_release);
                m_Result = unread;
                m_ReadEnd = -1;
            }
            m_SeekMoved = moved;
            m_SeeksDone = asked;
            m_Answered.notify_all();
            continue;
        }
        // A result stops reading until a seek that moved resets it.
        if (m_Result != 0 || IsFullLocked()) {
            m_Wake.wait(lock);
            continue;
        }
        lock.unlock();
        const int read = Ffmpeg().av_read_frame(m_Context, packet.get());
        bool changed = true;
        if (read == AVERROR(EAGAIN)) {
            CThread::Sleep(1);
            changed = false;
        }
        lock.lock();
        if (read == AVERROR(EAGAIN))
            continue;
        if (read < 0) {
            m_Result = read;
        } else if (std::find(m_Streams.begin(), m_Streams.end(), packet->stream_index) != m_Streams.end()) {
            CAvPacketPtr queued(Ffmpeg().av_packet_alloc());
            if (queued) {
                Ffmpeg().av_packet_move_ref(queued.get(), packet.get());
                Queue(std::move(queued));
            }
        } else {
            changed = false;
        }
        // Releases a dropped packet's data; a packet moved to the queue is already blank here.
        Ffmpeg().av_packet_unref(packet.get());
        if (changed) {
            // Unlocked so that the callback can call back into this object without deadlock.
            lock.unlock();
            m_Changed();
            lock.lock();
        }
    }
    return 0;
}
