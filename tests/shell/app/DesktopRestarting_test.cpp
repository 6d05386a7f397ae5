// The real program under Xvfb restarts, with Ctrl+R, a presentation whose
// script hangs 2,000 groups (each with a child) on the file's layer and five
// videos on its box's material, and starts twenty web videos from a server
// that never answers, a music stream and an XML load from files whose reads
// stall, over its first few dozen frames. Every restart ends the run as a
// close would and shows the first frame again; pressed ten times in a burst,
// the program still plays the presentation once more, and closes. The time
// from each Ctrl+R to the fresh script's first frame is written down; no
// verdict depends on it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/ScratchDirectory.h"
#include "platform/LoopbackHttpServer.h"
#include "presentations/BoxScriptFixtures.h"
#include "shell/DesktopRun.h"

namespace {

using namespace std::chrono_literals;

TEST(DesktopRestarting, CtrlRRestartsAPresentationWhatEverItsScriptHungOnItOrWaitsFor)
{
    if (!ToolsPresent("Xvfb openbox xdotool xprop"))
        GTEST_SKIP() << "Xvfb, openbox, xdotool and xprop are needed (packages xvfb, openbox, xdotool, x11-utils)";
    CLoopbackHttpServer server(true);  // every video waits at once
    server.Route("/silent", [&](const CReceivedRequest&, CReplyChannel&) { server.WaitForGate(600s); });
    const std::u16string silent = CString::FromAnsi(server.URL("/silent").c_str()).ToU16String();
    CScratchDirectory directory;
    // A little on each frame: a call into the script is stopped once it runs
    // past the script time limit, which making everything in one call passes
    // on a busy machine.
    const std::u16string script =
        u"var f = 0, made = 0, media = [], layer, material;\n"
        u"function onUpdate() {\n"
        u"  if (f++ == 0) {\n"
        u"    output('first frame');\n"
        u"    layer = scene.layers[0]; material = layer.models[0].materials[0];\n"
        u"  }\n"
        u"  if (made < 2000) {\n"
        u"    for (var end = made + 100; made < end; ++made) new Group('child', new Group('g' + made, layer));\n"
        u"  } else if (made == 2000) {\n"
        u"    for (var i = 0; i < 5; ++i) new Video('v' + i, material);\n"
        u"    made = 3000;\n"
        u"  } else if (made < 3020) {\n"
        u"    for (var end = made + 5; made < end; ++made) {\n"
        u"      var w = new Video('w' + made); w.remoteSource = '" +
        silent +
        u"'; w.startBuffering(); media.push(w);\n"
        u"    }\n"
        u"  } else if (made == 3020) {\n"
        u"    var tune = new Music('tune'); tune.remoteSource = 'tune.stall';\n"
        u"    tune.startBuffering(); media.push(tune);\n"
        u"    var doc = new XML(); doc.async = true; doc.load('doc.stall'); media.push(doc);\n"
        u"    made = 4000;\n"
        u"    output('all made');\n"
        u"  }\n"
        u"}\n";
    const std::vector<uint8_t> show = boxscripts::ScriptedBoxPresentation({{script.c_str(), boxscripts::Layer()}});
    std::ofstream(directory.Of("show.zm"), std::ios::binary)
        .write(reinterpret_cast<const char*>(show.data()), static_cast<std::streamsize>(show.size()));
    for (const char* name : {"tune.stall", "doc.stall"})
        directory.Write(name, "regular, but its reads stall\n");
    directory.Write("run.sh",
                    std::string(DesktopRunFunctions()) +
                        "player=$1; closer=$2; keytool=$3\n"
                        "title='show.zm - Zevro Player 3'\n"
                        "start_window_manager 60\n"
                        "ZM_LOG=\"$PWD/zm.log\" ZM_STALLED_FILE_SECONDS=600 "
                        "ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" LD_PRELOAD=\"$4\" "
                        "\"$player\" \"$PWD/show.zm\" -i -coop 0 -w 640 -h 400 2>>program.log & program=$!\n"
                        "wait_window \"$title\" 150 || { kill -9 $program; exit 5; }\n"
                        "wait_line zm.log 'all made' || { kill -9 $program; exit 6; }\n"
                        "activate \"$title\" 60\n"
                        "runs=1\n"
                        "for round in 1 2 3 4 5 6 7 8; do\n"
                        "  began=$(date +%s%N)\n"
                        "  \"$keytool\" press Control_L r\n"
                        "  runs=$((runs + 1))\n"
                        "  wait_lines zm.log 'first frame' $runs || { kill -9 $program; exit 7; }\n"
                        "  echo $((($(date +%s%N) - began) / 1000000)) >>restart_ms\n"
                        // Everything made again before the next press.
                        "  wait_lines zm.log 'all made' $runs || { kill -9 $program; exit 7; }\n"
                        "done\n"
                        // As fast as a user presses: the last press still ends in a first frame.
                        "for round in 1 2 3 4 5 6 7 8 9 10; do \"$keytool\" press Control_L r; sleep 0.1; done\n"
                        "sleep 1; before=$(grep -c 'first frame' zm.log)\n"
                        "\"$keytool\" press Control_L r\n"
                        "wait_lines zm.log 'first frame' $((before + 1)) || { kill -9 $program; exit 8; }\n"
                        "kill -0 $program 2>/dev/null && echo alive >>program_state\n"
                        "close_window \"$title\" \"$closer\" $program\n"
                        "kill $manager\n");
    std::string output;
    const std::string command =
        DesktopRunCommand(directory.Path().string(), std::string(ZMPLAYER_PATH) + " " + X11_CLOSE_WINDOW_PATH + " " +
                                                         X11_KEY_PATH + " " + STALLED_FILE_PATH);
    EXPECT_EQ(RunShell(command, &output), 0) << output << DesktopRunLogs(directory) << directory.Read("zm.log");
    server.OpenGate();
    EXPECT_EQ(directory.Read("program_state"), "alive\n");
    EXPECT_EQ(directory.Read("program.log").find("Sanitizer"), std::string::npos) << directory.Read("program.log");
    std::istringstream times(directory.Read("restart_ms"));
    std::string line;
    std::string shown;
    while (std::getline(times, line))
        shown += line + " ";
    std::fprintf(stderr, "Ctrl+R to the first frame again (ms): %s\n", shown.c_str());
}

}  // namespace
