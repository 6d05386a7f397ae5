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
        "run.sh", std::string(DesktopRunFunctions()) +
                      "player=$1; closer=$2; keytool=$3\n"
                      "title='show.zm - Zevro Player 3'\n"
                      "start_window_manager 60\n"
                      "ZM_LOG=\"$PWD/zm.log\" \"$player\" \"$PWD/show.zm\" -i -coop 0 2>program.log & "
                      "program=$!\n"
                      "wait_window \"$title\" 150\n"
                      "wait_line zm.log PLAYSTATE_PLAY 120\n"
                      "activate \"$title\" 60\n"
                      "pauses=$(grep -c PLAYSTATE_PAUSE zm.log); plays=$(grep -c PLAYSTATE_PLAY zm.log)\n"
                      "round=0\n"
                      "for key in f v c h f v c h f v c h f v c h f v c h; do\n"
                      "  round=$((round + 1))\n"
                      "  before=\" $(popups $program) \"\n"
                      "  \"$keytool\" press Alt_L $key\n"
                      "  wait_for 30 \"round $round: menu $key\" new_popup $program \"$before\"\n"
                      // Escape again while the menu stays: pressed as the
                      // menu maps, it can come before the menu takes the keys.
                      "  again 30 \"round $round: menu $key gone\" 5 '\"$keytool\" press Escape' popup_gone $program\n"
                      "  \"$keytool\" press Control_L p\n"
                      "  if [ $((round % 2)) = 1 ]; then\n"
                      "    pauses=$((pauses + 1)); wait_lines zm.log PLAYSTATE_PAUSE $pauses 30; echo paused\n"
                      "  else\n"
                      "    plays=$((plays + 1)); wait_lines zm.log PLAYSTATE_PLAY $plays 30; echo playing\n"
                      "  fi\n"
                      "done\n"
                      "close_window \"$title\" \"$closer\" $program\n"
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
