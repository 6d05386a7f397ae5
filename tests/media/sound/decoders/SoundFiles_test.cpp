// Real files made by sox and ffmpeg, played through the whole sound system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/RecordingLog.h"
#include "media/sound/SoundSpectrum.h"
#include "media/sound/SoundTestSupport.h"

namespace {

constexpr int32_t kMpegFrameMs = 27;  // 1152 samples at 44,100 Hz, rounded up

struct CToneCase {
    const char* name;
    ETone kind;
    int32_t lengthTolerance;
};

const CToneCase kTones[] = {
    {"WAV", ETone::Wav, 0},
    {"Ogg Vorbis", ETone::Ogg, 0},
    {"MP3", ETone::Mp3, kMpegFrameMs},
    {"MP2", ETone::Mp2, kMpegFrameMs},
};

using SoundFilesTest = CManualSoundTest;

TEST_F(SoundFilesTest, TonesReportTheirLengthAndPlayTo440HzAndTheirEnd)
{
    int32_t id = 0;
    for (const CToneCase& tone : kTones) {
        SCOPED_TRACE(tone.name);
        const CSoundBytes bytes = MakeTone(tone.kind);
        ASSERT_FALSE(bytes.empty());
        AddStream(++id, bytes);
        EXPECT_NEAR(m_System->GetLength(id), 1000, tone.lengthTolerance);
        m_System->Play(id);
        m_System->GetSpectrumValue(0);
        const std::vector<int16_t> out = Pump(22050);
        // ffmpeg's tone is an eighth of full scale, sox's full scale.
        const int16_t peak = *std::max_element(out.begin(), out.end());
        EXPECT_GT(peak, 2000);
        std::vector<float> spectrum;
        for (int32_t i = 0; i < kSpectrumValues; ++i)
            spectrum.push_back(m_System->GetSpectrumValue(i));
        EXPECT_EQ(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin(), 10);
        EXPECT_FALSE(m_System->IsEnded(id));
        Pump(22050 + 44100 * kMpegFrameMs / 1000);
        EXPECT_TRUE(m_System->IsEnded(id));
        m_System->CloseStream(id);
    }
}

TEST_F(SoundFilesTest, CompressedStreamsSeek)
{
    int32_t id = 0;
    for (const CToneCase& tone : kTones) {
        SCOPED_TRACE(tone.name);
        AddStream(++id, MakeTone(tone.kind), false, 0.9f);
        EXPECT_EQ(m_System->GetPosition(id), 899);
        m_System->Play(id);
        // 101 ms are left.
        Pump(44100 * 95 / 1000);
        EXPECT_FALSE(m_System->IsEnded(id));
        Pump(44100 * (7 + tone.lengthTolerance) / 1000);
        EXPECT_TRUE(m_System->IsEnded(id));
        m_System->CloseStream(id);
    }
}

TEST_F(SoundFilesTest, SoxWavPlaysAsItsOwnSamplesTimesTheDocumentedGain)
{
    const CSoundBytes wav = MakeTone(ETone::Wav);
    // The samples as the file holds them: 16-bit stereo after the "data" chunk header.
    const uint8_t tag[] = {'d', 'a', 't', 'a'};
    auto data = std::search(wav.begin(), wav.end(), tag, tag + 4);
    ASSERT_NE(data, wav.end());
    std::vector<int16_t> samples((wav.end() - data - 8) / 2);
    std::memcpy(samples.data(), &*(data + 8), samples.size() * 2);
    ASSERT_EQ(samples.size(), 2u * 44100);

    AddStream(1, wav, false, 0.0f, 100.0f, 0.0f);  // volume 254, pan 127
    m_System->Play(1);
    const std::vector<int16_t> out = Pump(44100);
    // floor(254 x 127 x 255 x 65536 / (255 x 127 x 255)) = 65278 on both sides
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(out[i], static_cast<int16_t>((samples[i] * 65278) >> 16)) << "sample " << i;
    EXPECT_TRUE(m_System->IsEnded(1));
}

// Damaged files either fail to open or play to a quiet end; they never read
// outside their bytes (the sanitizers watch that).
TEST_F(SoundFilesTest, DamagedFilesFailOrEndQuietly)
{
    int32_t id = 0;
    for (const CToneCase& tone : kTones) {
        const CSoundBytes bytes = MakeTone(tone.kind);
        ASSERT_FALSE(bytes.empty());
        std::srand(46);
        CSoundBytes noise = bytes;
        for (size_t i = noise.size() / 4; i < noise.size(); i += 97)
            noise[i] = static_cast<uint8_t>(std::rand());
        const CSoundBytes damaged[] = {
            CSoundBytes(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(bytes.size() / 2)),
            CSoundBytes(bytes.begin(), bytes.begin() + 60),
            noise,
        };
        for (const CSoundBytes& file : damaged) {
            SCOPED_TRACE(std::string(tone.name) + ", " + std::to_string(file.size()) + " bytes");
            AddStream(++id, file);
            const bool opened = m_System->GetLength(id) > 0;
            m_System->Play(id);
            Pump(3 * 44100);
            EXPECT_EQ(m_System->IsEnded(id), opened);
            m_System->CloseStream(id);
        }
    }
}

// Bytes no decoder takes log why when a stream is made of them; a measure's
// probe stays quiet, the play that follows it tells.
TEST_F(SoundFilesTest, BytesNoDecoderTakesLogWhy)
{
    const CSoundBytes wav = MakeTone(ETone::Wav);
    const struct {
        CSoundBytes bytes;
        const char16_t* reason;
    } cases[] = {
        {{}, u"an empty file"},
        {CSoundBytes{'s', 'o', 'm', 'e', ' ', 'n', 'o', 't', 'e', 's', '\n'}, u"a format it does not read: text"},
        {CSoundBytes{0, 1, 2, 3, 4, 5, 6, 7, 8}, u"a format it does not read: data of no kind it knows"},
        {CSoundBytes(wav.begin(), wav.begin() + 20), u"a WAV, Ogg Vorbis or MPEG audio file that does not decode"},
    };
    int32_t id = 0;
    for (const auto& c : cases) {
        CScopedRecordingLog log;
        AddStream(CSoundSystem::kProbeStreamId, c.bytes);
        m_System->CloseStream(CSoundSystem::kProbeStreamId);
        EXPECT_TRUE(log.GetEntries().empty());
        AddStream(++id, c.bytes);
        m_System->CloseStream(id);
        ASSERT_EQ(log.GetEntries().size(), 1u);
        const std::u16string& line = log.GetEntries()[0].text;
        EXPECT_EQ(line.rfind(u"CSoundSystem::CreateStream ( sound stream ", 0), 0u) << CString(line).ToUtf8();
        EXPECT_NE(line.find(c.reason), std::u16string::npos) << CString(line).ToUtf8();
    }
}

}  // namespace
