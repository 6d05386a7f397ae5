// The sound library making 10 s of output from 32 WAV channels, each with
// its own volume and pan (decoding from memory, mixing, clamping), against a
// plain loop adding the same samples, weighed by the same channels' gains,
// into the same 16-bit output. The ratio of the two should stay at most 3.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "foundation/bytes/BufferStream.h"
#include "media/sound/ManualSoundOutput.h"
#include "media/sound/SoundLibrary.h"
#include "media/sound/SoundMixing.h"

namespace {

// One run covers 10 s: 441,000 stereo frames for each of 32 channels. The plain loop works through
// them in blocks of 1,024 frames.
constexpr int32_t kChannels = 32;
constexpr int32_t kRate = 44100;
constexpr int32_t kFrames = 10 * kRate;
constexpr int32_t kBlock = 1024;

// Builds an interleaved stereo sine, left at even indices and its negation at odd ones, so the two
// sides differ. Pitch rises by 37 Hz a channel, from 110 Hz for channel 0 to 1,257 Hz for channel
// 31. The peak of 3,000 fits 16 bits with room to spare, yet 32 peaks together could reach 96,000,
// which is why the mix needs clamping.
std::vector<int16_t> Samples(int32_t channel)
{
    std::vector<int16_t> samples(2 * static_cast<size_t>(kFrames));
    const double hertz = 110.0 + 37.0 * channel;
    for (int32_t i = 0; i < kFrames; ++i) {
        const auto value =
            static_cast<int16_t>(std::lround(3000.0 * std::sin(2.0 * std::numbers::pi * hertz * i / kRate)));
        samples[2 * static_cast<size_t>(i)] = value;
        samples[2 * static_cast<size_t>(i) + 1] = static_cast<int16_t>(-value);
    }
    return samples;
}

// Puts a 44-byte PCM header before the samples. The fields are copied in the machine's own byte
// order, which must be little-endian for a valid WAV. For 882,000 samples, dataSize is 1,764,000.
std::vector<uint8_t> Wav(const std::vector<int16_t>& samples)
{
    const auto dataSize = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> bytes(44 + dataSize);
    auto put32 = [&](size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); };
    auto put16 = [&](size_t at, uint16_t value) { std::memcpy(&bytes[at], &value, 2); };
    std::memcpy(&bytes[0], "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: 44 + dataSize - 8.
    put32(4, 36 + dataSize);
    std::memcpy(&bytes[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 2);
    put32(24, kRate);
    // Bytes per second: 4 bytes a stereo frame, so 176,400.
    put32(28, kRate * 4);
    put16(32, 4);
    put16(34, 16);
    std::memcpy(&bytes[36], "data", 4);
    put32(40, dataSize);
    std::memcpy(&bytes[44], samples.data(), dataSize);
    return bytes;
}

struct CChannelData {
    std::vector<int16_t> samples;
    std::vector<uint8_t> wav;
};

// Built on the first call and shared by both benchmarks, which call it before their timed loops so
// that making the sines isn't measured. The static vector keeps the WAV bytes in place while
// streams read them.
const std::vector<CChannelData>& Data()
{
    static const std::vector<CChannelData> data = [] {
        std::vector<CChannelData> made;
        for (int32_t c = 0; c < kChannels; ++c) {
            std::vector<int16_t> samples = Samples(c);
            std::vector<uint8_t> wav = Wav(samples);
            made.push_back({std::move(samples), std::move(wav)});
        }
        return made;
    }();
    return data;
}

// The library's files: handle i reads WAV i from memory.
struct CMemoryFile {
    CFixedByteBuffer buffer;
    // Holds the address of the buffer beside it, so the object must stay where it was made;
    // g_Files therefore owns each one through a pointer and can grow without moving it.
    CByteBufferInputStream stream{&buffer};
};
std::vector<std::unique_ptr<CMemoryFile>> g_Files;

// The name is the address of an int32_t channel index, not text, and that index becomes the
// handle.
SoundFileHandle OpenFile(const void* name)
{
    return *static_cast<const int32_t*>(name);
}
// Nothing to release here: g_Files keeps the files until the benchmark clears it.
void CloseFile(SoundFileHandle) {}
int32_t ReadFile(void* buffer, int32_t size, SoundFileHandle handle)
{
    return g_Files[static_cast<size_t>(handle)]->stream.Read(buffer, size);
}
int32_t SeekFile(SoundFileHandle handle, int32_t position, int8_t mode)
{
    // The stream numbers its seek modes one higher than the callback does: mode 0 goes in as 1.
    return g_Files[static_cast<size_t>(handle)]->stream.Seek(mode + 1, position);
}
int32_t TellFile(SoundFileHandle handle)
{
    return g_Files[static_cast<size_t>(handle)]->stream.Tell();
}

void BM_LibraryMixes32WavChannels(benchmark::State& state)
{
    const std::vector<CChannelData>& data = Data();
    auto output = std::make_shared<CManualSoundOutput>();
    output->SetKeepSamples(false);
    CSoundLibrary library;
    library.SetFileCallbacks({OpenFile, CloseFile, ReadFile, SeekFile, TellFile});
    library.Init(kRate, CSoundLibrary::kMaxChannels, 0, output);
    std::vector<CSoundLibraryStream*> streams;
    for (int32_t c = 0; c < kChannels; ++c) {
        // The file must be in g_Files before OpenStream, whose callbacks look it up by handle c.
        g_Files.push_back(std::make_unique<CMemoryFile>());
        const std::vector<uint8_t>& wav = data[static_cast<size_t>(c)].wav;
        g_Files.back()->stream.SetData(const_cast<uint8_t*>(wav.data()), static_cast<int32_t>(wav.size()));
        streams.push_back(library.OpenStream(&c, kSoundModeLoopOff, 0, 0));
    }
    for (auto _ : state) {
        // Each stream from its start, on a channel of its own.
        for (int32_t c = 0; c < kChannels; ++c) {
            CSoundLibraryStream* stream = streams[static_cast<size_t>(c)];
            library.SetStreamPosition(stream, 0);
            const int32_t channel = library.PlayStream(kSoundFreeChannel, stream, nullptr, false);
            // Volume and pan come after PlayStream because they need the channel number it
            // returns. Volumes run from 120 to 244 and pans from 0 to 248, the same values the
            // plain loop turns into gains.
            library.SetVolume(channel, 120 + 4 * c);
            library.SetPan(channel, 8 * c);
        }
        output->Pump(kFrames);
    }
    for (CSoundLibraryStream* stream : streams)
        library.CloseStream(stream);
    library.Close();
    // Cleared after the streams and library are closed, since the callbacks index it. The
    // framework may call this function more than once, and leftover files would make handle c name
    // an old one.
    g_Files.clear();
    state.SetItemsProcessed(state.iterations() * int64_t{kFrames} * kChannels);
}

void BM_PlainLoopAdds32Channels(benchmark::State& state)
{
    const std::vector<CChannelData>& data = Data();
    // The library's channels' gains, fixed point with 16 fraction bits.
    std::vector<CChannelGains> gains;
    for (int32_t c = 0; c < kChannels; ++c)
        gains.push_back(ComputeChannelGains(120 + 4 * c, 8 * c, CSoundLibrary::kMaxVolume));
    std::vector<int32_t> acc(2 * kBlock);
    std::vector<int16_t> out(2 * kBlock);
    for (auto _ : state) {
        for (int32_t at = 0; at < kFrames; at += kBlock) {
            // The last block is short: 430 full blocks cover 440,320 frames, leaving 680.
            const int32_t count = std::min(kBlock, kFrames - at);
            std::fill_n(acc.begin(), 2 * count, 0);
            for (size_t c = 0; c < data.size(); ++c) {
                const int16_t* samples = data[c].samples.data() + 2 * static_cast<size_t>(at);
                const int32_t left = gains[c].left, right = gains[c].right;
                for (int32_t i = 0; i < count; ++i) {
                    // A gain of 65,536 is 1.0, so a sample of 3,000 at gain 32,768 adds 1,500. The
                    // sum stays in 32 bits and is clamped once after all channels, so a passing
                    // excess can still cancel out.
                    acc[2 * static_cast<size_t>(i)] += (samples[2 * i] * left) >> 16;
                    acc[2 * static_cast<size_t>(i) + 1] += (samples[2 * i + 1] * right) >> 16;
                }
            }
            for (int32_t i = 0; i < 2 * count; ++i)
                out[static_cast<size_t>(i)] =
                    static_cast<int16_t>(std::clamp(acc[static_cast<size_t>(i)], -32768, 32767));
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kFrames} * kChannels);
}

}  // namespace

BENCHMARK(BM_LibraryMixes32WavChannels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoopAdds32Channels)->Unit(benchmark::kMillisecond);
