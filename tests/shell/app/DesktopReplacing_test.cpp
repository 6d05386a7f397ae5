// The real program under Xvfb: a presentation waits (in a script's alert, in
// a load on its script's own thread from a server that answers only when
// told, in a read of a local file that stalls, or tearing down a long chain
// of groups) when another program asks it, through its socket, to open
// another one. The old one ends as at a close, the new one shows, and once
// the old wait is let go the program goes on unharmed and closes. The time
// from the request to the new title is written down; the verdicts do not
// depend on it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/ScratchDirectory.h"
#include "platform/LoopbackHttpServer.h"
#include "presentations/BoxScriptFixtures.h"
#include "shell/DesktopRun.h"

namespace {

using namespace std::chrono_literals;

void WriteShow(const CScratchDirectory& directory, const std::string& name, const std::u16string& script)
{
    const std::vector<uint8_t> show = boxscripts::ScriptedBoxPresentation({{script.c_str(), boxscripts::Layer()}});
    std::ofstream(directory.Of(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(show.data()), static_cast<std::streamsize>(show.size()));
}

TEST(DesktopReplacing, APresentationWaitingWhenAnotherIsOpenedEndsAndTheOtherPlays)
{
    if (!ToolsPresent("Xvfb"))
        GTEST_SKIP() << "Xvfb is needed (package xvfb)";
    CLoopbackHttpServer server;
    const std::u16string slow = CString::FromAnsi(server.URL("/slow.xml").c_str()).ToU16String();
    const struct {
        const char* what;
        std::u16string made;  // what the old script makes first
        std::u16string wait;  // its wait
        std::string waiting;  // the shell's wait for it
        std::string release;  // what lets it go once the new one shows
        bool givenUp;         // a read nobody can end: its thread is given up
    } rows[] = {
        // What the rest cost beside: an old one that waits for nothing.
        {"nothing", u"", u"", "sleep 1", "sleep 1", false},
        {"an alert", u"", u"alert('stay?');", "wait_window 'Zevro Script Alert' 60",
         "wait_no_window 'Zevro Script Alert' 30", false},
        {"a load from a slow server", u"", u"var d = new XML(); d.load('" + slow + u"');", "sleep 1",
         "touch release; sleep 3", false},
        {"a read that stalls", u"", u"var d = new XML(); d.load('here.stall');", "wait_line stalls.log 'here.stall' 60",
         "sleep 12", true},
        {"a chain of 2000 groups",
         u"var p = scene.layers[0]; for (var i = 0; i < 2000; ++i) p = new Group('g' + i, p);", u"", "sleep 1",
         "sleep 1", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CScratchDirectory directory;
        // The slow server answers once the run lets it.
        server.Route("/slow.xml",
                     [&server, released = directory.Of("release")](const CReceivedRequest&, CReplyChannel& reply) {
                         while (!std::filesystem::exists(released))
                             if (server.WaitForGate(1s))
                                 return;
                         reply.SendHead(200, {"Content-Length: 6"});
                         reply.Send("<doc/>");
                     });
        WriteShow(directory, "old.zm",
                  u"var once = false;\nfunction onUpdate() {\n  if (once) return;\n  once = true;\n  " + row.made +
                      u"\n  output('old waits');\n  " + row.wait + u"\n  output('old after');\n}\n");
        WriteShow(directory, "next.zm", u"output('next plays');\n");
        directory.Write("here.stall", "<doc>regular, but its reads stall</doc>\n");
        directory.Write("run.sh",
                        std::string(DesktopRunFunctions()) +
                            "player=$1; closer=$2\n"
                            // What another program of the user's sends the frame's socket.
                            "send_open() {\n"
                            "  python3 - \"$(ls \"$XDG_RUNTIME_DIR\"/zmplayer/*.sock | head -1)\" \"$1\" <<'EOF'\n"
                            "import socket, struct, sys\n"
                            "s = socket.socket(socket.AF_UNIX)\n"
                            "s.connect(sys.argv[1])\n"
                            "name = sys.argv[2].encode()\n"
                            "s.sendall(struct.pack('<III', 1, 0, len(name)) + name)\n"
                            "print('open answered', struct.unpack('<i', s.recv(4))[0])\n"
                            "EOF\n"
                            "}\n"
                            "ZM_LOG=\"$PWD/zm.log\" ZM_STALLED_FILE_SECONDS=10 "
                            "ZM_STALLED_FILE_LOG=\"$PWD/stalls.log\" "
                            "ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" LD_PRELOAD=\"$3\" "
                            "\"$player\" \"$PWD/old.zm\" -i -w 640 -h 400 2>>program.log & program=$!\n"
                            "wait_window 'old.zm - Zevro Player 3' 150 || { kill -9 $program; exit 5; }\n"
                            "wait_line zm.log 'old waits' 120 || { kill -9 $program; exit 6; }\n" +
                            row.waiting + " || { kill -9 $program; exit 7; }\n" +
                            "began=$(date +%s%N)\n"
                            "send_open \"$PWD/next.zm\" >>program.log &\n"
                            "wait_window 'next.zm - Zevro Player 3' 150 || { kill -9 $program; exit 8; }\n"
                            "echo $((($(date +%s%N) - began) / 1000000)) >open_ms\n"
                            "wait_line zm.log 'next plays' 60 || { kill -9 $program; exit 9; }\n" +
                            row.release + " || { kill -9 $program; exit 10; }\n" +
                            "close_window 'next.zm - Zevro Player 3' \"$closer\" $program\n");
        std::string output;
        const std::string command =
            DesktopRunCommand(directory.Path().string(),
                              std::string(ZMPLAYER_PATH) + " " + X11_CLOSE_WINDOW_PATH + " " + STALLED_FILE_PATH);
        EXPECT_EQ(RunShell(command, &output), 0) << output << DesktopRunLogs(directory) << directory.Read("zm.log");
        const std::string log = directory.Read("zm.log");
        if (!row.wait.empty()) {
            EXPECT_EQ(log.find("old after"), std::string::npos) << log;
        }
        EXPECT_EQ(log.find("given up") != std::string::npos, row.givenUp) << log;
        std::string openMs = directory.Read("open_ms");
        openMs = openMs.substr(0, openMs.find('\n'));
        std::fprintf(stderr, "%s: open request to the new title %s ms\n", row.what, openMs.c_str());
    }
}

}  // namespace
