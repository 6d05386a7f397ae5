// The real program under Xvfb opening what a new user gives it: an http
// address (played, its script writing to the program's log), a file dropped
// on the picture, and what cannot open (a file of random bytes, an address the
// server does not have): the error screen, with the code in the log, where
// Ctrl+O still opens the dialog. And names that would mislead it: a folder
// whose name decodes to a link to another folder, an address that redirects
// to another origin; the program's own box names what really plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/ScratchDirectory.h"
#include "platform/LoopbackHttpServer.h"
#include "presentations/ScriptFixtures.h"
#include "shell/DesktopRun.h"

namespace {

// The program's log in the test's state folder.
constexpr const char* kLog = "state/zmplayer/zmplayer.log";

bool HaveDesktopTools()
{
    return ToolsPresent("Xvfb import");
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
    SaveTestScene(directory, "dropped.zm");
    directory.Write("run.sh", OpeningFunctions() + "\"$player\" '" + server.URL("/show.zm") +
                                  "' -i -w 640 -h 400 2>program.log & program=$!\n"
                                  "wait_window 'show.zm - Zevro Player 3'\n"
                                  "wait_line $log 'hello from the show'\n"
                                  "\"$dropper\" 'show.zm - Zevro Player 3' 320 200 \"$PWD/dropped.zm\" || "
                                  "fail 'the drop was refused'\n"
                                  "title='dropped.zm - Zevro Player 3'\n"
                                  "wait_window \"$title\"\n"
                                  // For a look: once the dropped file's red border shows.
                                  "red_band() {\n"
                                  "  set -- $(window_place \"$title\"); set -- $(pixel $(($1 + 320)) $(($2 + 45)))\n"
                                  "  [ $(($1 - $2)) -gt 100 ]\n"
                                  "}\n"
                                  "wait_shot $patience 'the red border' red_band; cp shot.png dropped.png\n"
                                  "close_window \"$title\" \"$closer\" $program\n");
    std::string output;
    ASSERT_EQ(RunShell(DesktopCommand(directory), &output), 0) << output << DesktopRunLogs(directory);
    KeepForALook(directory, "dropped.png", "desktop_dropped.png");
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
                        "  wait_window 'Zevro Player 3'\n"
                        "  wait_lines $log 'Error shown 0x800438BB' $n\n"
                        "  set -- $(window_place 'Zevro Player 3'); x=$1; y=$2\n"
                        "  blue_centre() { set -- $(pixel $((x + 320)) $((y + 150))); centre=$3; "
                        "[ $centre -gt 52 ] && [ $centre -lt 76 ]; }\n"
                        "  wait_shot $patience 'the error screen' blue_centre; cp shot.png shot$n.png\n"
                        "  echo \"centre $centre\"\n"
                        "  ctrl o\n"
                        "  wait_window Open; echo dialog\n"
                        "  wait_shot $patience 'the dialog painted' window_painted Open; cp shot.png dialog$n.png\n"
                        "  key Escape\n"
                        "  wait_no_window Open\n"
                        "  close_window 'Zevro Player 3' \"$closer\" $program\n"
                        "done\n"
                        "echo \"errors $(grep -c 'Error shown 0x800438BB' $log)\"\n");
    std::string output;
    ASSERT_EQ(RunShell(DesktopCommand(directory), &output), 0) << output << DesktopRunLogs(directory);
    KeepForALook(directory, "shot1.png", "desktop_error_screen.png");
    KeepForALook(directory, "dialog1.png", "desktop_error_screen_open_dialog.png");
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

// A presentation that reads "data.xml" beside it (or the document given) and
// writes what it got to the log, then asks to start a program: the program's
// own box, which names the presentation, stays up for the picture.
std::vector<uint8_t> ReadingPresentation(const std::string& said, const std::string& document)
{
    const std::string script =
        "var done = false;\n"
        "function onUpdate() {\n"
        "  if (done) return; done = true;\n"
        "  var doc = new XML(); doc.load('" +
        document +
        "');\n"
        "  output('" +
        said +
        " read ' + (doc.error ? 'nothing' : doc.toString()));\n"
        "  ZevroMediaPlayer.launch('xcalc');\n"
        "}\n";
    const std::u16string text = CString::FromAnsi(script.c_str()).ToU16String();
    return tracetest::ScriptedPresentation({text.c_str()});
}

void WriteBytes(const CScratchDirectory& directory, const std::string& name, const std::vector<uint8_t>& bytes)
{
    directory.Write(name, std::string(bytes.begin(), bytes.end()));
}

// Shell lines: the program's own box comes up, is pictured and cancelled,
// and the window is closed.
std::string PictureTheBoxAndClose(const std::string& title, const std::string& picture)
{
    return "wait_window 'Zevro Player 3 - Security Warning' 90\n"
           "wait_shot $patience 'the box painted' window_painted 'Zevro Player 3 - Security Warning'; cp shot.png " +
           picture +
           "\n"
           "key Escape\n"
           "wait_no_window 'Zevro Player 3 - Security Warning'\n"
           "close_window '" +
           title + "' \"$closer\" $program\n";
}

// The folder chosen is called "lin%25256b"; beside it, links called as that
// name decodes once, twice and three times lead to the victim's folder,
// which holds another "p.zm" and its own data. Given by its relative name,
// the chosen one plays and reads its own folder's data, and the box names it.
TEST(DesktopOpening, AFolderWhoseNameDecodesToAnotherOneOpensWhatWasChosen)
{
    if (!HaveDesktopTools())
        GTEST_SKIP() << "Xvfb and ImageMagick's import are needed (packages xvfb, imagemagick)";
    CScratchDirectory directory;
    std::filesystem::create_directories(directory.Path() / "lin%25256b");
    std::filesystem::create_directories(directory.Path() / "victim");
    WriteBytes(directory, "lin%25256b/p.zm", ReadingPresentation("chosen", "data.xml"));
    WriteBytes(directory, "victim/p.zm", ReadingPresentation("victim", "data.xml"));
    directory.Write("lin%25256b/data.xml", "<own/>");
    directory.Write("victim/data.xml", "<secret/>");
    for (const char* link : {"lin%256b", "lin%6b", "link"})
        std::filesystem::create_symlink("victim", directory.Path() / link);
    directory.Write("run.sh", OpeningFunctions() +
                                  "\"$player\" 'lin%25256b/p.zm' -i -w 640 -h 400 2>program.log & program=$!\n"
                                  "wait_window 'p.zm - Zevro Player 3' 150\n"
                                  "wait_line \"$log\" 'read' 60\n" +
                                  PictureTheBoxAndClose("p.zm - Zevro Player 3", "decoy.png") +
                                  "grep -o '[a-z]* read [^ ]*' $log\n");
    std::string output;
    ASSERT_EQ(RunShell(DesktopCommand(directory), &output), 0) << output << DesktopRunLogs(directory);
    KeepForALook(directory, "decoy.png", "desktop_decoy_folder.png");
    EXPECT_EQ(output, "chosen read <own></own>\n") << DesktopRunLogs(directory);
}

// http://A/redir sends the presentation on to B. It plays as B's: its read
// of A's data is refused (A never sees the request), the title is B's file
// and the box names B's address.
TEST(DesktopOpening, APresentationRedirectedToAnotherOriginPlaysAsThatOrigins)
{
    if (!HaveDesktopTools())
        GTEST_SKIP() << "Xvfb and ImageMagick's import are needed (packages xvfb, imagemagick)";
    CScratchDirectory directory;
    CLoopbackHttpServer first;
    CLoopbackHttpServer elsewhere;
    first.Answer("/private.xml", 200, "<private/>");
    first.Answer("/redir", 302, "", {"Location: " + elsewhere.URL("/steal.zm")});
    const std::vector<uint8_t> show = ReadingPresentation("redirected", first.URL("/private.xml"));
    elsewhere.Answer("/steal.zm", 200, std::string(show.begin(), show.end()));
    directory.Write("run.sh", OpeningFunctions() + "\"$player\" '" + first.URL("/redir") +
                                  "' -i -w 640 -h 400 2>program.log & program=$!\n"
                                  "wait_window 'steal.zm - Zevro Player 3' 150\n"
                                  "wait_line \"$log\" 'read' 60\n" +
                                  PictureTheBoxAndClose("steal.zm - Zevro Player 3", "redirect.png") +
                                  "grep -o '[a-z]* read [^ ]*' $log\n");
    std::string output;
    ASSERT_EQ(RunShell(DesktopCommand(directory), &output), 0) << output << DesktopRunLogs(directory);
    KeepForALook(directory, "redirect.png", "desktop_redirect.png");
    EXPECT_EQ(output, "redirected read nothing\n") << DesktopRunLogs(directory);
    ASSERT_EQ(first.Requests().size(), 1u);
    EXPECT_EQ(first.Requests()[0].target, "/redir");
    ASSERT_EQ(elsewhere.Requests().size(), 1u);
}

}  // namespace
