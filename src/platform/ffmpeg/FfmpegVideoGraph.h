// A video graph over FFmpeg (see VideoGraph.h for the contract). Building
// opens the source, offers its picture to the renderer as RGB32 of its size,
// opens the decoders and the soundtrack, and makes the streamer, whose thread
// does the rest; without a picture the build succeeds with nothing to play.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ffmpeg/FfmpegStreamer.h"
#include "platform/ffmpeg/FfmpegVideoBackend.h"

class CFfmpegVideoGraph : public IVideoGraph {
public:
    explicit CFfmpegVideoGraph(const CFfmpegVideoOptions& options);
    ~CFfmpegVideoGraph() override;

    int32_t AddRenderer(DirectShowFilter* renderer, const CString& name) override;
    int32_t RenderFile(const CString& source) override;
    CString GetFailure() const override { return m_Failure; }
    CString GetStreamFailure() override;
    int32_t AddCaptureDevice(const CString& name) override;
    int32_t RenderCaptureDevice() override;
    void Abort() override;
    void RemoveAllFilters() override;
    int32_t Run() override;
    int32_t Pause() override;
    int32_t Stop() override;
    int32_t GetState(int32_t timeoutMs, int32_t* state) override;
    int32_t GetCapabilities(uint32_t* capabilities) override;
    int32_t GetDuration(int64_t* duration) override;
    int32_t GetAvailable(int64_t* earliest, int64_t* latest) override;
    int32_t SetPositions(int64_t current) override;
    int32_t GetCurrentPosition(int64_t* current) override;
    int32_t SetRate(double rate) override;
    int32_t SetVolume(int32_t volume) override;
    int32_t SetBalance(int32_t balance) override;
    CVideoGraphEvents& GetEvents() override { return m_Events; }
    int32_t SetReferenceClock(bool present) override;
    // What the streaming side holds now (CFfmpegStreamer::GetHeldBytes).
    int64_t GetHeldBytes() const;
    int64_t GetPacketBytes() const { return m_Streamer ? m_Streamer->GetPacketBytes() : 0; }
    // A network source's stalls so far, and whether it buffers now.
    int32_t GetStalls() const { return m_Streamer ? m_Streamer->GetStalls() : 0; }
    bool IsBuffering() const { return m_Streamer && m_Streamer->IsBuffering(); }

private:
    int32_t Render(std::unique_ptr<CFfmpegInput> input, const std::function<int32_t(CFfmpegInput&)>& open);
    // Takes the input only when it makes the streamer: one it fails keeps
    // its place with the caller, which lets it go once no abort can reach it.
    int32_t Connect(std::unique_ptr<CFfmpegInput>& input);
    // Why the source gives the renderer no picture.
    CString WhyNoPicture(const AVFormatContext* context, int videoIndex) const;
    int32_t SetTarget(int32_t state);

    ITimeSource& m_Time;
    CSoundLibrary& m_Sound;
    std::function<std::vector<std::string>()> m_ListDevices;

    DirectShowFilter* m_Renderer = nullptr;
    std::string m_CaptureDevice;
    CVideoGraphEvents m_Events;
    std::unique_ptr<CFfmpegStreamer> m_Streamer;
    int32_t m_State = kGraphStopped;  // without a streamer
    bool m_Clocked = true;
    bool m_Network = false;  // the source's reads may wait on the network
    double m_Rate = 1.0;
    int64_t m_Duration = -1;
    bool m_StartsAsOpened = false;  // at the start, nothing played or sought since the open
    uint32_t m_Capabilities = 0;
    CString m_Failure;

    // Abort reaches the input being opened from another thread; once
    // aborted, no build begins (an abort may come before the build does).
    std::mutex m_BuildLock;
    CFfmpegInput* m_Building = nullptr;
    bool m_Aborted = false;

    // Levels may come from another thread while the soundtrack is made or dropped.
    std::mutex m_LevelsLock;
    std::shared_ptr<CFfmpegSoundtrack> m_Soundtrack;
    int32_t m_Volume = kVideoVolumeFull;
    int32_t m_Balance = 0;
};
