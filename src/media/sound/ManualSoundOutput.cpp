/*
 * Runs a sound source by hand: Open attaches it, each Pump pulls frames from it in blocks, and
 * Close detaches it. One mutex guards the source, the settings and the kept samples. It is not
 * recursive, so a source must not call back into the locking methods from Prepare or Mix.
 */
#include "media/sound/ManualSoundOutput.h"

#include <algorithm>

namespace {

// Frames decoded and mixed per step of a pump.
constexpr int32_t kPumpStep = 1024;

}  // namespace

bool CManualSoundOutput::Open(const CSoundOutputFormat& format, ISoundMixSource* source)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // A refused open changes nothing, so a source attached earlier stays attached.
    if (m_RefuseOpen || !source)
        return false;
    m_Format = format;
    m_Source = source;
    return true;
}

void CManualSoundOutput::Close()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Source = nullptr;
}

void CManualSoundOutput::Pump(int32_t frames)
{
    // Held through the pump, so Close waits for a pump under way.
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_Source)
        return;
    const int32_t channels = m_Format.channels;
    m_Block.resize(static_cast<size_t>(kPumpStep * channels));
    for (int32_t done = 0; done < frames;) {
        // Pump(2500) runs steps of 1024, 1024 and 452 frames; a count of 0 or less runs none.
        const int32_t count = std::min(kPumpStep, frames - done);
        m_Source->Prepare(count);
        m_Source->Mix(m_Block.data(), count);
        if (m_Keep)
            m_Samples.insert(m_Samples.end(), m_Block.begin(), m_Block.begin() + count * channels);
        done += count;
    }
}

std::vector<int16_t> CManualSoundOutput::GetSamples() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Samples;
}

void CManualSoundOutput::ClearSamples()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Samples.clear();
}

void CManualSoundOutput::SetKeepSamples(bool keep)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Turning this off affects later pumps only; samples already kept stay until ClearSamples.
    m_Keep = keep;
}

bool CManualSoundOutput::IsOpen() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Source != nullptr;
}

void CManualSoundOutput::SetRefuseOpen(bool refuse)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_RefuseOpen = refuse;
}
