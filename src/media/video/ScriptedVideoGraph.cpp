/*
 * Answers the graph interface out of a shared script, reading each setting when the call needs it,
 * so a test can change results between calls. A render offers the script's media type to the
 * renderer that AddRenderer kept, and a later pause, or a seek while paused, pushes a made-up
 * frame through it. The call log and the counters sit under the script's lock; the settings are
 * read without it.
 */
#include "media/video/ScriptedVideoGraph.h"

#include <algorithm>
#include <cstdlib>

#include "media/video/DirectShowFilter.h"

namespace {

// Borrows the frame's bytes, so the vector must outlive the sample and keep its size while the
// pointer is in use.
class CBytesSample : public IVideoMediaSample {
public:
    explicit CBytesSample(const std::vector<uint8_t>& bytes) : m_Bytes(bytes) {}
    int32_t GetPointer(const uint8_t** bytes) override
    {
        *bytes = m_Bytes.data();
        return kVideoOk;
    }
    int32_t GetSize() const override { return static_cast<int32_t>(m_Bytes.size()); }

private:
    const std::vector<uint8_t>& m_Bytes;
};

}  // namespace

std::vector<std::string> CVideoGraphScript::GetCalls() const
{
    // The copy is made under the lock, so a test can walk it while the worker logs more.
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Calls;
}

void CVideoGraphScript::ClearCalls()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Calls.clear();
}

bool CVideoGraphScript::WasCalled(const std::string& line) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Matches whole lines: "SetPositions 2" does not find "SetPositions 20000000".
    return std::find(m_Calls.begin(), m_Calls.end(), line) != m_Calls.end();
}

std::string CVideoGraphScript::LastCall(const std::string& prefix) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (auto it = m_Calls.rbegin(); it != m_Calls.rend(); ++it) {
        if (it->compare(0, prefix.size(), prefix) == 0)
            return *it;
    }
    return {};
}

void CVideoGraphScript::Log(const std::string& line)
{
    // The lock is not recursive, so a caller must not hold it here.
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Calls.push_back(line);
}

int32_t CVideoGraphScript::GetStateQueries() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_StateQueries;
}

int32_t CVideoGraphScript::GetGraphsMade() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Made;
}

int32_t CVideoGraphScript::GetGraphsAlive() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Alive;
}

// The shared script outlives the graph, so its log and counts can be read after an unload: one
// graph made and destroyed leaves 1 made, 0 alive.
CScriptedVideoGraph::CScriptedVideoGraph(std::shared_ptr<CVideoGraphScript> script) : m_Script(std::move(script))
{
    std::lock_guard<std::mutex> lock(m_Script->m_Lock);
    ++m_Script->m_Made;
    ++m_Script->m_Alive;
}

CScriptedVideoGraph::~CScriptedVideoGraph()
{
    std::lock_guard<std::mutex> lock(m_Script->m_Lock);
    --m_Script->m_Alive;
}

int32_t CScriptedVideoGraph::AddRenderer(DirectShowFilter* renderer, const CString& name)
{
    m_Script->Log("AddRenderer " + name.ToUtf8());
    // Not owned. After a refused add there is no renderer, and Connect and CueFrame then do
    // nothing.
    if (m_Script->addRendererResult >= 0)
        m_Renderer = renderer;
    return m_Script->addRendererResult;
}

int32_t CScriptedVideoGraph::Connect()
{
    // Still a success: the player's BuildFileGraph finds the renderer unconnected and fails the
    // load itself.
    if (!m_Renderer || !m_Script->hasPicture)
        return kVideoOk;
    if (m_Renderer->CheckMediaType(m_Script->mediaType) < 0)
        return kVideoOk;  // like a source whose picture nothing can convert: the renderer stays unconnected
    m_Renderer->SetMediaType(m_Script->mediaType);
    return kVideoOk;
}

CString CScriptedVideoGraph::GetStreamFailure()
{
    return CString::FromAnsi(m_Script->streamFailure.c_str());
}

int32_t CScriptedVideoGraph::RenderFile(const CString& source)
{
    m_Script->Log("RenderFile " + source.ToUtf8());
    // Called without the script's lock, so the callback may block or read the log while another
    // thread's Abort still gets through.
    if (m_Script->onRender)
        m_Script->onRender(source);
    // Checked after the callback, so an abort during it wins over the scripted result. The flag is
    // never cleared: an aborted graph renders no file again.
    if (m_Aborted.load(std::memory_order_acquire))
        return kVideoAbort;
    if (m_Script->renderResult < 0)
        return m_Script->renderResult;
    Connect();
    return m_Script->renderResult;
}

int32_t CScriptedVideoGraph::AddCaptureDevice(const CString& name)
{
    m_Script->Log("AddCaptureDevice " + name.ToUtf8());
    return m_Script->hasCaptureDevice ? kVideoOk : kVideoFail;
}

int32_t CScriptedVideoGraph::RenderCaptureDevice()
{
    m_Script->Log("RenderCaptureDevice");
    if (m_Script->renderResult < 0)
        return m_Script->renderResult;
    Connect();
    return m_Script->renderResult;
}

void CScriptedVideoGraph::Abort()
{
    // Set before the line is logged, so a test that sees "Abort" knows the flag is up.
    m_Aborted.store(true, std::memory_order_release);
    m_Script->Log("Abort");
}

void CScriptedVideoGraph::RemoveAllFilters()
{
    m_Script->Log("RemoveAllFilters");
    // The player frees its renderer after this call; a pointer kept here would dangle.
    m_Renderer = nullptr;
}

int32_t CScriptedVideoGraph::Run()
{
    m_Script->Log("Run");
    m_State = kGraphRunning;
    m_IntermediateLeft = m_Script->intermediateStates;
    return kVideoOk;
}

int32_t CScriptedVideoGraph::Pause()
{
    m_Script->Log("Pause");
    m_State = kGraphPaused;
    m_IntermediateLeft = m_Script->intermediateStates;
    CueFrame();
    return kVideoOk;
}

int32_t CScriptedVideoGraph::Stop()
{
    m_Script->Log("Stop");
    m_State = kGraphStopped;
    return kVideoOk;
}

int32_t CScriptedVideoGraph::GetState(int32_t /*timeoutMs*/, int32_t* state)
{
    {
        std::lock_guard<std::mutex> lock(m_Script->m_Lock);
        ++m_Script->m_StateQueries;
    }
    *state = m_State;
    // The state is written even when the answer is intermediate. With intermediateStates at 2, the
    // first two queries after Run or Pause answer intermediate and the third kVideoOk.
    if (m_IntermediateLeft > 0) {
        --m_IntermediateLeft;
        return kVideoStateIntermediate;
    }
    return kVideoOk;
}

int32_t CScriptedVideoGraph::GetCapabilities(uint32_t* capabilities)
{
    *capabilities = m_Script->capabilities;
    return kVideoOk;
}

int32_t CScriptedVideoGraph::GetDuration(int64_t* duration)
{
    *duration = m_Script->duration;
    return kVideoOk;
}

int32_t CScriptedVideoGraph::GetAvailable(int64_t* earliest, int64_t* latest)
{
    *earliest = 0;
    *latest = m_Script->duration;
    return kVideoOk;
}

int32_t CScriptedVideoGraph::SetPositions(int64_t current)
{
    m_Script->Log("SetPositions " + std::to_string(current));
    // Nothing else moves the position; it does not advance while running.
    m_Position = current;
    if (m_State == kGraphPaused)
        CueFrame();
    return kVideoOk;
}

int32_t CScriptedVideoGraph::GetCurrentPosition(int64_t* current)
{
    *current = m_Position;
    return kVideoOk;
}

int32_t CScriptedVideoGraph::SetRate(double rate)
{
    // to_string writes six decimals: a rate of 1.5 logs "SetRate 1.500000".
    m_Script->Log("SetRate " + std::to_string(rate));
    return kVideoOk;
}

int32_t CScriptedVideoGraph::SetVolume(int32_t volume)
{
    m_Script->Log("SetVolume " + std::to_string(volume));
    return kVideoOk;
}

int32_t CScriptedVideoGraph::SetBalance(int32_t balance)
{
    m_Script->Log("SetBalance " + std::to_string(balance));
    return kVideoOk;
}

int32_t CScriptedVideoGraph::SetReferenceClock(bool present)
{
    m_Script->Log(present ? "SetReferenceClock on" : "SetReferenceClock off");
    return kVideoOk;
}

void CScriptedVideoGraph::CueFrame()
{
    if (!m_Script->cueFrames || !m_Renderer || !m_Renderer->IsConnected())
        return;
    // Multiplied in 64 bits; a negative size becomes an empty frame instead of wrapping to a huge
    // one.
    const int64_t size = int64_t{m_Renderer->GetBytesPerRow()} * m_Renderer->GetVideoRect().Height();
    m_Frame.assign(static_cast<size_t>(std::max<int64_t>(size, 0)), 0x80);
    CBytesSample sample(m_Frame);
    m_Renderer->DoRenderSample(sample);
}

std::unique_ptr<IVideoGraph> CScriptedVideoGraphFactory::CreateGraph()
{
    // The player's CreateGraph raises on a null graph.
    if (m_Refuse)
        return nullptr;
    return std::make_unique<CScriptedVideoGraph>(m_Script);
}
