/*
 * Plays a presentation that holds only the root scene through RunTrace and checks the resulting
 * text trace. Specific figures are tested first, so a timing fault shows by itself before the
 * whole text is compared with the stored trace.
 */
#include <gtest/gtest.h>

#include <string>

#include "presentations/TraceDriver.h"
#include "presentations/TraceFixtures.h"

namespace {

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> found;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        // Searching backwards from position 0 can match only at the line's start, so a prefix
        // further along doesn't count.
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
        // A last line without a newline gives npos; adding 1 would wrap to 0 and loop forever.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return found;
}

}  // namespace

// The root scene alone, opened asynchronously and stepped 26 frames of 40 ms.
TEST(EndToEnd, TheRootScenePresentationLoadsActivatesAndRunsOnTheFixedStep)
{
    tracetest::CTraceOptions options;
    options.scripting = false;
    // One frame adds no time, so 25 * 40 ms gives the 1000 expected below.
    options.frames = 26;
    const tracetest::CTraceResult result = tracetest::RunTrace(tracetest::RootScenePresentation(320, 240), options);
    ASSERT_TRUE(result.completed) << result.text;
    // The first frame only shows the presentation: its time starts after it.
    EXPECT_EQ(result.presentationTime, 1000);
    const std::vector<std::string> updates = LinesStartingWith(result.text, "event onUpdate");
    // Fatal, because the indexing below needs these entries.
    ASSERT_EQ(updates.size(), 26u);
    EXPECT_EQ(updates[0], "event onUpdate deltaTime=0.04");
    EXPECT_EQ(updates[1], "event onUpdate deltaTime=0");
    EXPECT_EQ(updates[2], "event onUpdate deltaTime=0.04");

    const std::string expected = tracetest::ReadExpectedTrace("RootScene.trace");
    ASSERT_FALSE(expected.empty()) << "no expected trace beside the test; this run gave:\n" << result.text;
    EXPECT_EQ(result.text, expected);
}
