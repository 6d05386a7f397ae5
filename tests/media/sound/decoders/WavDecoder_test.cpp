/*
 * Checks how WAV bytes come out of the sound system: each test builds a file in memory, adds it as
 * a stream, plays it, pumps frames by hand and compares the result. The cases cover layouts that
 * decode, files that are refused, a header that promises more than follows, and a file without
 * samples. Length and end state together tell a refused file from an empty one: both report 0, but
 * only the empty one ends.
 */
#include <gtest/gtest.h>

#include "media/sound/SoundTestSupport.h"

namespace {

constexpr int32_t kGain254 = 65278;  // see SoundSystem_test.cpp

// The shift rounds down, so 1000 gives 996 and -1000 gives -997, not -996. Even -32768 times the
// gain fits in 32 bits.
int16_t Scaled(int32_t sample)
{
    return static_cast<int16_t>((sample * kGain254) >> 16);
}

using WavDecoderTest = CManualSoundTest;

TEST_F(WavDecoderTest, ReadsEveryPcmLayout)
{
    // A 22,050 Hz source advances half a frame per mixed frame: 0, then 500 halfway to 1000, then
    // 1000. The 8-bit samples are multiples of 256, so dropping the low byte loses nothing.
    struct {
        const char* name;
        CWavShape shape;
        std::vector<int16_t> samples;  // as written (8-bit keeps the high byte)
        std::vector<int16_t> mixed;    // the first mixed frames, before the gain
    } cases[] = {
        {"16-bit stereo", {}, {1000, -1000, 2000, -2000}, {1000, -1000, 2000, -2000}},
        {"16-bit mono doubled", {.channels = 1}, {1234, -4321}, {1234, 1234, -4321, -4321}},
        {"8-bit mono", {.channels = 1, .bits = 8}, {-16384, 16384}, {-16384, -16384, 16384, 16384}},
        {"8-bit stereo", {.bits = 8}, {-32768, 32512}, {-32768, 32512}},
        {"extensible", {.extensible = true}, {7, 8}, {7, 8}},
        {"odd chunk before the format", {.leadingChunk = 3}, {5, 6}, {5, 6}},
        {"long chunk before the format", {.leadingChunk = 100000}, {9, 10}, {9, 10}},
        {"22,050 Hz resampled linearly", {.rate = 22050, .channels = 1}, {0, 1000, 2000}, {0, 0, 500, 500, 1000, 1000}},
    };
    int32_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AddStream(++id, MakeWav(c.samples, c.shape));
        m_System->Play(id);
        const std::vector<int16_t> out = Pump(static_cast<int32_t>(c.mixed.size() / 2));
        std::vector<int16_t> expected;
        for (int16_t sample : c.mixed)
            expected.push_back(Scaled(sample));
        EXPECT_EQ(out, expected);
        m_System->CloseStream(id);
    }
}

TEST_F(WavDecoderTest, RefusesWhatItCannotRead)
{
    CSoundBytes good = MakeWav({1, 2, 3, 4});
    // The file is 52 bytes, 44 of headers and 8 of samples. Taking 12 off still leaves the "data"
    // tag at byte 36, which the resize then cuts.
    CSoundBytes noData(good.begin(), good.end() - 12);  // "data" header gone
    noData.resize(36);
    CSoundBytes formatAfterData = good;
    // Swaps only the tags, "fmt " at 12 and "data" at 36; sizes and contents stay put, so the
    // reader meets data first.
    std::swap_ranges(formatAfterData.begin() + 12, formatAfterData.begin() + 16, formatAfterData.begin() + 36);
    struct {
        const char* name;
        CSoundBytes bytes;
    } cases[] = {
        {"no channels", MakeWav({1, 2}, {.channels = 0})},
        {"three channels", MakeWav({1, 2, 3}, {.channels = 3})},
        {"no rate", MakeWav({1, 2}, {.rate = 0})},
        {"a rate past the bounds", MakeWav({1, 2}, {.rate = 5000000})},
        {"24-bit", MakeWav({1, 2, 3}, {.bits = 24})},
        {"float format", MakeWav({1, 2}, {.formatTag = 3})},
        {"extensible, not PCM", MakeWav({1, 2}, {.formatTag = 3, .extensible = true})},
        {"cut in the header", CSoundBytes(good.begin(), good.begin() + 30)},
        {"no data chunk", noData},
        {"data before the format", formatAfterData},
        {"RIFF of another kind",
         [&] {
             CSoundBytes avi = good;
             std::copy_n("AVI ", 4, avi.begin() + 8);
             return avi;
         }()},
    };
    int32_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AddStream(++id, c.bytes);
        EXPECT_EQ(m_System->GetLength(id), 0);
        m_System->Play(id);
        EXPECT_EQ(Pump(10), std::vector<int16_t>(20, 0));
        EXPECT_FALSE(m_System->IsEnded(id));
    }
}

TEST_F(WavDecoderTest, DataSizePastTheBytesEndsWhereTheBytesEnd)
{
    std::vector<int16_t> samples = CountingFrames(4410);  // 100 ms
    AddStream(1, MakeWav(samples, {.statedDataSize = 0x7FFFFFF0u}));
    // The length is what the header says.
    EXPECT_GT(m_System->GetLength(1), 1000);
    m_System->Play(1);
    const std::vector<int16_t> out = Pump(4410);
    EXPECT_EQ(out[2 * 4409], Scaled(4409));
    // The 4,410 frames use up the bytes; one frame more asks past them, though the header still
    // promises data.
    Pump(1);
    EXPECT_TRUE(m_System->IsEnded(1));
}

TEST_F(WavDecoderTest, EmptyDataEndsAtOnce)
{
    AddStream(1, MakeWav({}));
    EXPECT_EQ(m_System->GetLength(1), 0);
    m_System->Play(1);
    Pump(1);
    EXPECT_TRUE(m_System->IsEnded(1));
}

}  // namespace
