// Plays arbitrary bytes as a sound file: the decoder choice (WAV, Ogg Vorbis,
// MPEG audio), the open, up to three seconds of decoding and mixing with a
// seek and a stop on the way. Every outcome must be a failed open or a
// stream that plays to a quiet end, never a crash, a hang or an over-read.
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/bytes/BufferStream.h"
#include "media/sound/ManualSoundOutput.h"
#include "media/sound/SoundSystem.h"

namespace {

constexpr int32_t kStreamId = 1;
constexpr int32_t kPumpFrames = 4410;  // 100 ms

struct CSound {
    CSound()
    {
        SetSoundOutput(output);
        system = std::make_unique<CSoundSystem>();
    }
    std::shared_ptr<CManualSoundOutput> output = [] {
        auto made = std::make_shared<CManualSoundOutput>();
        made->SetKeepSamples(false);
        return made;
    }();
    std::unique_ptr<CSoundSystem> system;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CSound sound;
    std::vector<uint8_t> bytes(data, data + size);
    CFixedByteBuffer buffer;
    CByteBufferInputStream source(&buffer);
    source.SetData(bytes.data(), static_cast<int32_t>(bytes.size()));

    CSoundSystem& system = *sound.system;
    system.CreateStream(&source, kStreamId, false, 0.0f, 100.0f, 0.0f);
    system.Play(kStreamId);
    for (int32_t step = 0; step < 30 && !system.IsEnded(kStreamId); ++step) {
        sound.output->Pump(kPumpFrames);
        if (step == 3)
            system.SetTime(kStreamId, 0.05f);
        if (step == 6) {
            system.Stop(kStreamId);
            system.Play(kStreamId);
        }
    }
    system.GetSpectrumValue(7);
    system.CloseStream(kStreamId);
    return 0;
}
