#include "script/asset/TimeContextScriptObject.h"

#include <gtest/gtest.h>

#include "playback/timeline/TimeContext.h"
#include "playback/vasset/VAssetTimeContext.h"
#include "script/asset/AssetScriptFixture.h"
#include "script/engine/ScriptContext.h"

namespace {

// A scene with its own clock of two slides ("intro", "main") and a layer
// that its clock drives.
class TimeContextScriptObjectTest : public AssetScriptTest {
protected:
    void SetUp() override
    {
        AssetScriptTest::SetUp();
        m_Scene = &Make(u"Root", kTypeScene);
        m_Layer = &Make(u"Front", kTypeLayer);
        m_Scene->SetHasTimeContext(true);
        Attach(*m_Scene, *m_Layer);
        while (Clock().GetSlideCount() < 2)
            Clock().InsertSlide(-1, -1);
        Clock().GetSlide(0)->SetName(CString(u"intro"));
        Clock().GetSlide(1)->SetName(CString(u"main"));
    }
    void TearDown() override
    {
        Clock().Stop();
        AssetScriptTest::TearDown();
    }
    CVAssetTimeContext& Clock() { return *m_Scene->GetTimeContext(); }

    CTestVAsset* m_Scene = nullptr;
    CTestVAsset* m_Layer = nullptr;
};

}  // namespace

// Without a running slide the clock answers its defaults and takes no
// settings; the object is the same one at every read.
TEST_F(TimeContextScriptObjectTest, AClockWithoutAnActiveSlideAnswersDefaults)
{
    EXPECT_EQ(Run(u"var c = scene.context; c.maxTime = 3; [c === scene.context, c.maxTime, c.paused, c.rate,"
                  u" '[' + c.currentSlide + ']', c.contextType].join()"),
              u"true,0,true,0,[],0");
    EXPECT_EQ(Run(u"c.play(); c.nextSlide(); c.activateSlide('main'); c.paused"), u"true");
}

// Seconds in, whole milliseconds kept (truncated toward zero); the two
// aliases are the range's ends.
TEST_F(TimeContextScriptObjectTest, TimesAreSecondsOverWholeMilliseconds)
{
    Clock().Start();
    const std::vector<std::pair<std::u16string, std::u16string>> rows = {
        {u"c.maxTime = 2.5; c.maxTime", u"2.5"}, {u"c.maxTime = 2.0004; c.maxTime", u"2"},
        {u"c.jumpTime = 4; c.maxTime", u"4"},    {u"c.jumpTo = 0.25; c.minTime", u"0.25"},
        {u"c.minTime = 0.5; c.jumpTo", u"0.5"},  {u"c.rate = -2; c.rate", u"-2"},
    };
    Run(u"var c = scene.context");
    for (const auto& [script, expected] : rows) {
        SCOPED_TRACE(CString(script).ToUtf8());
        EXPECT_EQ(Run(script), expected);
    }
    EXPECT_EQ(Clock().GetMaxTime(), 4000);
    EXPECT_EQ(Clock().GetMinTime(), 500);
    Run(u"c.maxTime = 0.0015");
    EXPECT_EQ(Clock().GetMaxTime(), 1);
    Run(u"c.minTime = -0.0015");
    EXPECT_EQ(Clock().GetMinTime(), -1);
}

// Slides by name, in turn and back; an unknown name leaves the slide. A
// layer without a clock of its own steers its time parent's.
TEST_F(TimeContextScriptObjectTest, SlidesMoveOnTheClockOfTheAssetOrItsTimeParent)
{
    Clock().Start();
    EXPECT_EQ(Run(u"var c = scene.context; c.currentSlide"), u"intro");
    EXPECT_EQ(Run(u"c.activateSlide('Main'); c.currentSlide"), u"intro");
    EXPECT_EQ(Run(u"c.nextSlide(); c.currentSlide"), u"main");
    EXPECT_EQ(Run(u"c.nextSlide(); c.currentSlide"), u"main");
    EXPECT_EQ(Run(u"c.previousSlide(); c.currentSlide"), u"intro");
    EXPECT_EQ(Run(u"c.precedingSlide(); c.currentSlide"), u"main");
    EXPECT_EQ(Run(u"var l = scene.layers[0].context; l.activateSlide('intro'); [l === c, l.currentSlide].join()"),
              u"false,intro");
    EXPECT_EQ(Clock().GetActiveIndex(), 0);
    // Argument counts are checked and the call does nothing.
    EXPECT_TRUE(Fails(u"c.activateSlide()"));
    EXPECT_TRUE(Fails(u"c.nextSlide(1)"));
    EXPECT_EQ(Run(u"c.currentSlide"), u"intro");
}

// Pausing holds the clock through frames; playing resumes it, and a seek
// moves it.
TEST_F(TimeContextScriptObjectTest, PauseHoldsTheClockAndPlayResumesIt)
{
    Clock().Start();
    Run(u"var c = scene.context; c.maxTime = 10; c.play()");
    TimeContext* slide = Clock().GetActiveClock();
    ASSERT_NE(slide, nullptr);
    slide->Update(0, false);
    slide->Update(500, false);
    EXPECT_EQ(Run(u"[c.paused, Math.round(c.contextTime * 1000)].join()"), u"false,500");
    Run(u"c.pause()");
    slide->Update(1000, false);
    EXPECT_EQ(Run(u"[c.paused, Math.round(c.contextTime * 1000)].join()"), u"true,500");
    Run(u"c.play()");
    slide->Update(1250, false);
    EXPECT_EQ(Run(u"[c.paused, Math.round(c.contextTime * 1000)].join()"), u"false,750");
    Run(u"c.contextTime = 3");
    slide->Update(1300, false);
    EXPECT_EQ(Run(u"Math.round(c.contextTime * 1000)"), u"3050");
}

// An object whose component is gone keeps answering defaults.
TEST_F(TimeContextScriptObjectTest, AnUnboundObjectAnswersDefaults)
{
    Clock().Start();
    Run(u"var c = scene.context");
    auto* object = static_cast<CAssetScriptObject*>(m_Scene->GetScriptObject(0));
    ASSERT_NE(object, nullptr);
    object->Bind(nullptr);
    EXPECT_EQ(Run(u"c.maxTime = 2; c.play(); [c.maxTime, c.paused, c.currentSlide].join()"), u"0,true,");
}

// The component object keeps its context object through collections: what
// a script hung on it is still there.
TEST_F(TimeContextScriptObjectTest, TheContextObjectLivesWithItsComponentObject)
{
    Run(u"scene.context.note = 'kept'");
    m_Dom.GetEngine()->GetGlobalContext()->DoGarbageCollection(false);
    EXPECT_EQ(Run(u"scene.context.note"), u"kept");
}
