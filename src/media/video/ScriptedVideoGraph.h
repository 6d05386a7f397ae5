// A video graph that plays a script instead of media, for tests and runs
// without a media framework: every call is logged as a line of text ("Run",
// "SetPositions 20000000", "SetVolume -5000"), results and the media's shape
// come from the script, states are reached at once, and a pause or a seek
// cues one frame to the renderer on the calling thread. The test keeps the
// script and posts the graph's events through it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/video/VideoGraph.h"
#include "media/video/VideoGraphEvents.h"
#include "media/video/VideoMediaType.h"

class CVideoGraphScript {
public:
    // What the graph does.
    int32_t addRendererResult = kVideoOk;
    int32_t renderResult = kVideoOk;
    bool hasPicture = true;  // false: the source renders without connecting the renderer
    CVideoMediaType mediaType = CVideoMediaType::RGB32(320, 240);
    bool hasCaptureDevice = false;
    uint32_t capabilities = kSeekCanSeekAbsolute | kSeekCanSeekForwards | kSeekCanSeekBackwards |
                            kSeekCanGetCurrentPos | kSeekCanGetDuration;
    int64_t duration = 10 * kVideoUnitsPerSecond;
    bool cueFrames = true;
    // What GetStreamFailure answers: a stream that stopped short.
    std::string streamFailure;
    // GetState answers "on its way" this many times before the state.
    int32_t intermediateStates = 0;
    // Called by RenderFile before it renders (on the loading thread), so a
    // test can hold a load as a server or a stalled read would; set before
    // the load. A graph aborted meanwhile fails the render, as a read
    // ended by the abort would.
    std::function<void(const CString& source)> onRender;

    CVideoGraphEvents events;

    // What the graph was asked, one line per call.
    std::vector<std::string> GetCalls() const;
    void ClearCalls();
    bool WasCalled(const std::string& line) const;
    // The last line that starts with the prefix ("" when none).
    std::string LastCall(const std::string& prefix) const;
    void Log(const std::string& line);

    // GetState calls, which are not logged.
    int32_t GetStateQueries() const;
    int32_t GetGraphsMade() const;
    int32_t GetGraphsAlive() const;

private:
    friend class CScriptedVideoGraph;
    mutable std::mutex m_Lock;
    std::vector<std::string> m_Calls;
    int32_t m_StateQueries = 0;
    int32_t m_Made = 0;
    int32_t m_Alive = 0;
};

class CScriptedVideoGraph : public IVideoGraph {
public:
    explicit CScriptedVideoGraph(std::shared_ptr<CVideoGraphScript> script);
    ~CScriptedVideoGraph() override;

    int32_t AddRenderer(DirectShowFilter* renderer, const CString& name) override;
    int32_t RenderFile(const CString& source) override;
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
    CVideoGraphEvents& GetEvents() override { return m_Script->events; }
    CString GetStreamFailure() override;
    int32_t SetReferenceClock(bool present) override;

private:
    int32_t Connect();
    void CueFrame();

    std::shared_ptr<CVideoGraphScript> m_Script;
    DirectShowFilter* m_Renderer = nullptr;
    int32_t m_State = kGraphStopped;
    int32_t m_IntermediateLeft = 0;
    int64_t m_Position = 0;
    std::vector<uint8_t> m_Frame;
    std::atomic<bool> m_Aborted{false};
};

class CScriptedVideoGraphFactory : public IVideoGraphFactory {
public:
    explicit CScriptedVideoGraphFactory(std::shared_ptr<CVideoGraphScript> script) : m_Script(std::move(script)) {}
    std::unique_ptr<IVideoGraph> CreateGraph() override;
    // Makes no graph while set.
    void SetRefuse(bool refuse) { m_Refuse = refuse; }

private:
    std::shared_ptr<CVideoGraphScript> m_Script;
    bool m_Refuse = false;
};
