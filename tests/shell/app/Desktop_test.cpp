// The real program: "-help" without a display, and one frame opened and
// closed under Xvfb. Each run is bounded in time so that a hang fails the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "shell/ShellCommand.h"
#include "foundation/ScratchDirectory.h"

namespace {

TEST(Desktop, HelpPrintsTheUsageAndNeedsNoDisplay)
{
    std::string output;
    const int status = RunShell(
        "env -u DISPLAY -u WAYLAND_DISPLAY " + SanitizerOptions() + "timeout -k 5 60 " + ZMPLAYER_PATH + " -help",
        &output);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output.rfind("Usage: zmplayer [-w width][-h height]", 0), 0u) << output;
    EXPECT_NE(output.find("-i or -ignore\t\tIgnore the configuration file.\n"), std::string::npos);
}

TEST(Desktop, TheRealProgramOpensAndClosesAFrameUnderXvfb)
{
    if (RunShell("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed; the desktop test needs it (package xvfb)";
    CScratchDirectory directory;
    // The program starts, its window is closed as a window manager would, and
    // the program must then end by itself, with code 0, within 30 seconds.
    directory.Write("run.sh",
                    "\"$1\" -i -w 640 -h 400 & program=$!\n"
                    "\"$2\" ZMPlayer 30000 || { kill -9 $program; exit 3; }\n"
                    "for i in $(seq 300); do kill -0 $program 2>/dev/null || break; sleep 0.1; done\n"
                    "if kill -0 $program 2>/dev/null; then kill -9 $program; exit 4; fi\n"
                    "wait $program\n");
    // The program offers the ".zm" association in the user's XDG folders:
    // here the scratch folder's.
    const std::string command = "cd '" + directory.Path().string() + "' && XDG_DATA_HOME='" + directory.Of("data") +
                                "' XDG_CONFIG_HOME='" + directory.Of("config") + "' " + SanitizerOptions() +
                                "timeout -k 5 120 xvfb-run -a -s '-screen 0 1024x768x24' sh run.sh " + ZMPLAYER_PATH +
                                " " + X11_CLOSE_WINDOW_PATH + " 2>&1";
    std::string output;
    EXPECT_EQ(RunShell(command, &output), 0) << output;
    // ".zm" now opens with this program, named by its real path.
    const std::string desktop = directory.Read("data/applications/zevro-zmplayer.desktop");
    const std::string real = std::filesystem::canonical(ZMPLAYER_PATH).string();
    EXPECT_NE(desktop.find("\nExec=\"" + real + "\" %f\n"), std::string::npos) << desktop;
    EXPECT_NE(directory.Read("config/mimeapps.list").find("application/x-zevro-media-file=zevro-zmplayer.desktop;"),
              std::string::npos);
}

}  // namespace
