// The shared buffer of music components: no bytes of its own, but a media
// stream that downloads the music, and the music components listening to it,
// which hear the download's progress as media events: "onConnect",
// "onBuffered" (once a download, and only once its first bytes decode) and
// "onMediaError" (starving and completion are not events; completion reports
// "onBuffered" when the stream was not buffered yet).
// The events come on whatever thread the media stream reports on, the
// download thread included. A music buffer has no content id.
#pragma once

#include <cstdint>

#include "media/buffers/MusicListener.h"
#include "media/buffers/SharedBuffer.h"
#include "media/stream/MediaStream.h"

class CMusicBuffer : public CSharedBuffer {
public:
    explicit CMusicBuffer(ITimeSource& timeSource = GetSystemTimeSource());
    ~CMusicBuffer() override;

    // No bytes define a music buffer.
    const uint8_t* GetData(int32_t& count) override
    {
        count = 0;
        return nullptr;
    }
    // Assigning music buffers does nothing.
    virtual void Assign(const CMusicBuffer& /*other*/) {}
    virtual void AddListener(IMusicListener* listener);
    virtual void RemoveListener(IMusicListener* listener);
    // Tells every listener the event, in order.
    virtual void NotifyListeners(int32_t eventId);

    CMediaStream& GetMediaStream() { return m_Stream; }
    int32_t GetListenerCount() { return m_Listeners.GetCount(); }

private:
    // The media stream whose reports become the buffer's events.
    class CReportingStream : public CMediaStream {
    public:
        CReportingStream(CMusicBuffer& owner, ITimeSource& timeSource) : CMediaStream(timeSource), m_Owner(owner) {}
        // The download thread calls the overrides below: it ends before they go.
        ~CReportingStream() override { StopDownload(); }
        void OnBuffered() override;
        void OnError() override;
        void OnConnect() override;

    private:
        CMusicBuffer& m_Owner;
    };

    // The listeners outlive the stream, whose thread walks them.
    CMusicListenerList m_Listeners;
    CReportingStream m_Stream;
};
