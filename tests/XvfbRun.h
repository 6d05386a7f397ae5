// Starting a program on a virtual X display of its own for a test. The
// server is started with -displayfd: it takes the first free display number
// under its own lock and writes the number only once it accepts connections,
// so tests side by side never share a display and nothing starts before its
// display is there. The server goes when the program ends.
#pragma once

#include <string>

// A command prefix: the words after it run with DISPLAY naming a new Xvfb
// with one screen of SCREEN ("640x480x24"). When the server does not come up
// within a minute, its output goes to the standard error and the exit code
// is 125.
inline std::string XvfbRun(const std::string& screen)
{
    return "sh -c '"
           "folder=$(mktemp -d) || exit 125\n"
           "Xvfb -displayfd 5 -screen 0 \"$0\" -nolisten tcp 5>\"$folder/display\" 2>\"$folder/log\" & server=$!\n"
           "tries=0\n"
           "while ! grep -q \"^[0-9][0-9]*$\" \"$folder/display\"; do\n"
           "  tries=$((tries + 1))\n"
           "  if [ $tries -gt 600 ] || ! kill -0 $server 2>/dev/null; then\n"
           "    cat \"$folder/log\" >&2; kill $server 2>/dev/null; rm -rf \"$folder\"; exit 125; fi\n"
           "  sleep 0.1; done\n"
           "DISPLAY=:$(cat \"$folder/display\") \"$@\"; code=$?\n"
           "kill $server; rm -rf \"$folder\"; exit $code' " +
           screen + " ";
}
