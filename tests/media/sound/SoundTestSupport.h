// What the sound tests share: WAVE files built in code, tone files made by
// sox and ffmpeg, sources over bytes, an output with a device's thread, and a
// fixture that runs a sound system on a manual output.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

#include "foundation/ScratchDirectory.h"
#include "foundation/StreamDoubles.h"
#include "media/sound/ManualSoundOutput.h"
#include "media/sound/SoundSystem.h"

using CSoundBytes = std::vector<uint8_t>;

struct CWavShape {
    int32_t rate = 44100;
    int32_t channels = 2;
    int32_t bits = 16;
    uint16_t formatTag = 1;
    // The data chunk's stated size; the true size when negative.
    int64_t statedDataSize = -1;
    // A chunk of this many bytes (odd sizes padded) before "fmt ".
    int32_t leadingChunk = 0;
    // The 40-byte extensible format record, naming PCM in its subformat.
    bool extensible = false;
};

inline void PutU16(CSoundBytes& bytes, uint32_t value)
{
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

inline void PutU32(CSoundBytes& bytes, uint32_t value)
{
    PutU16(bytes, value & 0xFFFF);
    PutU16(bytes, value >> 16);
}

inline void PutTag(CSoundBytes& bytes, const char* tag)
{
    bytes.insert(bytes.end(), tag, tag + 4);
}

// A WAVE file of the samples (interleaved; 8-bit files keep the high byte).
inline CSoundBytes MakeWav(const std::vector<int16_t>& samples, const CWavShape& shape = {})
{
    const int32_t bytesPerSample = shape.bits / 8;
    const uint32_t dataSize = static_cast<uint32_t>(samples.size()) * static_cast<uint32_t>(bytesPerSample);
    CSoundBytes bytes;
    PutTag(bytes, "RIFF");
    PutU32(bytes, 0);  // the RIFF size is not read
    PutTag(bytes, "WAVE");
    if (shape.leadingChunk > 0) {
        PutTag(bytes, "LIST");
        PutU32(bytes, static_cast<uint32_t>(shape.leadingChunk));
        bytes.insert(bytes.end(), static_cast<size_t>(shape.leadingChunk + (shape.leadingChunk & 1)), 0x55);
    }
    PutTag(bytes, "fmt ");
    PutU32(bytes, shape.extensible ? 40 : 16);
    PutU16(bytes, shape.extensible ? 0xFFFE : shape.formatTag);
    PutU16(bytes, static_cast<uint32_t>(shape.channels));
    PutU32(bytes, static_cast<uint32_t>(shape.rate));
    PutU32(bytes, static_cast<uint32_t>(shape.rate * shape.channels * bytesPerSample));
    PutU16(bytes, static_cast<uint32_t>(shape.channels * bytesPerSample));
    PutU16(bytes, static_cast<uint32_t>(shape.bits));
    if (shape.extensible) {
        PutU16(bytes, 22);
        PutU16(bytes, static_cast<uint32_t>(shape.bits));
        PutU32(bytes, 3);
        PutU16(bytes, shape.formatTag);
        const uint8_t rest[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        bytes.insert(bytes.end(), rest, rest + sizeof rest);
    }
    PutTag(bytes, "data");
    PutU32(bytes, shape.statedDataSize >= 0 ? static_cast<uint32_t>(shape.statedDataSize) : dataSize);
    for (int16_t sample : samples) {
        if (bytesPerSample == 1)
            bytes.push_back(static_cast<uint8_t>((sample >> 8) + 128));
        else
            PutU16(bytes, static_cast<uint16_t>(sample));
    }
    return bytes;
}

// Stereo frames whose left sample counts frames (mod 32768) and whose right
// sample holds the count's higher bits, so any frame names its position.
inline std::vector<int16_t> CountingFrames(int32_t frames)
{
    std::vector<int16_t> samples;
    samples.reserve(static_cast<size_t>(2 * frames));
    for (int32_t i = 0; i < frames; ++i) {
        samples.push_back(static_cast<int16_t>(i & 0x7FFF));
        samples.push_back(static_cast<int16_t>(i >> 15));
    }
    return samples;
}

inline std::vector<int16_t> SineFrames(int32_t frames, double hertz, int32_t channels = 2, int32_t rate = 44100,
                                       double amplitude = 16000.0)
{
    std::vector<int16_t> samples;
    for (int32_t i = 0; i < frames; ++i) {
        const auto value =
            static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * std::numbers::pi * hertz * i / rate)));
        for (int32_t c = 0; c < channels; ++c)
            samples.push_back(value);
    }
    return samples;
}

// A source over bytes it keeps; counts the reads it served.
class CCountingSource : public CInputStream {
public:
    explicit CCountingSource(CSoundBytes bytes) : m_Source(std::move(bytes)) {}
    int32_t Read(void* buffer, int32_t count) override
    {
        ++m_Reads;
        return m_Source.stream.Read(buffer, count);
    }
    int32_t Seek(int32_t origin, int32_t offset) override { return m_Source.stream.Seek(origin, offset); }
    int32_t Tell() override { return m_Source.stream.Tell(); }
    void Close() override {}
    bool IsOpen() override { return true; }
    CString GetContentType() override { return CString(); }
    CString GetPath() override { return CString(); }

    int32_t GetReads() const { return m_Reads; }

private:
    CBytesSource m_Source;
    int32_t m_Reads = 0;
};

enum class ETone { Wav, Ogg, Mp3, Mp2 };

// A 440 Hz stereo tone at 44,100 Hz (1.0 s unless told) made by sox (WAV,
// Ogg) or ffmpeg (MP3, MP2). A missing tool fails the test: the dependency
// script installs them.
inline CSoundBytes MakeTone(ETone kind, int seconds = 1)
{
    const std::string duration = std::to_string(seconds);
    CScratchDirectory scratch;
    const char* names[] = {"tone.wav", "tone.ogg", "tone.mp3", "tone.mp2"};
    const std::string path = scratch.Of(names[static_cast<int>(kind)]);
    std::string command;
    if (kind == ETone::Wav || kind == ETone::Ogg) {
        command = "sox -q -n -r 44100 -c 2 -b 16 '" + path + "' synth " + duration + " sine 440";
    } else {
        command = "ffmpeg -nostdin -loglevel error -f lavfi -i sine=frequency=440:duration=" + duration +
                  ":sample_rate=44100 -ac 2 " +
                  std::string(kind == ETone::Mp3 ? "-c:a libmp3lame -b:a 128k" : "-c:a mp2 -b:a 192k") + " '" + path +
                  "'";
    }
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "could not make the test tone: " << command;
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    return CSoundBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One MPEG-1 layer III frame header (128 kbit/s, 44.1 kHz) and then the
// bytes given: MPEG audio by its first bytes, which need not decode.
inline CSoundBytes MpegHeaderThen(const CSoundBytes& rest)
{
    CSoundBytes bytes = {0xFF, 0xFB, 0x90, 0x64};
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

// An ID3 tag and one 417-byte MPEG-1 layer III frame (128 kbit/s, 44.1 kHz)
// that gives no sound, then the bytes given: as an encoder writes it, its
// information frame ("Info" where decoders look for it, which they pass
// over); or the same bytes with the tag elsewhere, a frame of all-zero side
// information, which decodes to silence. Either way the only frame there is.
inline CSoundBytes SoundlessFrameThen(const CSoundBytes& rest, bool infoTagRead)
{
    CSoundBytes bytes = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
    CSoundBytes frame(417, 0);
    const uint8_t header[] = {0xFF, 0xFB, 0x90, 0x64};
    std::copy(std::begin(header), std::end(header), frame.begin());
    // After the 32 bytes of a stereo frame's side information, or within them.
    const size_t at = infoTagRead ? 36 : 21;
    const char tag[] = "Info";
    std::copy(tag, tag + 4, frame.begin() + static_cast<std::ptrdiff_t>(at));
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

// Bytes of no pattern, the same at every run.
inline CSoundBytes NoiseBytes(size_t count)
{
    CSoundBytes bytes(count);
    uint32_t state = 12345;
    for (uint8_t& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 23);
    }
    return bytes;
}

// An output whose "device thread" is the test: it mixes when asked, and never
// prepares, as a real device does not.
class CDeviceLikeOutput : public ISoundOutput {
public:
    bool Open(const CSoundOutputFormat&, ISoundMixSource* source) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Source = source;
        return true;
    }
    void Close() override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Source = nullptr;
    }
    bool IsThreaded() const override { return true; }

    std::vector<int16_t> Mix(int32_t frames)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        std::vector<int16_t> out(static_cast<size_t>(2 * frames), 0);
        if (m_Source)
            m_Source->Mix(out.data(), frames);
        return out;
    }

private:
    std::mutex m_Lock;
    ISoundMixSource* m_Source = nullptr;
};

// A sound system over a manual output installed for the test.
class CManualSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Output = std::make_shared<CManualSoundOutput>();
        SetSoundOutput(m_Output);
        m_System = std::make_unique<CSoundSystem>();
    }
    void TearDown() override
    {
        m_System.reset();
        SetSoundOutput(nullptr);
    }

    // Opens a stream over bytes that the test keeps alive.
    CCountingSource& AddStream(int32_t id, CSoundBytes bytes, bool loop = false, float cue = 0.0f,
                               float volume = 100.0f, float pan = 0.0f)
    {
        m_Sources.push_back(std::make_unique<CCountingSource>(std::move(bytes)));
        m_System->CreateStream(m_Sources.back().get(), id, loop, cue, volume, pan);
        return *m_Sources.back();
    }

    std::vector<int16_t> Pump(int32_t frames)
    {
        m_Output->ClearSamples();
        m_Output->Pump(frames);
        return m_Output->GetSamples();
    }

    std::shared_ptr<CManualSoundOutput> m_Output;
    // Declared before the system, so streams close before their sources go.
    std::vector<std::unique_ptr<CCountingSource>> m_Sources;
    std::unique_ptr<CSoundSystem> m_System;
};

// A stereo sweep at 44,100 Hz rising linearly from kSweepFromHz by
// kSweepHzPerSecond, made by ffmpeg as WAV, then turned into Ogg (sox) or
// MP3 (ffmpeg): any stretch of it tells where in the stream it comes from
// (SweepStartAt).
constexpr double kSweepFromHz = 300.0;
constexpr double kSweepHzPerSecond = 200.0;

inline CSoundBytes MakeSweep(ETone kind, int seconds)
{
    CScratchDirectory scratch;
    const std::string wav = scratch.Of("sweep.wav");
    const std::string path = kind == ETone::Wav ? wav : scratch.Of(kind == ETone::Ogg ? "sweep.ogg" : "sweep.mp3");
    // The phase of a linear sweep: 2 pi (f0 t + k t^2 / 2).
    std::string command = "ffmpeg -nostdin -loglevel error -f lavfi -i 'aevalsrc=0.5*sin(2*PI*(" +
                          std::to_string(kSweepFromHz) + "*t+" + std::to_string(kSweepHzPerSecond / 2) +
                          "*t*t)):s=44100:d=" + std::to_string(seconds) + "' -ac 2 -c:a pcm_s16le '" + wav + "'";
    if (kind == ETone::Ogg)
        command += " && sox -q '" + wav + "' '" + path + "'";
    else if (kind == ETone::Mp3)
        command += " && ffmpeg -nostdin -loglevel error -i '" + wav + "' -c:a libmp3lame -b:a 128k '" + path + "'";
    if (kind == ETone::Mp2 || std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "could not make the test sweep: " << command;
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    return CSoundBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Where in a sweep interleaved stereo samples at 44,100 Hz start, in seconds:
// the frequency, from the rising zero crossings of the left channel, is the
// sweep's at the middle of the samples. -1 when there are too few crossings.
inline double SweepStartAt(const std::vector<int16_t>& samples)
{
    const size_t frames = samples.size() / 2;
    double first = -1.0;
    double last = -1.0;
    int32_t crossings = 0;
    for (size_t i = 1; i < frames; ++i) {
        const double a = samples[2 * (i - 1)];
        const double b = samples[2 * i];
        if (a < 0.0 && b >= 0.0) {
            const double at = static_cast<double>(i - 1) + a / (a - b);
            if (first < 0.0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 3)
        return -1.0;
    const double hertz = (crossings - 1) * 44100.0 / (last - first);
    return (hertz - kSweepFromHz) / kSweepHzPerSecond - static_cast<double>(frames) / 44100.0 / 2.0;
}
