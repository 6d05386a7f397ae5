// The real program under Xvfb with a window manager, as a user switching to
// another window and back: a presentation pauses while the program has not
// the input, keys held as it leaves are up for scripts, and scripts tell the
// left Shift key from the right one.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/ScratchDirectory.h"
#include "presentations/ScriptFixtures.h"
#include "shell/DesktopRun.h"

namespace {

// What the presentation's script wrote, line by line.
std::vector<std::string> ScriptLines(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        for (const char* mark : {"keys ", "clock ", "phase "})
            if (const size_t at = line.find(mark); at != std::string::npos)
                lines.push_back(line.substr(at));
    return lines;
}

TEST(DesktopFocus, TheProgramPausesWithoutTheInputAndItsScriptsSeeKeysAsTheyAre)
{
    if (!ToolsPresent("Xvfb openbox xdotool xmessage"))
        GTEST_SKIP() << "Xvfb, openbox, xdotool and xmessage are needed (packages xvfb, openbox, xdotool, x11-utils)";
    CScratchDirectory directory;
    // Every frame the keys when they change, and the clock.
    const std::vector<uint8_t> show = tracetest::ScriptedPresentation(
        {u"var n = 0, last = '';\n"
         u"function onUpdate() {\n"
         u"  if (n++ == 0) scene.context.maxTime = 100000;\n"
         u"  var keys = 'lshift=' + Key.lshift.pressed + ' rshift=' + Key.rshift.pressed +\n"
         u"             ' shift=' + Key.shift.pressed + ' a=' + Key.a.pressed;\n"
         u"  if (keys != last) { output('keys ' + keys); last = keys; }\n"
         u"  output('clock ' + Math.round(scene.context.contextTime * 1000));\n"
         u"}\n"});
    directory.Write("show.zm", std::string(show.begin(), show.end()));
    // Each phase is marked in the program's own log, where the script
    // writes; each step waits there for what it caused (the keys as the
    // script sees them, the control thread pausing and playing again),
    // looking only at the lines that came after the step began. The time
    // away is kept for the clock's check.
    directory.Write(
        "run.sh", std::string(DesktopRunFunctions()) +
                      "keytool=$3; key() { \"$keytool\" \"$1\" \"$2\"; }\n"
                      "log=script.log; from=0\n"
                      "here() { from=$(line_count $log); }\n"
                      "seen() { wait_line $log \"$1\" 120 $from; }\n"
                      "phase() { echo \"phase $1\" >> $log; say \"$1\"; }\n"
                      "none='lshift=false rshift=false shift=false a=false'\n"
                      // What the window manager and the server say has the
                      // input, for the report of a run that waits in vain.
                      "focus() { say \"active $(xdotool getactivewindow 2>/dev/null) focus "
                      "$(xdotool getwindowfocus -f 2>/dev/null) player $player\"; }\n"
                      // An activation the window manager does not carry out
                      // (it decides by focus rules of its own), or one the
                      // program missed, is asked for again until the program
                      // plays: from the other window each time, since asking
                      // a window that already has the input changes nothing.
                      // Who had the input is logged before each request.
                      "come_back() {\n"
                      "  again 300 'the program playing' 20 'focus; activate other 60; xdotool windowactivate $player' "
                      "has_lines $log "
                      "'OnPauseEvent::PLAYSTATE_PLAY' 1 $from\n"
                      "}\n"
                      "start_window_manager\n"
                      "ZM_LOG=$log \"$1\" \"$PWD/show.zm\" -i -coop 1 2>program.log & program=$!\n"
                      "title='show.zm - Zevro Player 3'\n"
                      "wait_window \"$title\"\n"
                      // The search for the id can miss a window that is there (the
                      // window manager may be framing it): asked until known.
                      "known() { player=$(window_id \"$title\"); [ -n \"$player\" ]; }\n"
                      "wait_for 60 \"the id of $title\" known\n"
                      "here; activate \"$title\"\n"
                      "wait_lines $log 'clock [0-9]' 2 120 $from\n"
                      "phase left\n"
                      "here; key Shift_L down; seen 'keys lshift=true rshift=false shift=true a=false'\n"
                      "here; key Shift_L up; seen \"keys $none\"\n"
                      "phase right\n"
                      "here; key Shift_R down; seen 'keys lshift=false rshift=true shift=true a=false'\n"
                      "here; key Shift_R up; seen \"keys $none\"\n"
                      "phase held\n"
                      "here; key a down; seen 'keys lshift=false rshift=false shift=false a=true'\n"
                      // The window manager may give the new window the input as it maps it.
                      "here; xmessage -title other 'another program' & other=$!\n"
                      "wait_window other\n"
                      "activate other\n"
                      "seen 'OnPauseEvent::PLAYSTATE_PAUSE'\n"
                      "phase away; left=$(date +%s%N)\n"
                      "key a up; shoot away.png\n"
                      // How long the program is left: what the clock must not count.
                      "sleep 3\n"
                      "phase back; echo $((($(date +%s%N) - left) / 1000000)) > away.txt\n"
                      "here; come_back; focus\n"
                      "wait_lines $log 'clock [0-9]' 2 120 $from\n"
                      "seen \"keys $none\"\n"
                      "phase end\n"
                      "kill $other\n"
                      "close_window \"$title\" \"$2\" $program\n"
                      "kill $manager\n");
    const std::string command = DesktopRunCommand(
        directory.Path().string(), std::string(ZMPLAYER_PATH) + " " + X11_CLOSE_WINDOW_PATH + " " + X11_KEY_PATH);
    std::string output;
    ASSERT_EQ(RunShell(command, &output), 0) << output << DesktopRunLogs(directory);
    // Kept for a look (ZM_TEST_KEEP): the other program in front.
    KeepForALook(directory, "away.png", "desktop_focus_away.png");
    const std::vector<std::string> lines = ScriptLines(directory.Read("script.log"));
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";

    // The keys as the script saw them in each phase, in order.
    auto keysIn = [&](const std::string& phase) {
        std::vector<std::string> keys;
        bool inside = false;
        for (const std::string& line : lines) {
            if (line.rfind("phase ", 0) == 0)
                inside = line == "phase " + phase;
            else if (inside && line.rfind("keys ", 0) == 0)
                keys.push_back(line.substr(5));
        }
        return keys;
    };
    // A held key repeats on the desktop: only the states seen count, and
    // the last of each phase.
    auto seen = [](const std::vector<std::string>& keys, const std::string& state) {
        return std::find(keys.begin(), keys.end(), state) != keys.end();
    };
    const std::string none = "lshift=false rshift=false shift=false a=false";
    const std::vector<std::string> left = keysIn("left");
    EXPECT_TRUE(seen(left, "lshift=true rshift=false shift=true a=false")) << all;
    EXPECT_FALSE(seen(left, "lshift=false rshift=true shift=true a=false")) << all;
    EXPECT_EQ(left.empty() ? "" : left.back(), none) << all;
    const std::vector<std::string> right = keysIn("right");
    EXPECT_TRUE(seen(right, "lshift=false rshift=true shift=true a=false")) << all;
    EXPECT_FALSE(seen(right, "lshift=true rshift=false shift=true a=false")) << all;
    EXPECT_EQ(right.empty() ? "" : right.back(), none) << all;
    // "a" is down while the program has the input; once another window takes
    // it, every key counts as up, which may be logged before "away" begins.
    const std::vector<std::string> held = keysIn("held");
    EXPECT_TRUE(seen(held, "lshift=false rshift=false shift=false a=true")) << all;
    // "a" was let go in the other window: up for the script once back.
    EXPECT_EQ(keysIn("back"), std::vector<std::string>{none}) << all;

    // The clock: none while away (beyond a frame already on its way once
    // the pause was taken), and on from where it stood once back.
    auto clocksIn = [&](const std::string& phase) {
        std::vector<int> clocks;
        bool inside = false;
        for (const std::string& line : lines) {
            if (line.rfind("phase ", 0) == 0)
                inside = line == "phase " + phase;
            else if (inside && line.rfind("clock ", 0) == 0)
                clocks.push_back(std::stoi(line.substr(6)));
        }
        return clocks;
    };
    const std::vector<int> before = clocksIn("held");
    const std::vector<int> away = clocksIn("away");
    const std::vector<int> back = clocksIn("back");
    ASSERT_FALSE(before.empty()) << all;
    ASSERT_FALSE(back.empty()) << all;
    EXPECT_LE(away.size(), 1u) << all;
    const int stopped = away.empty() ? before.back() : away.back();
    // The clock goes on from where it stopped: had it counted the time
    // away, it would have moved by at least that much.
    const int awayMs = std::stoi("0" + directory.Read("away.txt"));
    EXPECT_GE(awayMs, 3000);
    EXPECT_LT(back.front() - stopped, awayMs) << all;
    EXPECT_GT(back.back(), back.front()) << all;
}

}  // namespace
