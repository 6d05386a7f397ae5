// The real program under Xvfb, telling the truth about what failed: a broken
// file dropped on a playing presentation shows the error screen and the
// program's name alone as the title; an address the server does not have
// fails too; and every line of the log carries its time, every line that
// reports a failure the file or address as the user gave it.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/ScratchDirectory.h"
#include "platform/LoopbackHttpServer.h"
#include "shell/DesktopRun.h"

namespace {

// The program's log in the test's state folder.
constexpr const char* kLog = "state/zmplayer/zmplayer.log";

TEST(DesktopFailedOpen, ABrokenFileDroppedOnAPlayingPresentationTakesItsTitleAndTheLogNamesWhatFailed)
{
    if (!ToolsPresent("Xvfb import"))
        GTEST_SKIP() << "Xvfb and ImageMagick's import are needed (packages xvfb, imagemagick)";
    CScratchDirectory directory;
    CLoopbackHttpServer server;  // it has nothing: every address is a 404
    SaveTestScene(directory, "show.zm");
    const std::string whole = directory.Read("show.zm");
    directory.Write("broken.zm", whole.substr(0, whole.size() / 2));
    const std::string broken = directory.Of("broken.zm");
    const std::string address = server.URL("/missing.zm");
    directory.Write("run.sh",
                    std::string(DesktopRunFunctions()) +
                        "player=$1; closer=$2; dropper=$3; address=$4\n"
                        "log=" +
                        kLog +
                        "\n"
                        "title='show.zm - Zevro Player 3'\n"
                        "\"$player\" \"$PWD/show.zm\" -i -w 640 -h 400 2>program.log & program=$!\n"
                        "wait_window \"$title\" 150\n"
                        "wait_line \"$log\" PLAYSTATE_PLAY 120\n"
                        "\"$dropper\" \"$title\" 320 200 \"$PWD/broken.zm\" || fail 'the drop was refused'\n"
                        "wait_line \"$log\" \"Error shown 0x800438BB for $PWD/broken.zm\" 90\n"
                        "wait_window 'Zevro Player 3' 60 && echo 'titled Zevro Player 3'\n"
                        "xwininfo -name \"$title\" >/dev/null 2>&1 && echo 'still titled show.zm'\n"
                        "blue_centre() {\n"
                        "  set -- $(window_place 'Zevro Player 3'); set -- $(pixel $(($1 + 320)) $(($2 + 150)))\n"
                        "  [ \"$3\" -gt 52 ] && [ \"$3\" -lt 76 ]\n"
                        "}\n"
                        "wait_shot 60 'the error screen' blue_centre; cp shot.png dropped.png\n"
                        "close_window 'Zevro Player 3' \"$closer\" $program\n"
                        "\"$player\" \"$address\" -i -w 640 -h 400 2>>program.log & program=$!\n"
                        "wait_window 'Zevro Player 3' 150\n"
                        "wait_line \"$log\" \"Error shown 0x800438BB for $address\" 90\n"
                        "close_window 'Zevro Player 3' \"$closer\" $program\n");
    const std::string command =
        DesktopRunCommand(directory.Path().string(), std::string(ZMPLAYER_PATH) + " " + X11_CLOSE_WINDOW_PATH + " " +
                                                         X11_DROP_FILE_PATH + " '" + address + "'");
    std::string output;
    ASSERT_EQ(RunShell(command, &output), 0) << output << DesktopRunLogs(directory);
    // Kept for a look (ZM_TEST_KEEP): the error screen after the drop.
    KeepForALook(directory, "dropped.png", "desktop_failed_drop.png");
    KeepForALook(directory, kLog, "desktop_failed_open.log");
    EXPECT_EQ(output, "titled Zevro Player 3\n") << DesktopRunLogs(directory);

    const std::regex timed(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} .*)");
    std::istringstream lines(directory.Read(kLog));
    std::vector<std::string> failures;
    int32_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        EXPECT_TRUE(std::regex_match(line, timed)) << line;
        for (const char* word : {"fail", "Error", "exception", "cannot"})
            if (line.find(word) != std::string::npos) {
                failures.push_back(line);
                break;
            }
    }
    EXPECT_GT(count, 0);
    // The loader's and the container's lines for the dropped file (loaded on
    // a thread of its own, its failure comes after the player's open
    // returned); the connection's, the player's and the container's for the
    // address.
    EXPECT_EQ(failures.size(), 5u) << directory.Read(kLog);
    for (const std::string& line : failures)
        EXPECT_TRUE(line.find(broken) != std::string::npos || line.find(address) != std::string::npos) << line;
}

}  // namespace
