// The real program under Xvfb switched to full screen and back from the
// keyboard, as a user would: the presentation shows after every switch, and
// closing the window afterwards ends the program cleanly.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "foundation/ScratchDirectory.h"
#include "shell/DesktopRun.h"

namespace {

TEST(DesktopViewModes, FullScreenAndBackKeepThePictureAndTheProgramStillClosesCleanly)
{
    if (!ToolsPresent("Xvfb import"))
        GTEST_SKIP() << "Xvfb and ImageMagick's import are needed (packages xvfb, imagemagick)";
    CScratchDirectory directory;
    // The scene's red border: bands above and below it.
    SaveTestScene(directory, "show.zm");
    // Keys go where the pointer is (no window manager): to the view, in the
    // middle of the screen. After each switch the screen is probed until the
    // window has its new width, the top band is red and the scene's
    // background shows beside the box: a window still being laid out shows
    // black there for a moment. The band's red and the background's blue
    // are printed for each step.
    directory.Write("run.sh", std::string(DesktopRunFunctions()) + "blue=" + std::to_string(kBuiltInBackground.B) +
                                  "\n"
                                  "keytool=$3; key() { \"$keytool\" press \"$1\"; }\n"
                                  "\"$1\" \"$PWD/show.zm\" -i -w 640 -h 400 2>program.log & program=$!\n"
                                  "say started\n"
                                  "title='show.zm - Zevro Player 3'\n"
                                  "wait_window \"$title\"\n"
                                  "picture() {\n"
                                  "  set -- $(window_place \"$title\"); x=$1 y=$2 w=$3 h=$4\n"
                                  "  [ \"$w\" = \"$width\" ] || return 1\n"
                                  "  set -- $(pixel $((x + w / 2)) $((y + h / 8))); top=$1\n"
                                  "  set -- $(pixel $((x + 20)) $((y + h / 2))); side=$3\n"
                                  "  [ \"$top\" -gt 150 ] && [ $((side - blue)) -le 3 ] && [ $((blue - side)) -le 3 ]\n"
                                  "}\n"
                                  "probe() {\n"
                                  "  step=$1; width=$2; top=0; side=0\n"
                                  "  wait_shot $patience \"$step at width $width\" picture\n"
                                  "  cp shot.png \"$step.png\"\n"
                                  "  echo \"$step $top $side\"\n"
                                  "}\n"
                                  "probe normal 640\n"
                                  "key F11; probe full 1028\n"
                                  "key Escape; probe back 640\n"
                                  "key F11; probe again 1028\n"
                                  "close_window \"$title\" \"$2\" $program\n");
    const std::string command = DesktopRunCommand(
        directory.Path().string(), std::string(ZMPLAYER_PATH) + " " + X11_CLOSE_WINDOW_PATH + " " + X11_KEY_PATH);
    std::string output;
    ASSERT_EQ(RunShell(command, &output), 0) << output << DesktopRunLogs(directory);
    for (const char* step : {"normal", "full", "back", "again"})
        KeepForALook(directory, std::string(step) + ".png", "desktop_view_mode_" + std::string(step) + ".png");
    std::istringstream lines(output);
    int steps = 0;
    for (std::string name; lines >> name;) {
        int top = 0;
        int side = 0;
        lines >> top >> side;
        ++steps;
        // The red band, and the scene's blue-grey background beside the box.
        EXPECT_GT(top, 150) << name << "\n" << output << DesktopRunLogs(directory);
        EXPECT_NEAR(side, kBuiltInBackground.B, 3) << name;
    }
    EXPECT_EQ(steps, 4) << output;
}

}  // namespace
