// The video graph: what the video player asks of the platform's media
// framework. A graph is built for one source (a file or address, or the first
// capture device) and delivers its frames to the renderer filter added to it;
// it runs, pauses and stops, seeks in 100-ns units, reports its end and
// failures as numbered events, and plays the soundtrack at a volume and
// balance in hundredths of a decibel.
//
// Results are HRESULT-like: 0 success, 1 success with a remark, negative
// failure. Graph operations come from one thread at a time (the video
// worker); SetVolume and SetBalance may also come from another thread, and
// Abort from any thread. The graph calls the renderer on a streaming thread
// of its own, which ends when the graph is destroyed.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/errors/ZVException.h"
#include "foundation/text/CString.h"

class CVideoGraphEvents;
class DirectShowFilter;

constexpr int32_t kVideoOk = 0;
constexpr int32_t kVideoFalse = 1;
// GetState: the graph is still on its way to the state asked for.
constexpr int32_t kVideoStateIntermediate = 0x00040237;
constexpr int32_t kVideoFail = static_cast<int32_t>(kErrorGeneric);
constexpr int32_t kVideoNotImplemented = static_cast<int32_t>(0x80004001u);
// GetEvent: no event came within the time.
constexpr int32_t kVideoAbort = static_cast<int32_t>(0x80004004u);
constexpr int32_t kVideoInvalidArgument = static_cast<int32_t>(0x80070057u);

constexpr int32_t kGraphStopped = 0;
constexpr int32_t kGraphPaused = 1;
constexpr int32_t kGraphRunning = 2;

// Seeking capabilities.
constexpr uint32_t kSeekCanSeekAbsolute = 0x1;
constexpr uint32_t kSeekCanSeekForwards = 0x2;
constexpr uint32_t kSeekCanSeekBackwards = 0x4;
constexpr uint32_t kSeekCanGetCurrentPos = 0x8;
constexpr uint32_t kSeekCanGetDuration = 0x20;

// Event codes.
constexpr int32_t kVideoEventComplete = 1;
constexpr int32_t kVideoEventUserAbort = 2;
constexpr int32_t kVideoEventErrorAbort = 3;

// Audio levels: hundredths of a decibel; volume 0 full, -10000 silent;
// balance -10000 (left only) to 10000 (right only).
constexpr int32_t kVideoVolumeSilent = -10000;
constexpr int32_t kVideoVolumeFull = 0;
constexpr int32_t kVideoBalanceLimit = 10000;

constexpr int64_t kVideoUnitsPerSecond = 10000000;  // positions are in 100-ns units

class IVideoGraph {
public:
    virtual ~IVideoGraph() = default;

    // Building. The renderer stays the caller's; the graph lets go of it in
    // RemoveAllFilters and when destroyed.
    virtual int32_t AddRenderer(DirectShowFilter* renderer, const CString& name) = 0;
    // Builds the decoding chain of a source to the renderer: a local path, or
    // an address of another scheme. Succeeds without connecting the renderer
    // when the source has sound and no picture.
    virtual int32_t RenderFile(const CString& source) = 0;
    // Why the last build failed or left the renderer unconnected, in words;
    // empty when the graph cannot tell.
    virtual CString GetFailure() const { return CString(); }
    // Once built: why the stream stopped short of its end (a read of the
    // source failed, or no picture decoded), in words, as the error-abort
    // event reports it; empty while it did not.
    virtual CString GetStreamFailure() { return CString(); }
    // Adds the first video capture device; fails when there is none.
    virtual int32_t AddCaptureDevice(const CString& name) = 0;
    // Builds the chain from the capture device to the renderer.
    virtual int32_t RenderCaptureDevice() = 0;
    // Ends a build under way on another thread.
    virtual void Abort() = 0;
    // Stops streaming and lets go of the renderer and the device.
    virtual void RemoveAllFilters() = 0;

    // Control. GetState waits up to timeoutMs for a change under way to end,
    // then answers kVideoStateIntermediate while it has not.
    virtual int32_t Run() = 0;
    virtual int32_t Pause() = 0;
    virtual int32_t Stop() = 0;
    virtual int32_t GetState(int32_t timeoutMs, int32_t* state) = 0;

    // Seeking, in 100-ns units from the start of the media.
    virtual int32_t GetCapabilities(uint32_t* capabilities) = 0;
    virtual int32_t GetDuration(int64_t* duration) = 0;
    virtual int32_t GetAvailable(int64_t* earliest, int64_t* latest) = 0;
    // Absolute current position; the stop position is left alone.
    virtual int32_t SetPositions(int64_t current) = 0;
    virtual int32_t GetCurrentPosition(int64_t* current) = 0;
    virtual int32_t SetRate(double rate) = 0;

    // Soundtrack.
    virtual int32_t SetVolume(int32_t volume) = 0;
    virtual int32_t SetBalance(int32_t balance) = 0;

    // Completion and failure events.
    virtual CVideoGraphEvents& GetEvents() = 0;

    // Without the reference clock, frames are delivered as fast as they are
    // decoded; with it, at their times.
    virtual int32_t SetReferenceClock(bool present) = 0;
};

// The video backend of a player: makes a graph per load.
class IVideoGraphFactory {
public:
    virtual ~IVideoGraphFactory() = default;
    // Null when no graph can be made.
    virtual std::unique_ptr<IVideoGraph> CreateGraph() = 0;
};
