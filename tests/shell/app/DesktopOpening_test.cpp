// The real program under Xvfb opening what a new user gives it: an http
// address (played, its script writing to the program's log), a file dropped
// on the picture, and what cannot open (a file of random bytes, an address the
// server does not have): the error screen, with the code in the log, where
// Ctrl+O still opens the dialog.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "BuiltInScene.h"
#include "foundation/ScratchDirectory.h"
#include "platform/LoopbackHttpServer.h"
#include "presentations/ScriptFixtures.h"
#include "shell/DesktopRun.h"
#include "zmfile/writer/MediaFileSave.h"

namespace {

// The program's log in the test's state folder.
constexpr const char* kLog = "state/zmplayer/zmplayer.log";

bool HaveDesktopTools()
{
    return RunShell("command -v Xvfb >/dev/null 2>&1 && command -v import >/dev/null 2>&1") == 0;
}

std::string DesktopCommand(const CScratchDirectory& directory)
{
    return DesktopRunCommand(directory.Path().string(), std::string(ZMPLAYER_PATH) + " " + X11_CLOSE_WINDOW_PATH + " " +
                                                            X11_KEY_PATH + " " + X11_DROP_FILE_PATH);
}

// Shell functions of these runs: keys through the test extension, each
// pressed and let go at once.
std::string OpeningFunctions()
{
    return std::string(DesktopRunFunctions()) + "player=$1; closer=$2; keytool=$3; dropper=$4\n" + "log=" + kLog +
           "\n" +
           "key() { \"$keytool\" press \"$1\"; }\n"
           "ctrl() { \"$keytool\" press Control_L \"$1\"; }\n";
}

TEST(DesktopOpening, AnHttpAddressPlaysItsScriptWritesToTheLogAndADropOnThePictureOpensAFile)
{
    if (!HaveDesktopTools())
        GTEST_SKIP() << "Xvfb and ImageMagick's import are needed (packages xvfb, imagemagick)";
    CScratchDirectory directory;
    CLoopbackHttpServer server;
    const std::vector<uint8_t> show = tracetest::ScriptedPresentation(
        {u"var said = false;\n"
         u"function onUpdate() { if (!said) { output('hello from the show'); said = true; } }\n"});
    server.Answer("/show.zm", 200, std::string(show.begin(), show.end()));
    SaveMediaFile(*BuildBuiltInScene("test", 0x000000C0u), CString((directory.Path() / "dropped.zm").string().c_str()),
                  EMediaFileIds::kGuids);
    directory.Write("run.sh", OpeningFunctions() + "\"$player\" '" + server.URL("/show.zm") +
                                  "' -i -w 640 -h 400 2>program.log & program=$!\n"
                                  "wait_window 'show.zm - Zevro Player 3' || { kill -9 $program; exit 5; }\n"
                                  "wait_line $log 'hello from the show' || echo 'no output'\n"
                                  "\"$dropper\" 'show.zm - Zevro Player 3' 320 200 \"$PWD/dropped.zm\" || "
                                  "echo 'drop refused'\n"
                                  "title='dropped.zm - Zevro Player 3'\n"
                                  "wait_window \"$title\" || echo 'drop not opened'\n"
                                  // For a look: once the dropped file's red border shows.
                                  "red_band() {\n"
                                  "  set -- $(window_place \"$title\"); set -- $(pixel $(($1 + 320)) $(($2 + 45)))\n"
                                  "  [ $(($1 - $2)) -gt 100 ]\n"
                                  "}\n"
                                  "wait_shot $patience 'the red border' red_band; cp shot.png dropped.png\n"
                                  "close_window \"$title\" \"$closer\" $program\n");
    std::string output;
    ASSERT_EQ(RunShell(DesktopCommand(directory), &output), 0) << output << DesktopRunLogs(directory);
    RunShell("cp '" + directory.Of("dropped.png") + "' desktop_dropped.png");
    EXPECT_EQ(output, "") << DesktopRunLogs(directory);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/show.zm");
}

TEST(DesktopOpening, WhatCannotOpenShowsTheErrorScreenWithItsCodeAndCtrlOStillOpensTheDialog)
{
    if (!HaveDesktopTools())
        GTEST_SKIP() << "Xvfb and ImageMagick's import are needed (packages xvfb, imagemagick)";
    CScratchDirectory directory;
    CLoopbackHttpServer server;  // it has nothing: every address is a 404
    std::string random(4000, '\0');
    uint32_t seed = 7;
    for (char& c : random)
        c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    directory.Write("random.zm", random);
    // For each: the error in the log, the title as it was, the picture's
    // middle once it is the error screen's background (a player made for the
    // open may still draw a moment), and the open dialog from Ctrl+O, left
    // with Escape.
    directory.Write("run.sh",
                    OpeningFunctions() + "n=0\n" + "for what in \"$PWD/random.zm\" '" + server.URL("/missing.zm") +
                        "'; do\n"
                        "  n=$((n + 1))\n"
                        "  \"$player\" \"$what\" -i -w 640 -h 400 2>>program.log & program=$!\n"
                        "  wait_window 'Zevro Player 3' || { kill -9 $program; exit 5; }\n"
                        "  wait_lines $log 'Error shown 0x800438BB' $n\n"
                        "  set -- $(window_place 'Zevro Player 3'); x=$1; y=$2\n"
                        "  blue_centre() { set -- $(pixel $((x + 320)) $((y + 150))); centre=$3; "
                        "[ $centre -gt 52 ] && [ $centre -lt 76 ]; }\n"
                        "  wait_shot $patience 'the error screen' blue_centre; cp shot.png shot$n.png\n"
                        "  echo \"centre $centre\"\n"
                        "  ctrl o\n"
                        "  wait_window Open && echo dialog\n"
                        "  wait_shot $patience 'the dialog painted' window_painted Open; cp shot.png dialog$n.png\n"
                        "  key Escape\n"
                        "  wait_no_window Open\n"
                        "  close_window 'Zevro Player 3' \"$closer\" $program || exit 6\n"
                        "done\n"
                        "echo \"errors $(grep -c 'Error shown 0x800438BB' $log)\"\n");
    std::string output;
    ASSERT_EQ(RunShell(DesktopCommand(directory), &output), 0) << output << DesktopRunLogs(directory);
    RunShell("cp '" + directory.Of("shot1.png") + "' desktop_error_screen.png");
    RunShell("cp '" + directory.Of("dialog1.png") + "' desktop_error_screen_open_dialog.png");
    std::istringstream lines(output);
    std::vector<std::string> words;
    for (std::string word; lines >> word;)
        words.push_back(word);
    // The error screen's blue background in the middle both times, each
    // failure logged with its code, the dialog both times.
    const std::vector<std::string> expected = {"centre", "64", "dialog", "centre", "64", "dialog", "errors", "2"};
    ASSERT_EQ(words.size(), expected.size()) << output << DesktopRunLogs(directory);
    for (size_t i = 0; i < words.size(); ++i)
        if (expected[i] != "64")
            EXPECT_EQ(words[i], expected[i]) << output;
        else
            EXPECT_NEAR(std::stoi(words[i]), 64, 12) << output;
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/missing.zm");
}

}  // namespace
