// Starting a program on a virtual X display of its own for a test. The
// server is started with -displayfd: it takes the first free display number
// under its own lock and writes the number only once it accepts connections,
// so tests side by side never share a display and nothing starts before its
// display is there. The server goes when the program ends.
#pragma once

#include <string>

// A command prefix: the words after it run with DISPLAY naming a new Xvfb
// with one screen of SCREEN ("640x480x24"). A server that announced its
// display but takes no client within ten seconds is replaced, up to three
// servers in all. When none comes up, the servers' output goes to the
// standard error and the exit code is 125; when the program fails, the
// output goes there too.
inline std::string XvfbRun(const std::string& screen)
{
    return "sh -c '"
           "folder=$(mktemp -d) || exit 125\n"
           "attempt=0\n"
           "while :; do\n"
           "  attempt=$((attempt + 1)); ready=no\n"
           "  Xvfb -displayfd 5 -screen 0 \"$0\" -nolisten tcp 5>\"$folder/display\" 2>>\"$folder/log\" & server=$!\n"
           "  tries=0\n"
           "  while [ $tries -le 600 ] && kill -0 $server 2>/dev/null; do\n"
           "    if grep -q \"^[0-9][0-9]*$\" \"$folder/display\"; then ready=yes; break; fi\n"
           "    tries=$((tries + 1)); sleep 0.1; done\n"
           "  display=:$(cat \"$folder/display\")\n"
           "  tries=0\n"
           "  while [ $ready = yes ] && ! xdpyinfo -display $display >/dev/null 2>&1; do\n"
           "    tries=$((tries + 1)); if [ $tries -gt 50 ]; then ready=no; else sleep 0.2; fi; done\n"
           "  if [ $ready = yes ]; then break; fi\n"
           "  echo \"server $attempt on display $display took no client\" >>\"$folder/log\"\n"
           "  kill $server 2>/dev/null; wait $server 2>/dev/null\n"
           "  if [ $attempt -ge 3 ]; then cat \"$folder/log\" >&2; rm -rf \"$folder\"; exit 125; fi\n"
           "done\n"
           "DISPLAY=$display \"$@\"; code=$?\n"
           "if [ $code -ne 0 ]; then cat \"$folder/log\" >&2; fi\n"
           "kill $server; rm -rf \"$folder\"; exit $code' " +
           screen + " ";
}
