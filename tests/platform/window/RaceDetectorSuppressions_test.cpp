// The race detector's suppressions leave out what Qt and the desktop
// libraries do themselves, never our own code: a race between two of our
// functions, one of them run by Qt's event loop, is still reported under
// each suppression file the tests and the desktop runs use. A suppression
// by race for a Qt library, which matches a Qt frame anywhere on either side
// of a report, would hide it (the last run shows that it does).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "foundation/ScratchDirectory.h"
#include "shell/ShellCommand.h"

namespace {

#if defined(__SANITIZE_THREAD__)
constexpr bool kRaceDetector = true;
#else
constexpr bool kRaceDetector = false;
#endif

// The planted program's exit status and what it wrote, under a suppression file.
int RunPlantedRace(const std::string& suppressions, std::string& output)
{
    const std::string command = "TSAN_OPTIONS=suppressions='" + suppressions + "' '" PLANTED_RACE_PATH "' 2>&1";
    return RunShell(command, &output);
}

TEST(RaceDetectorSuppressions, ARaceInOurCodeThatQtsLoopRunsIsReported)
{
    if (!kRaceDetector)
        GTEST_SKIP() << "only the tsan build has the race detector";
    for (const std::string file : {ZM_TESTS_DIR "/tsan-suppressions.txt", SHELL_TEST_DIR "/qt_tsan.supp"}) {
        SCOPED_TRACE(file);
        std::string output;
        EXPECT_EQ(RunPlantedRace(file, output), 66) << output;
        EXPECT_NE(output.find("WARNING: ThreadSanitizer: data race"), std::string::npos) << output;
        EXPECT_NE(output.find("PlantedWriteFromTheTimer"), std::string::npos) << output;
        EXPECT_NE(output.find("PlantedWriteFromTheThread"), std::string::npos) << output;
    }

    CScratchDirectory scratch;
    std::ofstream(scratch.Of("by-race.supp")) << "race:libQt6Core.so.6\n";
    std::string output;
    EXPECT_EQ(RunPlantedRace(scratch.Of("by-race.supp"), output), 0) << output;
}

}  // namespace
