// The real program under Xvfb on a 1280 x 800 screen, without a window
// manager and then with one: F10 shows the compact view at the window's size,
// centred, and Esc puts the window back where it stood with its size, trip
// after trip; the placement saved at the end is where the window really
// stood, so the next start comes back there.
#include <gtest/gtest.h>

#include <string>

#include "foundation/ScratchDirectory.h"
#include "shell/DesktopRun.h"

namespace {

TEST(DesktopCompactView, TripsIntoTheCompactViewAndBackLeaveTheWindowsSizeAndPlace)
{
    if (!ToolsPresent("Xvfb openbox xdotool"))
        GTEST_SKIP() << "Xvfb, openbox and xdotool are needed (packages xvfb, openbox, xdotool)";
    CScratchDirectory directory;
    SaveTestScene(directory, "show.zm");
    // The first start has the default placement, the screen less 100 pixels
    // at each edge, which is also where the compact view of that size stands
    // (centred); the window is moved away first, so that each view has a
    // place of its own. A view key is pressed again while the place has not
    // come: switching to the view shown does nothing. Without a window
    // manager keys go where the pointer is, the middle of the screen, inside
    // the window in both views.
    directory.Write(
        "run.sh",
        std::string(DesktopRunFunctions()) +
            "player=$1; closer=$2; keytool=$3\n"
            "title='show.zm - Zevro Player 3'; centred='100 100 1080 600'\n"
            "switch() { key=$1; again 90 \"$title at $2\" 10 '\"$keytool\" press $key' placed \"$title\" \"$2\"; }\n"
            "start() {\n"
            "  before=$(line_count zm.log)\n"
            "  ZM_LOG=\"$PWD/zm.log\" \"$player\" \"$PWD/show.zm\" -i 2>>program.log & program=$!\n"
            "  wait_window \"$title\" 150\n"
            "  wait_line zm.log PLAYSTATE_PLAY 120 \"$before\"\n"
            "}\n"
            "trips() {\n"
            "  normal=$(window_place \"$title\")\n"
            "  for round in 1 2 3; do\n"
            "    switch F10 \"$centred\"; echo \"$1 compact $round\"\n"
            "    switch Escape \"$normal\"; echo \"$1 back $round at $(window_place \"$title\")\"\n"
            "  done\n"
            "}\n"
            "start\n"
            "wait_place \"$title\" \"$centred\" 60\n"
            "xdotool windowmove \"$(window_id \"$title\")\" 40 60\n"
            "wait_place \"$title\" '40 60 1080 600' 60\n"
            "trips alone\n"
            "close_window \"$title\" \"$closer\" $program\n"
            "start_window_manager 60\n"
            "start\n"
            "wait_place \"$title\" '40 60 1080 600' 60; echo 'managed start at 40 60 1080 600'\n"
            "activate \"$title\" 60\n"
            "trips managed\n"
            "close_window \"$title\" \"$closer\" $program\n"
            "start\n"
            "wait_place \"$title\" \"$normal\" 60; echo \"next start at $normal\"\n"
            "close_window \"$title\" \"$closer\" $program\n"
            "kill $manager\n");
    const std::string command =
        DesktopRunCommand(directory.Path().string(),
                          std::string(ZMPLAYER_PATH) + " " + X11_CLOSE_WINDOW_PATH + " " + X11_KEY_PATH, "1280x800x24");
    std::string output;
    ASSERT_EQ(RunShell(command, &output), 0) << output << DesktopRunLogs(directory);
    std::string expected;
    for (const char* phase : {"alone", "managed"}) {
        for (const char* round : {"1", "2", "3"})
            expected +=
                std::string(phase) + " compact " + round + "\n" + phase + " back " + round + " at 40 60 1080 600\n";
        if (std::string(phase) == "alone")
            expected += "managed start at 40 60 1080 600\n";
    }
    expected += "next start at 40 60 1080 600\n";
    EXPECT_EQ(output, expected) << DesktopRunLogs(directory);
}

}  // namespace
