// The real program under Xvfb with a window manager, on a 1280 x 800 screen:
// F11 puts the window where a start in full view puts it, over the whole
// screen, and Esc puts it back where it stood, round after round. The
// desktop's frame around the normal window is what once threw both off.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/ScratchDirectory.h"
#include "shell/DesktopRun.h"

namespace {

// How many rows from the top and from the bottom of a column of the screen
// are red, from ImageMagick's text listing of that column.
std::pair<int, int> RedRowsAtTheEdges(const std::string& listing)
{
    std::vector<bool> red;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        int r = 0;
        int g = 0;
        int b = 0;
        const size_t open = line.find('(');
        if (open == std::string::npos || std::sscanf(line.c_str() + open, "(%d,%d,%d", &r, &g, &b) != 3)
            continue;
        red.push_back(r > 150 && g < 60 && b < 60);
    }
    int top = 0;
    while (top < static_cast<int>(red.size()) && red[static_cast<size_t>(top)])
        ++top;
    int bottom = 0;
    while (bottom < static_cast<int>(red.size()) && red[red.size() - 1 - static_cast<size_t>(bottom)])
        ++bottom;
    return {top, bottom};
}

TEST(DesktopFullScreen, F11CoversTheScreenAsAFullStartDoesAndEscPutsTheWindowBackWhereItStood)
{
    if (!ToolsPresent("Xvfb openbox xdotool import"))
        GTEST_SKIP() << "Xvfb, openbox, xdotool and ImageMagick are needed (packages xvfb, openbox, xdotool, "
                        "imagemagick)";
    CScratchDirectory directory;
    // The scene's red border: bands above and below it,
    // as high as each other when the window covers the screen evenly.
    SaveTestScene(directory, "show.zm");
    // The window's place is the one xwininfo gives: inside the window
    // manager's frame. The first start has the default placement, the work
    // area (the whole screen here) less 100 pixels at each edge. The view
    // keys are pressed again while the place has not come: switching to the
    // view already shown does nothing, so a key pressed before the
    // presentation opened costs nothing.
    directory.Write(
        "run.sh",
        std::string(DesktopRunFunctions()) +
            "player=$1; closer=$2; keytool=$3\n"
            "title='show.zm - Zevro Player 3'; full='-1 -2 1284 805'\n"
            "switch() { key=$1; again 90 \"$title at $2\" 10 '\"$keytool\" press $key' placed \"$title\" \"$2\"; }\n"
            "start_window_manager 60\n"
            "ZM_LOG=\"$PWD/zm.log\" \"$player\" \"$PWD/show.zm\" -i 2>program.log & program=$!\n"
            "wait_window \"$title\" 150\n"
            "wait_line zm.log PLAYSTATE_PLAY 120\n"
            "activate \"$title\" 60\n"
            "wait_place \"$title\" '100 100 1080 600' 60\n"
            "normal=$(window_place \"$title\")\n"
            "for round in 1 2 3; do\n"
            "  switch F11 \"$full\"; echo \"full $round\"\n"
            "  if [ $round = 1 ]; then\n"
            // Until the picture has been drawn at the new size: red
            // at the screen's top and bottom.
            "    red_edges() {\n"
            "      [ $(convert shot.png -format '%[fx:p{640,2}.r>0.6&&p{640,2}.g<0.3&&p{640,797}.r>0.6&&"
            "p{640,797}.g<0.3]' info:) = 1 ]\n"
            "    }\n"
            "    wait_shot 60 'the picture at full size' red_edges; cp shot.png full.png\n"
            "    convert full.png -crop 1x800+640+0 -depth 8 txt:- >column.txt\n"
            "  fi\n"
            "  switch Escape \"$normal\"; echo \"back $round\"\n"
            "done\n"
            "close_window \"$title\" \"$closer\" $program\n"
            // A start in full view: the place F11 gave.
            "ZM_LOG=\"$PWD/zm.log\" \"$player\" \"$PWD/show.zm\" -i -v full 2>>program.log & "
            "program=$!\n"
            "wait_window \"$title\" 150\n"
            "wait_place \"$title\" \"$full\" 60; echo 'started full'\n"
            "close_window \"$title\" \"$closer\" $program\n"
            "kill $manager\n");
    const std::string command =
        DesktopRunCommand(directory.Path().string(),
                          std::string(ZMPLAYER_PATH) + " " + X11_CLOSE_WINDOW_PATH + " " + X11_KEY_PATH, "1280x800x24");
    std::string output;
    ASSERT_EQ(RunShell(command, &output), 0) << output << DesktopRunLogs(directory);
    KeepForALook(directory, "full.png", "desktop_full_screen.png");
    EXPECT_EQ(output, "full 1\nback 1\nfull 2\nback 2\nfull 3\nback 3\nstarted full\n")
        << output << DesktopRunLogs(directory);
    // The picture reaches from the screen's top to its bottom: no black band
    // above it, nothing of it below the screen's edge.
    const auto [top, bottom] = RedRowsAtTheEdges(directory.Read("column.txt"));
    EXPECT_GT(top, 20) << output;
    EXPECT_NEAR(top, bottom, 4) << output;
}

}  // namespace
