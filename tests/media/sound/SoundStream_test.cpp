/*
 * Tests the stream object by itself, without a sound system: float settings become library
 * integers, seeks pass through to the byte source, playing without a library stream does nothing,
 * and a second setup decides whether the old source is deleted.
 */
#include "media/sound/SoundStream.h"

#include <gtest/gtest.h>

#include "media/sound/SoundConversions.h"
#include "media/sound/SoundTestSupport.h"

namespace {

TEST(SoundStream, FloatArgumentsConvertByTheTruncatingRule)
{
    // The volumes fit 2.55 a point truncated from just below: 50 gives 127, but 20 and 100 give 50
    // and 254, not 51 and 255. Values past the ends are clamped, so 150 gives what 100 does.
    struct {
        float value;
        int32_t volume;
        int32_t pan;
    } cases[] = {
        {-100.0f, 0, 0},  {-50.0f, 0, 63},   {-5.0f, 0, 121},    {0.0f, 0, 127},
        {20.0f, 50, 152}, {50.0f, 127, 191}, {100.0f, 254, 254}, {150.0f, 254, 254},
    };
    CSoundStream stream(nullptr, 1, false, 0.0f);
    for (const auto& c : cases) {
        stream.SetVolume(c.value);
        stream.SetPan(c.value);
        EXPECT_EQ(stream.GetLibraryVolume(), c.volume) << c.value;
        EXPECT_EQ(stream.GetLibraryPan(), c.pan) << c.value;
    }
    // A cue of 0.7 s is 0.699999988 as a float.
    EXPECT_EQ(CSoundStream(nullptr, 1, false, 0.7f).GetCueMs(), 699);
    EXPECT_EQ(CSoundStream(nullptr, 1, false, 2.5f).GetCueMs(), 2500);
    // Casting NaN to an integer is undefined in C++, so the conversion has to settle it first.
    EXPECT_EQ(SoundVolumeToLibrary(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(SoundStream, SeekModesMapToOrigins)
{
    CCountingSource source(CSoundBytes(100, 0));
    CSoundStream stream(&source, 1, false, 0.0f);
    EXPECT_EQ(stream.Seek(10, 0), 0);
    EXPECT_EQ(stream.Tell(), 10);
    EXPECT_EQ(stream.Seek(5, 1), 0);
    EXPECT_EQ(stream.Tell(), 15);
    // Mode 2 counts from the end of the 100 bytes: 100 - 20 = 80.
    EXPECT_EQ(stream.Seek(-20, 2), 0);
    EXPECT_EQ(stream.Tell(), 80);
    // Any other mode answers 1 and leaves the source where it was.
    EXPECT_EQ(stream.Seek(3, 7), 1);
    EXPECT_EQ(stream.Tell(), 80);
}

TEST(SoundStream, WithoutALibraryStreamNothingPlays)
{
    CSoundStream stream(nullptr, 1, false, 0.0f);
    stream.Play();
    stream.SetTime(1.0f);
    EXPECT_EQ(stream.GetChannel(), -1);
    EXPECT_EQ(stream.GetLength(), 0);
    EXPECT_FALSE(stream.IsEnded());
    EXPECT_EQ(stream.Read(nullptr, 10), 0);
}

TEST(SoundStream, ASecondSetupDeletesTheSourceItReplaces)
{
    struct CWatchedSource : CCountingSource {
        explicit CWatchedSource(bool& deleted) : CCountingSource({}), m_Deleted(deleted) {}
        ~CWatchedSource() override { m_Deleted = true; }
        bool& m_Deleted;
    };
    bool deleted = false;
    auto* first = new CWatchedSource(deleted);
    CSoundStream stream(first, 1, false, 0.0f);
    stream.Setup(first, 2, true, 1.0f);  // the same source stays
    EXPECT_FALSE(deleted);
    // A local, so the stream must not delete it when it is destroyed itself; the first source is
    // on the heap because replacing it deletes it.
    CCountingSource second({});
    stream.Setup(&second, 3, false, 0.0f);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(stream.GetId(), 3);
}

}  // namespace
