// The real program under Xvfb with a window manager, playing a presentation
// that raises a box on every frame: an alert, a confirm, a prompt and a
// launch's question in turn. The first four are answered from the keyboard
// and their answers reach the script; then, with the next box on the screen,
// the window manager's close of the frame window ends the box and the
// program. The time from the close to the program's end is written down;
// the verdict is only that it ended within the run's deadline.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/ScratchDirectory.h"
#include "presentations/ScriptFixtures.h"
#include "shell/DesktopRun.h"

namespace {

TEST(DesktopScriptBoxes, AnsweredBoxesReachTheScriptAndTheCloseEndsABoxRaisedEveryFrame)
{
    if (!ToolsPresent("Xvfb openbox xdotool xprop"))
        GTEST_SKIP() << "Xvfb, openbox, xdotool and xprop are needed (packages xvfb, openbox, xdotool, x11-utils)";
    CScratchDirectory directory;
    const std::vector<uint8_t> show =
        tracetest::ScriptedPresentation({u"var kinds = ['alert', 'confirm', 'prompt', 'launch'];\n"
                                         u"var n = 0;\n"
                                         u"function onUpdate() {\n"
                                         u"  var kind = kinds[n % 4];\n"
                                         u"  output('box ' + n + ' ' + kind);\n"
                                         u"  var answer;\n"
                                         u"  if (kind == 'alert') answer = alert('box ' + n);\n"
                                         u"  else if (kind == 'confirm') answer = confirm('box ' + n);\n"
                                         u"  else if (kind == 'prompt') answer = prompt('box ' + n, 'typed ' + n);\n"
                                         u"  else answer = ZevroMediaPlayer.launch('zm-no-such-program ' + n);\n"
                                         u"  output('answered ' + n + ' ' + kind + ' ' + answer);\n"
                                         u"  ++n;\n"
                                         u"}\n"});
    std::ofstream(directory.Of("show.zm"), std::ios::binary)
        .write(reinterpret_cast<const char*>(show.data()), static_cast<std::streamsize>(show.size()));
    // Each box is made the active window and answered with Return: OK for
    // the alert, the confirm and the prompt (its default text), Cancel (the
    // question's default) for the launch.
    directory.Write("run.sh", std::string(DesktopRunFunctions()) + DesktopStateFunctions() +
                                  "player=$1; closer=$2; keytool=$3\n"
                                  "title='show.zm - Zevro Player 3'\n"
                                  "start_window_manager 60 || exit 7\n"
                                  "ZM_LOG=\"$PWD/zm.log\" \"$player\" \"$PWD/show.zm\" -i 2>program.log & "
                                  "program=$!\n"
                                  "wait_window \"$title\" 150 || { kill -9 $program; exit 5; }\n"
                                  "n=0\n"
                                  "for box in 'Zevro Script Alert' 'Zevro Script Confirm' Prompt "
                                  "'Zevro Player 3 - Security Warning'; do\n"
                                  "  wait_window \"$box\" 120 || { kill -9 $program; exit 8; }\n"
                                  "  answered=0\n"
                                  "  for _ in 1 2 3 4 5 6; do\n"
                                  "    activate \"$box\" 30 && \"$keytool\" press Return\n"
                                  "    wait_lines zm.log \"answered $n \" 1 5 && { answered=1; break; }\n"
                                  "  done\n"
                                  "  [ $answered = 1 ] || { kill -9 $program; exit 9; }\n"
                                  "  n=$((n + 1))\n"
                                  "done\n"
                                  "wait_window 'Zevro Script Alert' 120 || { kill -9 $program; exit 10; }\n"
                                  "began=$(date +%s%N)\n"
                                  "close_window \"$title\" \"$closer\" $program || exit 6\n"
                                  "echo $((($(date +%s%N) - began) / 1000000)) >close_ms\n"
                                  "kill $manager\n");
    const std::string command = DesktopRunCommand(
        directory.Path().string(), std::string(ZMPLAYER_PATH) + " " + X11_CLOSE_WINDOW_PATH + " " + X11_KEY_PATH);
    std::string output;
    ASSERT_EQ(RunShell(command, &output), 0) << output << DesktopRunLogs(directory) << directory.Read("zm.log");
    const std::string log = directory.Read("zm.log");
    for (const char* answered :
         {"answered 0 alert true", "answered 1 confirm true", "answered 2 prompt typed 2", "answered 3 launch "})
        EXPECT_NE(log.find(answered), std::string::npos) << answered << "\n" << log;
    // The launch was refused: nothing was started.
    EXPECT_EQ(log.find("did not start"), std::string::npos) << log;
    std::string closeMs = directory.Read("close_ms");
    closeMs = closeMs.substr(0, closeMs.find('\n'));
    std::fprintf(stderr, "close request to the program's end, a box raised every frame: %s ms\n", closeMs.c_str());
    RecordProperty("close_to_exit_ms", closeMs);
}

}  // namespace
