#include <gtest/gtest.h>

#include "playback/aspects/SlidesFixture.h"
#include "presentations/TraceDriver.h"

// A root whose clock holds two slides and a label, with a group in a layer on
// both slides carrying an action and nested conditions: the whole file goes
// through the reader, the activator and the instantiation, and then plays past
// the label.
TEST(EndToEnd, ASlidesPresentationLoadsAndPlaysPastItsLabel)
{
    tracetest::CTraceOptions options;
    options.scripting = false;
    options.frames = 16;
    const tracetest::CTraceResult result = tracetest::RunTrace(slidesfixture::SlidesPresentationBytes(true), options);
    ASSERT_TRUE(result.completed) << result.text;
    EXPECT_EQ(result.text.find("onLoadError"), std::string::npos) << result.text;
    EXPECT_EQ(result.presentationTime, 600);

    const std::string expected = tracetest::ReadExpectedTrace("Slides.trace");
    ASSERT_FALSE(expected.empty()) << "no expected trace beside the test; this run gave:\n" << result.text;
    EXPECT_EQ(result.text, expected);
}
