// The real program: "-help" without a display; under Xvfb one frame opened
// and closed, and the built-in presentation shown when no file is given. Each
// run is bounded in time so that a hang fails the test, and keeps its settings
// and sockets in its own folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "foundation/ScratchDirectory.h"
#include "shell/DesktopRun.h"
#include "shell/association/ProgramLocation.h"

namespace {

TEST(Desktop, HelpPrintsTheUsageAndNeedsNoDisplay)
{
    // Its own settings folder: a crash report left by another run would be offered first.
    CScratchDirectory directory;
    std::string output;
    const int status =
        RunShell("env -u DISPLAY -u WAYLAND_DISPLAY " + SanitizerOptions() + PrivateFolders(directory.Path().string()) +
                     "timeout -k 5 60 " + ZMPLAYER_PATH + " -help",
                 &output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.rfind("Usage: zmplayer [-w width][-h height]", 0), 0u) << output;
    EXPECT_NE(output.find("-i or -ignore\t\tIgnore the configuration file.\n"), std::string::npos);
}

TEST(Desktop, TheRealProgramOpensAndClosesAFrameUnderXvfbAndReopensItWhereItWas)
{
    if (!ToolsPresent("Xvfb xwininfo"))
        GTEST_SKIP() << "Xvfb and xwininfo are needed (packages xvfb, x11-utils)";
    CScratchDirectory directory;
    // The program starts, its window is closed as a window manager would, and
    // the program must then end by itself, with code 0. The window is placed
    // before it is shown, and shown before its first frame: the place is read
    // once that frame is in the log.
    // The second start, without a size, comes back at the first one's place.
    directory.Write("run.sh", std::string(DesktopRunFunctions()) +
                                  "log=state/zmplayer/zmplayer.log\n"
                                  "for args in '-i -w 640 -h 400' '-i'; do\n"
                                  "  from=$(line_count $log)\n"
                                  "  \"$1\" $args 2>>program.log & program=$!\n"
                                  "  say started $args\n"
                                  "  wait_window 'Zevro Player 3'\n"
                                  "  wait_line $log 'FIRST FRAME' $patience $from\n"
                                  "  window_place 'Zevro Player 3' >> places.txt\n"
                                  "  close_window 'Zevro Player 3' \"$2\" $program\n"
                                  "done\n");
    const std::string command =
        DesktopRunCommand(directory.Path().string(), std::string(ZMPLAYER_PATH) + " " + X11_CLOSE_WINDOW_PATH);
    std::string output;
    EXPECT_EQ(RunShell(command, &output), 0) << output << DesktopRunLogs(directory);
    std::istringstream places(directory.Read("places.txt"));
    int first[4] = {}, second[4] = {};
    places >> first[0] >> first[1] >> first[2] >> first[3] >> second[0] >> second[1] >> second[2] >> second[3];
    ASSERT_FALSE(places.fail()) << directory.Read("places.txt");
    // Centred at the asked size the first time.
    EXPECT_EQ(first[2], 640);
    EXPECT_EQ(first[3], 400);
    EXPECT_NEAR(first[0], (1024 - 640) / 2, 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(second[i], first[i]) << i;
    // ".zm" now opens with this program, named by its real path, with its
    // icon; unless the build lies where no program may be registered from
    // (a temporary folder), which the program then says.
    const std::string desktop = directory.Read("data/applications/zevro-zmplayer.desktop");
    const std::string real = std::filesystem::canonical(ZMPLAYER_PATH).string();
    const std::string refusal = WhyNotRegisterProgram(real, GetTemporaryFolders());
    if (!refusal.empty()) {
        EXPECT_EQ(desktop, "");
        EXPECT_NE(directory.Read("program.log").find(refusal), std::string::npos) << DesktopRunLogs(directory);
        return;
    }
    EXPECT_NE(desktop.find("\nExec=\"" + real + "\" %f\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("\nIcon=zevro-zmplayer\n"), std::string::npos) << desktop;
    EXPECT_NE(directory.Read("data/icons/hicolor/scalable/apps/zevro-zmplayer.svg").find("<svg"), std::string::npos);
    EXPECT_NE(directory.Read("config/mimeapps.list").find("application/x-zevro-media-file=zevro-zmplayer.desktop;"),
              std::string::npos);
}

TEST(Desktop, WithNoArgumentTheProgramPlaysItsBuiltInPresentation)
{
    if (!ToolsPresent("Xvfb import"))
        GTEST_SKIP() << "Xvfb and ImageMagick's import are needed (packages xvfb, imagemagick)";
    CScratchDirectory directory;
    // Until the presentation shows, the view's part of the screen (the
    // window less its menu and status bars) is cut out and its distinct
    // colours counted: a blank view has one, the built-in presentation its
    // border, background, lit box and title.
    directory.Write("run.sh", std::string(DesktopRunFunctions()) +
                                  "\"$1\" 2>program.log & program=$!\n"
                                  "say started\n"
                                  "wait_window 'Zevro Player 3'\n"
                                  "colourful() {\n"
                                  "  set -- $(window_place 'Zevro Player 3')\n"
                                  "  convert shot.png -crop \"$3x$(($4 - 60))+$1+$(($2 + 30))\" +repage window.png\n"
                                  "  colours=$(convert window.png -format '%k' info:)\n"
                                  "  [ \"$colours\" -gt 3 ]\n"
                                  "}\n"
                                  "wait_shot $patience 'a presentation in the window' colourful\n"
                                  "echo \"$colours\"\n"
                                  "close_window 'Zevro Player 3' \"$2\" $program\n");
    const std::string command =
        DesktopRunCommand(directory.Path().string(), std::string(ZMPLAYER_PATH) + " " + X11_CLOSE_WINDOW_PATH);
    std::string output;
    ASSERT_EQ(RunShell(command, &output), 0) << output << DesktopRunLogs(directory);
    // Kept for a look (ZM_TEST_KEEP).
    KeepForALook(directory, "window.png", "desktop_builtin_window.png");
    EXPECT_GT(std::atoi(output.c_str()), 3) << output;
}

// A crash left by an earlier run waits until a start can show it: a start
// without a display (the usage text, or one that wanted a window) neither
// offers it nor counts as a crash itself.
TEST(Desktop, AStartWithoutADisplayIsNoCrashAndLeavesEarlierReportsForOneWithADisplay)
{
    if (!ToolsPresent("Xvfb xwininfo"))
        GTEST_SKIP() << "Xvfb and xwininfo are needed (packages xvfb, x11-utils)";
    CScratchDirectory directory;
    const std::string folder = directory.Path().string();
    const std::string crashes = folder + "/config/crashes";
    auto dumps = [&] {
        std::string names;
        for (const auto& entry : std::filesystem::directory_iterator(crashes))
            names += entry.path().filename().string() + " ";
        return names;
    };
    // The suite's own sanitizer settings stay; the child's crash is left to its handler.
    RunShell("ASAN_OPTIONS=\"$ASAN_OPTIONS:handle_segv=0\" TSAN_OPTIONS=\"$TSAN_OPTIONS:handle_segv=0\" " +
             std::string(CRASH_CHILD_PATH) + " '" + crashes + "' null-write 2>/dev/null");
    const std::string pending = dumps();
    ASSERT_EQ(pending.rfind("crash-", 0), 0u) << pending;

    const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY " + SanitizerOptions() + PrivateFolders(folder) +
                                  "timeout -k 5 60 " + ZMPLAYER_PATH;
    std::string output;
    EXPECT_EQ(RunShell(noDisplay + " -help", &output), 0) << output;
    EXPECT_EQ(output.rfind("Usage: zmplayer", 0), 0u) << output;
    output.clear();
    EXPECT_EQ(RunShell(noDisplay + " -i 2>&1", &output), 1);
    EXPECT_NE(output.find("no window can be shown: DISPLAY is not set"), std::string::npos) << output;
    EXPECT_EQ(dumps(), pending);

    // With a display the report is offered first; closing its dialog
    // (Don't Send) answers for it, and the frame follows.
    directory.Write("run.sh", std::string(DesktopRunFunctions()) +
                                  "\"$1\" -i 2>program.log & program=$!\n"
                                  "say started\n"
                                  "wait_window 'Zevro Reporting Service'\n"
                                  "wait_shot $patience 'the report painted' window_painted 'Zevro Reporting Service'\n"
                                  "cp shot.png report.png\n"
                                  "\"$2\" 'Zevro Reporting Service' $((patience * 1000)) || fail 'the report stays'\n"
                                  "wait_window 'Zevro Player 3'\n"
                                  "close_window 'Zevro Player 3' \"$2\" $program\n");
    const std::string command = DesktopRunCommand(folder, std::string(ZMPLAYER_PATH) + " " + X11_CLOSE_WINDOW_PATH);
    output.clear();
    EXPECT_EQ(RunShell(command, &output), 0) << output << DesktopRunLogs(directory);
    KeepForALook(directory, "report.png", "desktop_pending_report.png");
    EXPECT_EQ(dumps(), "");
}

// A termination signal closes the frame the normal way: the program ends by
// itself with code 0, its placement saved and its socket gone, with no
// sanitizer report. A socket left by a killed run is removed at the next start.
TEST(Desktop, TerminationSignalsCloseTheFrameTheNormalWay)
{
    if (!ToolsPresent("Xvfb xwininfo"))
        GTEST_SKIP() << "Xvfb and xwininfo are needed (packages xvfb, x11-utils)";
    CScratchDirectory directory;
    directory.Write("run.sh", std::string(DesktopRunFunctions()) +
                                  "mkdir -m 700 zmplayer && python3 -c 'import socket; "
                                  "socket.socket(socket.AF_UNIX).bind(\"zmplayer/frame-999999999-1.sock\")'\n"
                                  "own_socket() { [ \"$(ls zmplayer)\" = \"$(ls zmplayer | grep \"^frame-$1-\")\" ] && "
                                  "ls zmplayer | grep -q \"^frame-$1-\"; }\n"
                                  "for signal in TERM INT HUP; do\n"
                                  "  env --default-signal=INT \"$1\" -i -w 500 -h 300 2>>program.log & program=$!\n"
                                  "  say started $signal\n"
                                  "  wait_window 'Zevro Player 3'\n"
                                  // The frame's socket is made and the stale one gone
                                  // before the window shows; waited for all the same.
                                  "  wait_for $patience 'the frame socket alone' own_socket $program\n"
                                  "  ls zmplayer >> sockets.txt; echo --- >> sockets.txt\n"
                                  "  kill -$signal $program\n"
                                  "  wait_for $patience 'the end of the program' ended $program\n"
                                  "  wait $program; echo \"$signal $?\" >> codes.txt\n"
                                  "  ls zmplayer >> sockets.txt; echo === >> sockets.txt\n"
                                  "done\n");
    const std::string command = DesktopRunCommand(directory.Path().string(), ZMPLAYER_PATH);
    std::string output;
    ASSERT_EQ(RunShell(command, &output), 0) << output << DesktopRunLogs(directory);
    EXPECT_EQ(directory.Read("codes.txt"), "TERM 0\nINT 0\nHUP 0\n") << DesktopRunLogs(directory);
    // While running only the frame's own socket; none once it has ended.
    const std::string sockets = directory.Read("sockets.txt");
    EXPECT_EQ(sockets.find("999999999"), std::string::npos) << sockets;
    std::istringstream lines(sockets);
    int running = 0;
    int ended = 0;
    std::string line;
    for (std::string phase = "running"; std::getline(lines, line);) {
        if (line == "---" || line == "===")
            phase = line == "---" ? "ended" : "running";
        else
            ++(phase == "running" ? running : ended);
    }
    EXPECT_EQ(running, 3) << sockets;
    EXPECT_EQ(ended, 0) << sockets;
    EXPECT_EQ(directory.Read("program.log").find("Sanitizer"), std::string::npos) << directory.Read("program.log");
    // The placement of the closed frame, saved the normal way.
    const std::string settings = directory.Read("config/current-user.hive");
    EXPECT_NE(settings.find("MainFrameWindowPlacement"), std::string::npos) << settings;
}

// When the X server goes away under a playing program, Qt ends the process
// with exit(1) while the frame and control threads still run: the program
// ends at once with that code, without destroying the tables and settings
// those threads still use (no sanitizer report), its log whole.
TEST(Desktop, LosingTheXServerEndsTheProgramWhileItsPlayersRun)
{
    if (!ToolsPresent("Xvfb xwininfo"))
        GTEST_SKIP() << "Xvfb and xwininfo are needed (packages xvfb, x11-utils)";
    CScratchDirectory directory;
    directory.Write("run.sh", std::string(DesktopRunFunctions()) +
                                  "\"$1\" -i -w 500 -h 300 2>>program.log & program=$!\n"
                                  "wait_window 'Zevro Player 3'\n"
                                  // The window shows before its player starts: the
                                  // server ends once the first frame has been drawn.
                                  "wait_line state/zmplayer/zmplayer.log 'FIRST FRAME'\n"
                                  "say ending the server; kill $ZM_TEST_XVFB_PID\n"
                                  "wait_for $patience 'the end of the program' ended $program\n"
                                  "wait $program; echo $? > code.txt\n");
    const std::string command = DesktopRunCommand(directory.Path().string(), ZMPLAYER_PATH);
    std::string output;
    ASSERT_EQ(RunShell(command, &output), 0) << output << DesktopRunLogs(directory);
    EXPECT_EQ(directory.Read("code.txt"), "1\n") << DesktopRunLogs(directory);
    const std::string program = directory.Read("program.log");
    EXPECT_NE(program.find("X11 connection broke"), std::string::npos) << program;
    EXPECT_EQ(program.find("Sanitizer"), std::string::npos) << program;
    EXPECT_EQ(program.find("runtime error"), std::string::npos) << program;
    // The players had logged, and the last line is whole.
    const std::string log = directory.Read("state/zmplayer/zmplayer.log");
    EXPECT_NE(log.find("PLAYER: "), std::string::npos);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), '\n');
}

}  // namespace
