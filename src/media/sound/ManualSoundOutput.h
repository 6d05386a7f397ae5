// An output without a device or a thread: each Pump decodes and mixes exactly
// the frames asked on the caller's thread and keeps them, for tests and runs
// without sound. It can be told to refuse opening, like a missing device.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "media/sound/SoundOutput.h"

class CManualSoundOutput : public ISoundOutput {
public:
    bool Open(const CSoundOutputFormat& format, ISoundMixSource* source) override;
    void Close() override;
    bool IsThreaded() const override { return false; }

    // Decodes and mixes frames frames into the kept samples. Nothing happens
    // while the output is closed.
    void Pump(int32_t frames);

    // The interleaved samples of every pump since the last Clear.
    std::vector<int16_t> GetSamples() const;
    void ClearSamples();
    // Samples are dropped instead of kept (long runs, benchmarks).
    void SetKeepSamples(bool keep);

    bool IsOpen() const;
    const CSoundOutputFormat& GetFormat() const { return m_Format; }
    void SetRefuseOpen(bool refuse);

private:
    mutable std::mutex m_Lock;
    ISoundMixSource* m_Source = nullptr;
    CSoundOutputFormat m_Format;
    std::vector<int16_t> m_Samples;
    std::vector<int16_t> m_Block;
    bool m_Keep = true;
    bool m_RefuseOpen = false;
};
