/*
 * Turns the reports of a media stream into events for the listeners of a music buffer. The nested
 * stream lets CMediaStream handle each report first, then passes the matching event through
 * NotifyListeners to the listener list, on the thread that made the report. The content check set
 * in the constructor decides whether the first bytes play, need more data or are refused.
 */
#include "media/buffers/MusicBuffer.h"

#include "media/sound/decoders/SoundDecoder.h"
#include "properties/events/BuiltInEvents.h"

namespace {

// The stream counts as buffered only once its first bytes decode.
CMediaStream::EContent CheckSound(const CMediaStream::CByteReader& read, int32_t count, bool last, CString& why)
{
    switch (ProbeSoundBytes(read, count, last, &why)) {
        case ESoundProbe::kDecodes:
            return CMediaStream::EContent::kPlays;
        case ESoundProbe::kNeedsMore:
            return CMediaStream::EContent::kNeedsMore;
        // Every other probe answer refuses, so a value added to ESoundProbe is refused until it
        // gets a case here.
        default:
            return CMediaStream::EContent::kRefused;
    }
}

}  // namespace

CMusicBuffer::CMusicBuffer(ITimeSource& timeSource)
    : CSharedBuffer(kBufferKindMusic, "MusicBuffer", sizeof(CMusicBuffer)), m_Stream(*this, timeSource)
{
    m_Stream.SetContentCheck(CheckSound);
}

CMusicBuffer::~CMusicBuffer()
{
    // Goes first, while the stream and the listeners still exist; the base destructor's own call
    // then does nothing.
    AnnounceRelease();
    m_TrackedObject.Release();
    // The download ends before the listeners go.
    m_Stream.Close();
}

void CMusicBuffer::AddListener(IMusicListener* listener)
{
    m_Listeners.Add(listener);
}

void CMusicBuffer::RemoveListener(IMusicListener* listener)
{
    m_Listeners.Remove(listener);
}

void CMusicBuffer::NotifyListeners(int32_t eventId)
{
    m_Listeners.Notify(eventId);
}

void CMusicBuffer::CReportingStream::OnBuffered()
{
    // Once a download: buffered again after a starved read is no news.
    const bool first = !WasBuffered();
    CMediaStream::OnBuffered();
    if (first)
        m_Owner.NotifyListeners(kEventOnBuffered);
}

void CMusicBuffer::CReportingStream::OnError()
{
    CMediaStream::OnError();
    m_Owner.NotifyListeners(kEventOnMediaError);
}

void CMusicBuffer::CReportingStream::OnConnect()
{
    CMediaStream::OnConnect();
    m_Owner.NotifyListeners(kEventOnConnect);
}
