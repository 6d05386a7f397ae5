// The real program under Xvfb given a presentation whose name is not UTF-8,
// "a\xFF.zm", beside "a<U+FFFD>.zm", the file that name would have become as
// text: on the command line, in "startup.cfg" and dropped on the window as a
// file manager drops it (its URL escaped, "%FF"). The one named plays each
// time, its script's output in the log, and the other never does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ScratchDirectory.h"
#include "presentations/ScriptFixtures.h"
#include "shell/DesktopRun.h"

namespace {

void WritePresentation(const CScratchDirectory& directory, const std::string& name, const char16_t* said)
{
    const std::u16string script = std::u16string(
                                      u"var said = false;\n"
                                      u"function onUpdate() { if (!said) { output('") +
                                  said + u"'); said = true; } }\n";
    const std::vector<uint8_t> bytes = tracetest::ScriptedPresentation({script.c_str()});
    directory.Write(name, std::string(bytes.begin(), bytes.end()));
}

TEST(DesktopNames, ANameThatIsNotUtf8PlaysItsOwnFileFromTheCommandLineTheConfigAndADrop)
{
    if (!ToolsPresent("Xvfb"))
        GTEST_SKIP() << "Xvfb is needed (package xvfb)";
    CScratchDirectory directory;
    WritePresentation(directory, "a\xFF.zm", u"played the one named with the byte FF");
    WritePresentation(directory, "a\xEF\xBF\xBD.zm", u"played the one named with U+FFFD");
    const std::string log = "state/zmplayer/zmplayer.log";
    // The title shows the byte as U+FFFD.
    const std::string title = "a\xEF\xBF\xBD.zm - Zevro Player 3";
    directory.Write(
        "run.sh",
        std::string(DesktopRunFunctions()) + "player=$1; closer=$2; dropper=$3\nlog=" + log +
            "\n"
            "named=$(printf 'a\\377.zm')\n"
            "played() { wait_lines $log 'played the one named with the byte FF' $1 || echo \"$2: not played\"; }\n"
            "\"$player\" \"$named\" -i -w 640 -h 400 2>>program.log & program=$!\n"
            "played 1 'command line'\n"
            "close_window '" +
            title +
            "' \"$closer\" $program\n"
            "printf '[Version]\\nFileVersion=1\\n[Presentation]\\nFile=%s\\n' \"$named\" >startup.cfg\n"
            "\"$player\" -w 640 -h 400 2>>program.log & program=$!\n"
            "played 2 'startup.cfg'\n"
            "close_window '" +
            title +
            "' \"$closer\" $program\n"
            "rm startup.cfg\n"
            "\"$player\" -i -w 640 -h 400 2>>program.log & program=$!\n"
            "wait_window 'Zevro Player 3' || { kill -9 $program; exit 5; }\n"
            "\"$dropper\" 'Zevro Player 3' 320 200 \"$PWD/$named\" || echo 'drop refused'\n"
            "played 3 'drop'\n"
            "close_window '" +
            title +
            "' \"$closer\" $program\n"
            "grep -c 'U+FFFD' $log || true\n");
    std::string output;
    ASSERT_EQ(
        RunShell(DesktopRunCommand(directory.Path().string(),
                                   std::string(ZMPLAYER_PATH) + " " + X11_CLOSE_WINDOW_PATH + " " + X11_DROP_FILE_PATH),
                 &output),
        0)
        << output << DesktopRunLogs(directory);
    EXPECT_EQ(output, "0\n") << DesktopRunLogs(directory);
}

}  // namespace
