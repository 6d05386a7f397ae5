/*
 * Runs script text against the global v, which SetUp ties to a video component attached to the
 * scene as Clip, and checks the returned text, the component's own state, or both. The script
 * object and the component are separate, so a test can write through one, read from the other, or
 * cut the link with Bind. The last test leaves v alone and makes its videos from script, comparing
 * thread counts of the process.
 */
#include "dom/components/VideoScriptObject.h"

#include <gtest/gtest.h>

#include "ProcessThreads.h"
#include "components/media/Video.h"
#include "dom/components/MediaScriptFixture.h"

namespace {

class VideoScriptObjectTest : public MediaScriptTest {
protected:
    void SetUp() override
    {
        MediaScriptTest::SetUp();
        m_Video = &MakeComponent<CVideo>(u"Clip", kTypeVideo);
        Attach(*m_Scene, *m_Video);
        // The scene offers an attached component under its name, and v stays a global for the Run
        // calls of the test. A failed ASSERT here keeps the test body from running.
        ASSERT_EQ(Run(u"var v = scene.Clip; v.name"), u"Clip");
    }
    CVideo& Video() { return ComponentOf<CVideo>(*m_Video); }

    CTestVAsset* m_Video = nullptr;
};

}  // namespace

TEST_F(VideoScriptObjectTest, PropertiesAreTheVideosOwn)
{
    // A row holds the script, the text it returns, a getter on the component and the number that
    // getter then gives. repeatU and scaleU share one stored value, so 2 written to one reads back
    // from the other; width and height ignore the 5 without an error.
    RunRows<CVideo>(Video(), {
                                 {u"v.repeatU = 2; v.scaleU", u"2", [](CVideo& k) { return double(k.GetScaleU()); }, 2},
                                 {u"v.scaleV = 3; v.repeatV", u"3", [](CVideo& k) { return double(k.GetScaleV()); }, 3},
                                 {u"v.loop = true; v.loop", u"true", [](CVideo& k) { return double(k.GetLoop()); }, 1},
                                 {u"v.height = 5; v.width = 5; [v.width, v.height].join()", u"0,0",
                                  [](CVideo& k) { return double(k.GetVideoWidth()); }, 0},
                             });
    EXPECT_EQ(Run(u"v.tilingModeHoriz = 1; v.mappingMode = 2; v.visible = false;"
                  u" [v.tilingModeHoriz, v.mappingMode, v.visible].join()"),
              u"1,2,false");
    // Volume is what the video stores, and what is written reads back.
    EXPECT_EQ(Run(u"v.volume"), u"100");
    EXPECT_EQ(Run(u"v.volume = 60; v.volume"), u"60");
    // Balance is the playing video's: nothing is stored.
    EXPECT_EQ(Run(u"v.balance = 0.5; typeof v.balance"), u"number");
    EXPECT_EQ(Run(u"v.buffered = true; v.buffered"), u"false");
}

// A new source is stored and the video reloads from it.
TEST_F(VideoScriptObjectTest, RemoteSourceIsStored)
{
    EXPECT_EQ(Run(u"v.remoteSource"), u"");
    EXPECT_EQ(Run(u"v.remoteSource = 'clip.mp4'; v.remoteSource"), u"clip.mp4");
    EXPECT_EQ(Video().GetRemoteSource().ToUtf8(), "clip.mp4");
}

TEST_F(VideoScriptObjectTest, MethodsTakeTheirCountsAndUnboundDoNothing)
{
    EXPECT_EQ(Run(u"[typeof v.play(), typeof v.pause(), typeof v.stop(), typeof v.seek(1)].join()"),
              u"undefined,undefined,undefined,undefined");
    EXPECT_EQ(Run(u"v.seek()"), u"error: Incorrect Number of Arguments");
    EXPECT_EQ(Run(u"v.startBuffering(2)"), u"error: Incorrect Number of Arguments");
    auto* object = static_cast<CVideoScriptObject*>(m_Video->GetScriptObject(0));
    // v still exists once unbound, so its methods are found and do nothing. Numbers read 0, while
    // remoteSource fails.
    object->Bind(nullptr);
    EXPECT_EQ(Run(u"v.play(); v.startBuffering(); [v.width, v.balance].join()"), u"0,0");
    EXPECT_TRUE(Fails(u"v.remoteSource"));
    object->Bind(m_Video);
}

// A script making videos by the hundred takes no thread for them, nor
// when it plays them before any loads.
TEST_F(VideoScriptObjectTest, HundredsOfScriptMadeVideosTakeNoThreadOfTheirOwn)
{
    const int before = ThreadsOfThisProcess();
    EXPECT_EQ(Run(u"var made = []; for (var i = 0; i < 400; ++i) made.push(new Video('V' + i, scene)); made.length"),
              u"400");
    const int made = ThreadsOfThisProcess();
    EXPECT_EQ(Run(u"made.forEach(function (m) { m.play(); m.pause(); }); 'ok'"), u"ok");
    const int played = ThreadsOfThisProcess();
    RecordProperty("threads_before", before);
    RecordProperty("threads_after_400_made", made);
    RecordProperty("threads_after_400_played", played);
    // An upper bound, because a thread that happens to end meanwhile must not fail the test.
    EXPECT_LE(made, before);
    EXPECT_LE(played, before);
}
