/*
 * Checks that a music's script object passes properties and play requests on to the CMusic
 * component behind it. The fixture attaches the music directly to the scene and leaves its script
 * object in m. Table rows run a line of script and then read the component, so each step is
 * checked from both sides.
 */
#include "dom/components/MusicScriptObject.h"

#include <gtest/gtest.h>

#include "components/media/Music.h"
#include "dom/components/MediaScriptFixture.h"

namespace {

class MusicScriptObjectTest : public MediaScriptTest {
protected:
    void SetUp() override
    {
        MediaScriptTest::SetUp();
        m_Music = &MakeComponent<CMusic>(u"Theme", kTypeMusic);
        Attach(*m_Scene, *m_Music);
        ASSERT_EQ(Run(u"var m = scene.music[0]; m.name"), u"Theme");
    }
    CMusic& Music() { return ComponentOf<CMusic>(*m_Music); }

    CTestVAsset* m_Music = nullptr;
};

}  // namespace

TEST_F(MusicScriptObjectTest, PropertiesAreTheMusicsOwn)
{
    // Set through the component because the script cannot do it: the row that assigns 3 must still
    // read 61.5.
    Music().SetDuration(61.5f);
    RunRows<CMusic>(
        Music(), {
                     {u"m.volume = 30; m.volume", u"30", [](CMusic& k) { return double(k.GetVolume()); }, 30},
                     {u"m.balance = 0.5; m.balance", u"0.5", [](CMusic& k) { return double(k.GetBalance()); }, 0.5},
                     {u"m.loop = true; m.loop", u"true", [](CMusic& k) { return double(k.GetLoop()); }, 1},
                     {u"m.duration = 3; m.duration", u"61.5", [](CMusic& k) { return double(k.GetDuration()); }, 61.5},
                     // Nothing downloaded: not buffered, and read-only.
                     {u"m.buffered = true; m.buffered", u"false", [](CMusic& k) { return double(k.IsBuffered()); }, 0},
                 });
    // Checked apart from the table, whose readers return a double and cannot carry a string.
    EXPECT_EQ(Run(u"m.remoteSource = 'tune.mp3'; m.remoteSource"), u"tune.mp3");
    EXPECT_EQ(Music().GetRemoteSource().ToUtf8(), "tune.mp3");
    Music().SetRemoteSource(CString(u"other.mp3"));
    EXPECT_EQ(Run(u"m.remoteSource"), u"other.mp3");
}

TEST_F(MusicScriptObjectTest, MethodsRequestThePlayStates)
{
    // Hides the fixture's Row template inside this test, since these rows compare a play state
    // instead of a number read through a function.
    struct Row {
        const char16_t* script;
        const char16_t* expected;
        int32_t playState;
    };
    // The order matters, as the play state carries over from row to row. After stop, the refused
    // calls and the valid seek must all leave the music stopped.
    const Row rows[] = {
        {u"typeof m.play()", u"undefined", CMusic::kPlaying},
        {u"typeof m.pause()", u"undefined", CMusic::kPaused},
        {u"typeof m.stop()", u"undefined", CMusic::kStopped},
        {u"m.seek(2.5, 1)", u"error: Incorrect Number of Arguments", CMusic::kStopped},
        {u"m.startBuffering(1)", u"error: Incorrect Number of Arguments", CMusic::kStopped},
        {u"typeof m.seek(2.5)", u"undefined", CMusic::kStopped},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.script, row.script + std::char_traits<char16_t>::length(row.script)));
        EXPECT_EQ(Run(row.script), row.expected);
        EXPECT_EQ(Music().GetPlayState(), row.playState);
    }
    // Buffering a source that does not exist ends in the music's error, not the script's.
    EXPECT_EQ(Run(u"m.remoteSource = 'file:///no/such/tune.mp3'; typeof m.startBuffering()"), u"undefined");
}
