// The real program: "-help" without a display; under Xvfb one frame opened
// and closed, and the built-in presentation shown when no file is given. Each
// run is bounded in time so that a hang fails the test, and keeps its settings
// and sockets in its own folder.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "foundation/ScratchDirectory.h"

namespace {

// Runs a shell command; its exit status, or -1 when it did not exit normally.
int RunShell(const std::string& command, std::string* output = nullptr)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[512];
    size_t read = 0;
    while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        if (output != nullptr)
            output->append(buffer, read);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program's GL driver is unloaded when Qt closes the display at exit, so
// its few per-process allocations reach the leak report with no module to
// name them by; leaks of the program's own code are checked by the unit tests.
std::string SanitizerOptions()
{
    const std::string folder = SHELL_TEST_DIR;
    return "LSAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=suppressions=" + folder + "/qt_tsan.supp ";
}

// The settings store and the request sockets inside the test's folder.
std::string PrivateFolders(const CScratchDirectory& directory)
{
    const std::string path = directory.Path().string();
    return "ZM_CONFIG_HOME='" + path + "/config' XDG_RUNTIME_DIR='" + path + "' ";
}

TEST(Desktop, HelpPrintsTheUsageAndNeedsNoDisplay)
{
    // Its own settings folder: a crash report left by another run would be offered first.
    CScratchDirectory directory;
    std::string output;
    const int status = RunShell("env -u DISPLAY -u WAYLAND_DISPLAY " + SanitizerOptions() + PrivateFolders(directory) +
                                    "timeout -k 5 60 " + ZMPLAYER_PATH + " -help",
                                &output);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output.rfind("Usage: zmplayer [-w width][-h height]", 0), 0u) << output;
    EXPECT_NE(output.find("-i or -ignore\t\tIgnore the configuration file.\n"), std::string::npos);
}

TEST(Desktop, TheRealProgramOpensAndClosesAFrameUnderXvfbAndReopensItWhereItWas)
{
    if (RunShell("command -v xvfb-run >/dev/null 2>&1 && command -v xwininfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run and xwininfo are needed (packages xvfb, x11-utils)";
    CScratchDirectory directory;
    // The program starts, its window is closed as a window manager would, and
    // the program must then end by itself, with code 0, within 30 seconds.
    // The second start, without a size, comes back at the first one's place.
    directory.Write(
        "run.sh",
        "for args in '-i -w 640 -h 400' '-i'; do\n"
        "  \"$1\" $args & program=$!\n"
        "  for i in $(seq 300); do xwininfo -name 'Zevro Player 3' >/dev/null 2>&1 && break; sleep 0.1; done\n"
        "  sleep 1\n"
        "  xwininfo -name 'Zevro Player 3' | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} "
        "/Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}' >> places.txt\n"
        "  \"$2\" 'Zevro Player 3' 30000 || { kill -9 $program; exit 3; }\n"
        "  for i in $(seq 300); do kill -0 $program 2>/dev/null || break; sleep 0.1; done\n"
        "  if kill -0 $program 2>/dev/null; then kill -9 $program; exit 4; fi\n"
        "  wait $program || exit 5\n"
        "done\n");
    const std::string command = "cd '" + directory.Path().string() + "' && " + SanitizerOptions() +
                                PrivateFolders(directory) +
                                "timeout -k 5 180 xvfb-run -a -s '-screen 0 1024x768x24' sh run.sh " + ZMPLAYER_PATH +
                                " " + X11_CLOSE_WINDOW_PATH + " 2>&1";
    std::string output;
    EXPECT_EQ(RunShell(command, &output), 0) << output;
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
}

TEST(Desktop, WithNoArgumentTheProgramPlaysItsBuiltInPresentation)
{
    if (RunShell("command -v xvfb-run >/dev/null 2>&1 && command -v import >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run and ImageMagick's import are needed (packages xvfb, imagemagick)";
    CScratchDirectory directory;
    // Two seconds after the window appears, then every second (a sanitizer
    // build on a busy machine starts slower), the window's part of the screen
    // is cut out and its distinct colours counted: a blank window has one or
    // two, the built-in presentation its border, background and lit box.
    directory.Write(
        "run.sh",
        "\"$1\" & program=$!\n"
        "for i in $(seq 300); do xwininfo -name 'Zevro Player 3' >/dev/null 2>&1 && break; sleep 0.1; done\n"
        "sleep 1\n"
        "for i in $(seq 30); do sleep 1\n"
        "  geometry=$(xwininfo -name 'Zevro Player 3' | awk '/Absolute upper-left X/{x=$4} "
        "/Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print w \"x\" h \"+\" x "
        "\"+\" y}')\n"
        "  import -window root shot.png\n"
        "  convert shot.png -crop \"$geometry\" +repage window.png\n"
        "  colours=$(convert window.png -format '%k' info:)\n"
        "  [ \"$colours\" -gt 3 ] && break; done\n"
        "echo \"$colours $i\"\n"
        "\"$2\" 'Zevro Player 3' 30000 || { kill -9 $program; exit 3; }\n"
        "for i in $(seq 300); do kill -0 $program 2>/dev/null || break; sleep 0.1; done\n"
        "if kill -0 $program 2>/dev/null; then kill -9 $program; exit 4; fi\n"
        "wait $program\n");
    const std::string command = "cd '" + directory.Path().string() + "' && " + SanitizerOptions() +
                                PrivateFolders(directory) +
                                "SDL_AUDIODRIVER=dummy timeout -k 5 120 xvfb-run -a -s '-screen 0 1024x768x24' sh "
                                "run.sh " +
                                ZMPLAYER_PATH + " " + X11_CLOSE_WINDOW_PATH + " 2>/dev/null";
    std::string output;
    ASSERT_EQ(RunShell(command, &output), 0) << output;
    // Kept beside the test program for a look.
    RunShell("cp '" + directory.Of("window.png") + "' desktop_builtin_window.png");
    EXPECT_GT(std::atoi(output.c_str()), 3) << output;
}

}  // namespace
