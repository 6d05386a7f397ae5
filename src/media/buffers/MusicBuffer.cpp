#include "media/buffers/MusicBuffer.h"

#include "properties/events/BuiltInEvents.h"

CMusicBuffer::CMusicBuffer(ITimeSource& timeSource)
    : CSharedBuffer(kBufferKindMusic, "MusicBuffer", sizeof(CMusicBuffer)), m_Stream(*this, timeSource)
{
}

CMusicBuffer::~CMusicBuffer()
{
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
    CMediaStream::OnBuffered();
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
