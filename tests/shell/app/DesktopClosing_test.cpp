// The real program under Xvfb closing a presentation whose loads are
// pending on a server that never answers and whose script is busy on every
// frame: closed as a window manager would, the program ends by itself. The
// time from the close request to the end is logged; the verdict is only
// that it ended within the run's deadline.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/ScratchDirectory.h"
#include "platform/LoopbackHttpServer.h"
#include "platform/SlowLookup.h"
#include "presentations/ScriptFixtures.h"
#include "shell/DesktopRun.h"

namespace {

using namespace std::chrono_literals;

TEST(DesktopClosing, APresentationWithPendingLoadsAndABusyScriptClosesAndTheProgramEnds)
{
    if (!ToolsPresent("Xvfb"))
        GTEST_SKIP() << "Xvfb is needed (package xvfb)";
    CScratchDirectory directory;
    CLoopbackHttpServer server;
    server.Route("/silent.xml", [&](const CReceivedRequest&, CReplyChannel&) { server.WaitForGate(600s); });
    const std::u16string silent = CString::FromAnsi(server.URL("/silent.xml").c_str()).ToU16String();
    const std::u16string script =
        u"var docs = [];\n"
        u"for (var i = 0; i < 50; ++i) { var d = new XML(); d.async = true; d.load('" +
        silent +
        u"'); docs.push(d); }\n"
        u"output('loads pending');\n"
        u"var frames = 0;\n"
        u"function onUpdate() {\n"
        u"  if (++frames == 10) output('busy');\n"
        u"  var end = Date.now() + 20; while (Date.now() < end) {}\n"
        u"}\n";
    const std::vector<uint8_t> show = tracetest::ScriptedPresentation({script.c_str()});
    std::ofstream(directory.Of("show.zm"), std::ios::binary)
        .write(reinterpret_cast<const char*>(show.data()), static_cast<std::streamsize>(show.size()));
    directory.Write("run.sh", std::string(DesktopRunFunctions()) +
                                  "log=state/zmplayer/zmplayer.log\n"
                                  "\"$1\" \"$PWD/show.zm\" -i -w 640 -h 400 2>>program.log & program=$!\n"
                                  "wait_window 'show.zm - Zevro Player 3' 150\n"
                                  "wait_line \"$log\" 'loads pending' 60\n"
                                  // Closed while the script is busy frame after frame.
                                  "wait_line \"$log\" busy 60\n"
                                  "close_window 'show.zm - Zevro Player 3' \"$2\" $program\n");
    std::string output;
    const std::string command =
        DesktopRunCommand(directory.Path().string(), std::string(ZMPLAYER_PATH) + " " + X11_CLOSE_WINDOW_PATH);
    EXPECT_EQ(RunShell(command, &output), 0) << output << DesktopRunLogs(directory);
    server.OpenGate();
    const std::string phases = directory.Read("phases.log");
    EXPECT_NE(directory.Read("state/zmplayer/zmplayer.log").find("loads pending"), std::string::npos)
        << DesktopRunLogs(directory);
    EXPECT_FALSE(server.Requests().empty());
    const long long closed = PhaseTime(phases, "closed");
    const long long ended = PhaseTime(phases, "end of the program");
    ASSERT_GE(closed, 0) << phases;
    ASSERT_GE(ended, closed) << phases;
    std::fprintf(stderr, "close request to exit: %lld ms\n", ended - closed);
    RecordProperty("close_to_exit_ms", std::to_string(ended - closed));
}

// The real program looking names up that take ten minutes: background XML
// loads, a music stream and, on the script's thread, a load that holds the
// presentation's updates. Closed as a window manager would, the
// program ends by itself long before any lookup would; the time from the
// close request to the end is logged.
TEST(DesktopClosing, NameLookupsThatTakeMinutesDoNotHoldTheClose)
{
    if (!ToolsPresent("Xvfb import"))
        GTEST_SKIP() << "Xvfb and ImageMagick's import are needed (packages xvfb, imagemagick)";
    CScratchDirectory directory;
    const std::u16string slow = u"http://" + CString::FromAnsi(CSlowLookups::kHost).ToU16String();
    const std::u16string script =
        u"var docs = [];\n"
        u"for (var i = 0; i < 8; ++i) { var d = new XML(); d.async = true; d.load('" +
        slow +
        u"/doc.xml'); docs.push(d); }\n"
        u"var tune = new Music('tune'); tune.remoteSource = '" +
        slow +
        u"/m.ogg'; tune.startBuffering();\n"
        u"output('lookups pending');\n"
        u"var here = new XML(); here.load('" +
        slow + u"/here.xml');\n";
    const std::vector<uint8_t> show = tracetest::ScriptedPresentation({script.c_str()});
    std::ofstream(directory.Of("show.zm"), std::ios::binary)
        .write(reinterpret_cast<const char*>(show.data()), static_cast<std::streamsize>(show.size()));
    // Four background loads, the tune and the load on the script's thread
    // look up at once.
    directory.Write("run.sh", std::string(DesktopRunFunctions()) +
                                  "no_proxy='*' ZM_SLOW_LOOKUP_SECONDS=600 ZM_SLOW_LOOKUP_LOG=\"$PWD/lookups.log\" "
                                  "ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" LD_PRELOAD=\"$3\" "
                                  "\"$1\" \"$PWD/show.zm\" -i -w 640 -h 400 2>>program.log & program=$!\n"
                                  "wait_window 'show.zm - Zevro Player 3' 150 || { kill -9 $program; exit 5; }\n"
                                  "wait_lines lookups.log lookup 6 150 || { kill -9 $program; exit 6; }\n"
                                  "say pending\n"
                                  "close_window 'show.zm - Zevro Player 3' \"$2\" $program\n");
    std::string output;
    const std::string command = DesktopRunCommand(
        directory.Path().string(), std::string(ZMPLAYER_PATH) + " " + X11_CLOSE_WINDOW_PATH + " " + SLOW_LOOKUP_PATH);
    EXPECT_EQ(RunShell(command, &output), 0) << output << DesktopRunLogs(directory) << directory.Read("lookups.log");
    const std::string phases = directory.Read("phases.log");
    const long long closed = PhaseTime(phases, "closed");
    const long long ended = PhaseTime(phases, "end of the program");
    ASSERT_GE(closed, 0) << phases;
    ASSERT_GE(ended, closed) << phases;
    std::fprintf(stderr, "close request to exit under slow lookups: %lld ms\n", ended - closed);
    RecordProperty("close_to_exit_ms", std::to_string(ended - closed));
}

// The real program reading regular files beside its presentation whose reads
// stall for good, as on a share that went away: a background XML load, a
// music stream and, on the script's thread, an XML load that holds the
// presentation's updates. Closed as a window manager would, the program ends
// by itself within a few seconds, the threads stalled in their reads left
// behind; the time from the close request to the end is logged.
TEST(DesktopClosing, ReadsOfLocalFilesThatStallDoNotHoldTheClose)
{
    if (!ToolsPresent("Xvfb import"))
        GTEST_SKIP() << "Xvfb and ImageMagick's import are needed (packages xvfb, imagemagick)";
    CScratchDirectory directory;
    const std::u16string script =
        u"var doc = new XML(); doc.async = true; doc.load('doc.stall');\n"
        u"var tune = new Music('tune'); tune.remoteSource = 'tune.stall'; tune.startBuffering();\n"
        u"output('reads pending');\n"
        u"var here = new XML(); here.load('here.stall');\n";
    const std::vector<uint8_t> show = tracetest::ScriptedPresentation({script.c_str()});
    std::ofstream(directory.Of("show.zm"), std::ios::binary)
        .write(reinterpret_cast<const char*>(show.data()), static_cast<std::streamsize>(show.size()));
    for (const char* name : {"doc.stall", "tune.stall", "here.stall"})
        directory.Write(name, "<doc>regular, but its reads stall</doc>\n");
    directory.Write("run.sh", std::string(DesktopRunFunctions()) +
                                  "ZM_STALLED_FILE_SECONDS=600 ZM_STALLED_FILE_LOG=\"$PWD/stalls.log\" "
                                  "ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" LD_PRELOAD=\"$3\" "
                                  "\"$1\" \"$PWD/show.zm\" -i -w 640 -h 400 2>>program.log & program=$!\n"
                                  "wait_window 'show.zm - Zevro Player 3' 150 || { kill -9 $program; exit 5; }\n"
                                  "wait_line stalls.log 'here.stall' 150 || { kill -9 $program; exit 6; }\n"
                                  "sleep 1; say pending\n"
                                  "close_window 'show.zm - Zevro Player 3' \"$2\" $program\n");
    std::string output;
    const std::string command = DesktopRunCommand(
        directory.Path().string(), std::string(ZMPLAYER_PATH) + " " + X11_CLOSE_WINDOW_PATH + " " + STALLED_FILE_PATH);
    EXPECT_EQ(RunShell(command, &output), 0) << output << DesktopRunLogs(directory) << directory.Read("stalls.log");
    const std::string phases = directory.Read("phases.log");
    const long long closed = PhaseTime(phases, "closed");
    const long long ended = PhaseTime(phases, "end of the program");
    ASSERT_GE(closed, 0) << phases;
    ASSERT_GE(ended, closed) << phases;
    std::fprintf(stderr, "stalls: %s", directory.Read("stalls.log").c_str());
    std::fprintf(stderr, "close request to exit with reads stalled: %lld ms\n", ended - closed);
    RecordProperty("close_to_exit_ms", std::to_string(ended - closed));
}

}  // namespace
