// Starting a program on a virtual X display of its own for a test. Each
// server takes a display number drawn at random from a wide range rather than
// the first free one: servers that all start by probing display 0 hand that
// number from one test to the next within milliseconds, and programs started
// there were seen failing to connect to a server that had just announced it.
// A number already taken makes the server exit, and another is drawn. The
// server writes its number (-displayfd) only once it accepts connections and
// does not reset when its first client (the readiness check) leaves; it goes
// when the program ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include "ChildRun.h"

// A command prefix: the words after it run with DISPLAY naming a new Xvfb
// with one screen of SCREEN ("640x480x24") and ZM_TEST_XVFB_PID its process
// (a test may end the server under its program). A server that exits at start or
// announces its display but takes no client within thirty seconds is replaced,
// up to five servers in all. When none comes up, the servers' output goes to the
// standard error and the exit code is 125; when the program fails, the
// output goes there too.
inline std::string XvfbRun(const std::string& screen)
{
    return "sh -c '"
           "folder=$(mktemp -d) || exit 125\n"
           "attempt=0\n"
           "while :; do\n"
           "  attempt=$((attempt + 1)); ready=no\n"
           "  number=$(($(od -An -N2 -tu2 /dev/urandom) % 30000 + 100))\n"
           "  Xvfb :$number -displayfd 5 -noreset -screen 0 \"$0\" -nolisten tcp 5>\"$folder/display\" "
           "2>>\"$folder/log\" & server=$!\n"
           "  tries=0\n"
           "  while [ $tries -le 600 ] && kill -0 $server 2>/dev/null; do\n"
           "    if grep -q \"^[0-9][0-9]*$\" \"$folder/display\"; then ready=yes; break; fi\n"
           "    tries=$((tries + 1)); sleep 0.1; done\n"
           "  display=:$number\n"
           "  tries=0\n"
           "  while [ $ready = yes ] && ! xdpyinfo -display $display >/dev/null 2>&1; do\n"
           "    tries=$((tries + 1)); if [ $tries -gt 150 ]; then ready=no; else sleep 0.2; fi; done\n"
           "  if [ $ready = yes ]; then break; fi\n"
           "  echo \"server $attempt on display $display did not start or took no client\" >>\"$folder/log\"\n"
           "  kill $server 2>/dev/null; wait $server 2>/dev/null\n"
           "  if [ $attempt -ge 5 ]; then cat \"$folder/log\" >&2; rm -rf \"$folder\"; exit 125; fi\n"
           "done\n"
           "DISPLAY=$display ZM_TEST_XVFB_PID=$server \"$@\"; code=$?\n"
           "if [ $code -ne 0 ]; then cat \"$folder/log\" >&2; fi\n"
           "kill $server 2>/dev/null; rm -rf \"$folder\"; exit $code' " +
           screen + " ";
}

// True in a program that XvfbRun started: the display is the test's own. A
// test that needs a display runs itself again there rather than on whatever
// display its environment names, so that it sees the same screen, window
// manager (none) and GL driver on every machine.
inline bool OnOwnDisplay()
{
    return std::getenv("ZM_TEST_XVFB_PID") != nullptr;
}

// Runs this test program again as a child on a display of its own (SCREEN as
// for XvfbRun), bounded by SECONDS, with ENVIRONMENT ("NAME=value" words)
// added and Qt on X; FILTER chooses the tests, the current one unless given.
// The child runs under the same leak check as this program; the race
// detector leaves out the desktop's libraries, as for the program itself.
inline CChildRun RunTestOnOwnDisplay(const std::string& screen, int seconds, const std::string& environment = "",
                                     std::string filter = "")
{
    if (filter.empty()) {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        filter = std::string(test->test_suite_name()) + "." + test->name();
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    return RunChild("TSAN_OPTIONS=suppressions=" ZM_TESTS_DIR "/shell/qt_tsan.supp QT_QPA_PLATFORM=xcb " + environment +
                    " timeout -k 5 " + std::to_string(seconds) + " " + XvfbRun(screen) + "'" + self +
                    "' '--gtest_filter=" + filter + "'");
}
