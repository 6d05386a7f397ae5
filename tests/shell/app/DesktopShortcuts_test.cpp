// The real program under Xvfb with a window manager: after a menu was opened
// from the keyboard and closed with Esc, the menu bar holds the keys, and
// the frame's accelerators must still work there. Each round opens the next
// menu, closes it, and presses Ctrl+P, which pauses and then plays again; the
// control thread's log line of the change is waited for each time. On a busy
// machine an Esc pressed as the menu maps can come before the menu takes the
// keys and be lost, so Esc is pressed again while the menu stays.
#include <gtest/gtest.h>

#include <string>

#include "foundation/ScratchDirectory.h"
#include "shell/DesktopRun.h"

namespace {

TEST(DesktopShortcuts, CtrlPPausesAndPlaysAfterEachMenuWasOpenedAndClosedFromTheKeyboard)
{
    if (!ToolsPresent("Xvfb openbox xdotool xprop"))
        GTEST_SKIP() << "Xvfb, openbox, xdotool and xprop are needed (packages xvfb, openbox, xdotool, x11-utils)";
    CScratchDirectory directory;
    SaveTestScene(directory, "show.zm");
    // "-coop 0": no pause of the program's own when the input goes elsewhere,
    // so every change of the play state in the log is a Ctrl+P's.
    directory.Write(
        "run.sh", std::string(DesktopRunFunctions()) + DesktopStateFunctions() +
                      "player=$1; closer=$2; keytool=$3\n"
                      "title='show.zm - Zevro Player 3'\n"
                      "start_window_manager 60 || exit 7\n"
                      "ZM_LOG=\"$PWD/zm.log\" \"$player\" \"$PWD/show.zm\" -i -coop 0 2>program.log & "
                      "program=$!\n"
                      "wait_window \"$title\" 150 || { kill -9 $program; exit 5; }\n"
                      "wait_lines zm.log PLAYSTATE_PLAY 1 120 || echo 'not playing'\n"
                      "activate \"$title\" 60 || echo 'not active'\n"
                      "pauses=$(grep -c PLAYSTATE_PAUSE zm.log); plays=$(grep -c PLAYSTATE_PLAY zm.log)\n"
                      "round=0\n"
                      "for menu in f v c h f v c h f v c h f v c h f v c h; do\n"
                      "  round=$((round + 1))\n"
                      "  before=\" $(popups $program) \"\n"
                      "  \"$keytool\" press Alt_L $menu\n"
                      "  wait_menu shown $program 30 \"$before\" || { echo \"round $round: no menu $menu\"; continue; "
                      "}\n"
                      "  gone=1\n"
                      "  for _ in 1 2 3 4 5 6; do\n"
                      "    \"$keytool\" press Escape; wait_menu gone $program 5 && { gone=0; break; }\n"
                      "  done\n"
                      "  [ $gone = 0 ] || { echo \"round $round: menu $menu stays\"; continue; }\n"
                      "  \"$keytool\" press Control_L p\n"
                      "  if [ $((round % 2)) = 1 ]; then\n"
                      "    pauses=$((pauses + 1)); wait_lines zm.log PLAYSTATE_PAUSE $pauses 30 && echo paused || "
                      "echo \"round $round: not paused after menu $menu\"\n"
                      "  else\n"
                      "    plays=$((plays + 1)); wait_lines zm.log PLAYSTATE_PLAY $plays 30 && echo playing || "
                      "echo \"round $round: not playing after menu $menu\"\n"
                      "  fi\n"
                      "done\n"
                      "close_window \"$title\" \"$closer\" $program || exit 6\n"
                      "kill $manager\n");
    const std::string command = DesktopRunCommand(
        directory.Path().string(), std::string(ZMPLAYER_PATH) + " " + X11_CLOSE_WINDOW_PATH + " " + X11_KEY_PATH);
    std::string output;
    ASSERT_EQ(RunShell(command, &output), 0) << output << DesktopRunLogs(directory);
    std::string expected;
    for (int round = 1; round <= 20; ++round)
        expected += round % 2 == 1 ? "paused\n" : "playing\n";
    EXPECT_EQ(output, expected) << DesktopRunLogs(directory);
}

}  // namespace
