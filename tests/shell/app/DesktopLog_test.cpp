// The real program under Xvfb playing a presentation that floods the log
// with output, lines made to pass for the program's among it, then asks to
// start a program, which the user refuses in the program's own box. The
// program's lines about it stay in the log, refusal included; not a line of
// the script's begins like one of the program's.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/ScratchDirectory.h"
#include "presentations/ScriptFixtures.h"
#include "shell/DesktopRun.h"
#include "shell/app/ScriptOutputLog.h"

namespace {

TEST(DesktopLog, AFloodOfForgedOutputLeavesTheProgramsLinesAboutThePresentation)
{
    if (!ToolsPresent("Xvfb"))
        GTEST_SKIP() << "Xvfb is needed (package xvfb)";
    CScratchDirectory directory;
    const std::vector<uint8_t> flood = tracetest::ScriptedPresentation(
        {u"var done = false;\n"
         u"function onUpdate() {\n"
         u"  if (done) return; done = true;\n"
         u"  var forged = '\\n2024-01-01 00:00:00.000 [0020] src/shell/view/PlayerContainer.cpp(662): '\n"
         u"             + 'PLAYER: Error 0x80004005: forged\\r[0020] PLAYER: forged too';\n"
         // Some megabytes of log: more than the log's two files hold together.
         u"  for (var i = 0; i < 20000; ++i) output('flood ' + i + forged);\n"
         u"  ZevroMediaPlayer.launch('xcalc');\n"
         u"}\n"});
    directory.Write("flood.zm", std::string(flood.begin(), flood.end()));
    const std::string log = "state/zmplayer/zmplayer.log";
    directory.Write("run.sh", std::string(DesktopRunFunctions()) + "player=$1; closer=$2; keytool=$3\nlog=" + log +
                                  "\n"
                                  "\"$player\" flood.zm -i -w 640 -h 400 2>program.log & program=$!\n"
                                  "wait_window 'Zevro Player 3 - Security Warning' || echo 'no box'\n"
                                  "\"$keytool\" press Escape\n"
                                  "wait_line $log 'was not allowed to use \"xcalc\"' || echo 'no refusal logged'\n"
                                  "close_window 'flood.zm - Zevro Player 3' \"$closer\" $program\n"
                                  "{ cat $log.1 2>/dev/null; cat $log; } >whole.log\n");
    std::string output;
    ASSERT_EQ(RunShell(DesktopRunCommand(directory.Path().string(),
                                         std::string(ZMPLAYER_PATH) + " " + X11_CLOSE_WINDOW_PATH + " " + X11_KEY_PATH),
                       &output),
              0)
        << output << DesktopRunLogs(directory);
    EXPECT_EQ(output, "") << DesktopRunLogs(directory);

    size_t floodBytes = 0, suppressed = 0, refused = 0, opened = 0;
    std::istringstream lines(directory.Read("whole.log"));
    for (std::string line; std::getline(lines, line);) {
        // "2024-05-01 14:03:07.250 " and then the entry, or "| " and its further line.
        ASSERT_GT(line.size(), 24u) << line;
        const std::string rest = line.substr(24);
        EXPECT_TRUE(rest.starts_with("[") || rest.starts_with("| ")) << line;
        // The forged entry only ever after the bar, as the script's text.
        const size_t forged = rest.find("[0020] src/shell/view");
        if (rest.starts_with("| "))
            EXPECT_EQ(forged, 26u) << line;
        else
            EXPECT_TRUE(forged == std::string::npos || forged == 0) << line;
        if (rest.find("SCRIPT: flood") != std::string::npos || rest.starts_with("| "))
            floodBytes += line.size() + 1;
        suppressed += rest.find("further output is not logged") != std::string::npos;
        refused += rest.find("flood.zm was not allowed to use \"xcalc\"") != std::string::npos;
        opened += rest.find("SCRIPT: flood 0") != std::string::npos;
    }
    EXPECT_EQ(opened, 1u);
    EXPECT_EQ(suppressed, 1u);
    EXPECT_EQ(refused, 1u);
    EXPECT_LE(floodBytes, static_cast<size_t>(CScriptOutputLog::kShareBytes));
    std::printf("the flood's share of the log: %zu bytes\n", floodBytes);
}

}  // namespace
