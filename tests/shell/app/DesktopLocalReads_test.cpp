// The real program under Xvfb playing a presentation whose music, video and
// loads into assets name a FIFO beside it (no writer, ever) and a terminal
// device: neither may hold anything. Closed as a window manager would, the
// program ends by itself without giving a thread up; the time from the close
// request to the end is logged.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/ScratchDirectory.h"
#include "presentations/BoxScriptFixtures.h"
#include "shell/DesktopRun.h"

namespace {

TEST(DesktopLocalReads, AFifoOrATerminalNamedByThePresentationHoldsNeitherItNorTheClose)
{
    if (!ToolsPresent("Xvfb"))
        GTEST_SKIP() << "Xvfb is needed (package xvfb)";
    CScratchDirectory directory;
    ASSERT_EQ(::mkfifo(directory.Of("fifo").c_str(), 0600), 0);
    const std::u16string fifo = CString::FromAnsi(("file://" + directory.Of("fifo")).c_str()).ToU16String();
    const std::u16string script =
        u"var f = 0;\n"
        u"var media = [];\n"
        u"['" +
        fifo +
        u"', 'file:///dev/ptmx'].forEach(function (source, i) {\n"
        u"  var tune = new Music('tune' + i); tune.remoteSource = source; tune.startBuffering(); media.push(tune);\n"
        u"  var film = new Video('film' + i); film.remoteSource = source; film.startBuffering(); media.push(film);\n"
        u"});\n"
        u"function onUpdate() {\n"
        u"  if (++f == 1) { scene.layers[0].load('fifo'); scene.layers[0].load('file:///dev/ptmx'); }\n"
        u"  if (f == 3) output('reads asked');\n"
        u"}\n";
    const std::vector<uint8_t> show = boxscripts::ScriptedBoxPresentation({{script.c_str(), boxscripts::Layer()}});
    std::ofstream(directory.Of("show.zm"), std::ios::binary)
        .write(reinterpret_cast<const char*>(show.data()), static_cast<std::streamsize>(show.size()));
    directory.Write("run.sh", std::string(DesktopRunFunctions()) +
                                  "log=state/zmplayer/zmplayer.log\n"
                                  "\"$1\" \"$PWD/show.zm\" -i -w 640 -h 400 2>>program.log & program=$!\n"
                                  "wait_window 'show.zm - Zevro Player 3' 150\n"
                                  "wait_line \"$log\" 'reads asked' 60\n"
                                  "close_window 'show.zm - Zevro Player 3' \"$2\" $program\n");
    std::string output;
    const std::string command =
        DesktopRunCommand(directory.Path().string(), std::string(ZMPLAYER_PATH) + " " + X11_CLOSE_WINDOW_PATH);
    EXPECT_EQ(RunShell(command, &output), 0) << output << DesktopRunLogs(directory);
    const std::string log = directory.Read("state/zmplayer/zmplayer.log");
    EXPECT_NE(log.find("reads asked"), std::string::npos) << DesktopRunLogs(directory);
    // The video loads reached the FIFO and the terminal.
    EXPECT_NE(log.find("Load ( " + CString(fifo).ToUtf8() + " )"), std::string::npos) << log;
    EXPECT_NE(log.find("Load ( file:///dev/ptmx )"), std::string::npos) << log;
    EXPECT_EQ(log.find("given up"), std::string::npos) << DesktopRunLogs(directory);
    const std::string phases = directory.Read("phases.log");
    const long long closed = PhaseTime(phases, "closed");
    const long long ended = PhaseTime(phases, "end of the program");
    ASSERT_GE(closed, 0) << phases;
    ASSERT_GE(ended, closed) << phases;
    std::fprintf(stderr, "close request to exit with a FIFO and a terminal named: %lld ms\n", ended - closed);
    RecordProperty("close_to_exit_ms", std::to_string(ended - closed));
}

}  // namespace
