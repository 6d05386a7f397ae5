// The real program under Xvfb shows a presentation written by our own writer:
// a screenshot once its border shows is probed for the border and the scene.
// Every step is bounded in time so that a hang fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "foundation/ScratchDirectory.h"
#include "shell/DesktopRun.h"

namespace {

TEST(DesktopView, TheProgramShowsAWriterMadePresentationInItsWindow)
{
    if (!ToolsPresent("Xvfb import"))
        GTEST_SKIP() << "Xvfb and ImageMagick's import are needed (packages xvfb, imagemagick)";
    CScratchDirectory directory;
    // The red border tells it from the built-in presentation's blue.
    SaveTestScene(directory, "red.zm");
    // The window's title names the file once it has loaded. The 640 x 400
    // window (centred by the program) holds its menu bar, its status bar
    // and between them the view: a 640 x 240 scene between two border
    // bands of some 60 pixels. The window is closed as a
    // window manager would, and the program must end by itself.
    directory.Write("run.sh", std::string(DesktopRunFunctions()) +
                                  "\"$1\" red.zm -i -w 640 -h 400 2>program.log & program=$!\n"
                                  "say started\n"
                                  "title='red.zm - Zevro Player 3'\n"
                                  "wait_window \"$title\"\n"
                                  // The file replaces the built-in presentation once
                                  // loaded: screenshots until the top band is red.
                                  "red_band() {\n"
                                  "  set -- $(window_place \"$title\"); x=$1; y=$2\n"
                                  "  set -- $(pixel $((x + 320)) $((y + 45))); [ $(($1 - $2)) -gt 100 ]\n"
                                  "}\n"
                                  "wait_shot $patience 'the red band' red_band\n"
                                  "for at in \"$((x + 320)) $((y + 45))\" \"$((x + 20)) $((y + 200))\" "
                                  "\"$((x + 320)) $((y + 350))\"; do pixel $at; done\n"
                                  "close_window \"$title\" \"$2\" $program\n");
    // The settings store, the request sockets and the ".zm" association stay in the test's folder.
    const std::string command =
        DesktopRunCommand(directory.Path().string(), std::string(ZMPLAYER_PATH) + " " + X11_CLOSE_WINDOW_PATH);
    std::string output;
    ASSERT_EQ(RunShell(command, &output), 0) << output << DesktopRunLogs(directory);
    std::istringstream probes(output);
    int top[3] = {}, middle[3] = {}, bottom[3] = {};
    probes >> top[0] >> top[1] >> top[2] >> middle[0] >> middle[1] >> middle[2] >> bottom[0] >> bottom[1] >> bottom[2];
    ASSERT_FALSE(probes.fail()) << output;
    // Red bands above and below, the scene's background beside the box
    // between them (a few steps of tolerance).
    for (const int* band : {top, bottom}) {
        EXPECT_NEAR(band[0], 192, 3) << output;
        EXPECT_NEAR(band[1], 0, 3) << output;
        EXPECT_NEAR(band[2], 0, 3) << output;
    }
    EXPECT_NEAR(middle[0], kBuiltInBackground.R, 3) << output;
    EXPECT_NEAR(middle[1], kBuiltInBackground.G, 3) << output;
    EXPECT_NEAR(middle[2], kBuiltInBackground.B, 3) << output;
}

}  // namespace
