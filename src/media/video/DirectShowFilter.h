// The video renderer of every graph the player builds: instead of drawing, it
// hands each frame to a frame sink (the video buffer). It accepts one kind of
// input only, uncompressed video of the subtype its owner chose (RGB32), so
// the graph converts whatever the source holds to that. It remembers whether
// a media type was ever accepted (a source without a picture leaves it
// unconnected) and signals an event after every sample, which the player's
// seek waits for. Frames above the picture cap are refused; an accepted frame
// size counts what the graph holds for it (CMediaLoads::VideoGraphBytes, of
// the decoder's bits a pixel) in the sink's media memory until the filter
// goes, so the graph stays within the presentation's bound; a refusal keeps
// its reason with the figures for the load's failure.
//
// Threads: the graph offers media types while it builds (on the player's
// thread) and renders samples on its streaming thread; the owner switches the
// active flag from its own thread. Frames reach the sink only while active.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/text/CString.h"
#include "foundation/threads/Conditional.h"
#include "foundation/threads/CriticalSection.h"
#include "foundation/values/GUID.h"
#include "media/stream/MediaLoads.h"
#include "media/video/VideoFrameSink.h"
#include "media/video/VideoMediaType.h"

class DirectShowFilter {
public:
    // A null sink raises 0x80004005.
    explicit DirectShowFilter(IVideoFrameSink* sink);
    DirectShowFilter(const DirectShowFilter&) = delete;
    DirectShowFilter& operator=(const DirectShowFilter&) = delete;

    void SetSubtype(const CGUID& subtype) { m_Subtype = subtype; }
    const CGUID& GetSubtype() const { return m_Subtype; }
    // Stored under the lock; read without it by the streaming thread.
    void SetActive(bool active);
    bool IsActive() const { return m_Active.load(std::memory_order_acquire); }

    // kVideoOk for video of the accepted subtype with a video information
    // header, and a frame within the image cap; then the filter is connected.
    // Anything else is kVideoFail.
    int32_t CheckMediaType(const CVideoMediaType& type);
    // Takes the frame shape: rectangle (0, 0, width, |height|), bits per pixel,
    // bytes per row = bits per pixel / 8 x width; sets connected. A shape
    // over the picture cap is refused (kVideoFail) and changes nothing; one
    // whose graph bytes the media memory has no room for is refused and
    // leaves the filter unconnected.
    int32_t SetMediaType(const CVideoMediaType& type);
    // The bytes counted for the graph.
    int64_t GetHeldBytes() const { return m_Held.GetBytes(); }
    // Why the last shape offered was not taken, in words; empty when it was.
    // Read on the thread that builds.
    const CString& GetRefusal() const { return m_Refusal; }
    // Streaming thread: delivers the sample's rows to the sink while active
    // (a sample too short for the frame is not delivered), then signals the
    // new-frame event. A sample whose bytes cannot be had raises 0x80004005
    // with the sample's result as cause.
    int32_t DoRenderSample(IVideoMediaSample& sample);

    bool IsConnected() const { return m_Connected.load(std::memory_order_acquire); }
    CVideoRect GetVideoRect() const { return m_Rect; }
    int32_t GetBytesPerRow() const { return m_BytesPerRow; }
    uint16_t GetBitsPerPixel() const { return m_BitsPerPixel; }

    // The new-frame event (auto-reset): true when a sample was rendered since
    // the last wait, or one is within the time.
    bool WaitForNewFrame(int32_t milliseconds) { return m_NewFrame.Wait(milliseconds); }

private:
    IVideoFrameSink* const m_Sink;
    int32_t m_BytesPerRow = 0;
    CVideoRect m_Rect;
    uint16_t m_BitsPerPixel = 0;
    CGUID m_Subtype;
    std::atomic<bool> m_Active{false};
    CCriticalSection m_Lock;  // orders changes of the active flag
    CConditional m_NewFrame;
    std::atomic<bool> m_Connected{false};
    CMediaMemoryShare m_Held;  // the accepted shape's graph bytes
    CString m_Refusal;
};
