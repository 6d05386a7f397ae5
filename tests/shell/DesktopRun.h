// Driving the real program under Xvfb from a shell script. A sanitizer build
// starting on a machine busy with the rest of the suite can take minutes to
// show its window, so every wait is by the clock with room to spare, and each
// phase is logged with its time for a failure's report.
#pragma once

#include <string>

#include "XvfbRun.h"
#include "foundation/ScratchDirectory.h"
#include "shell/ShellCommand.h"

// Shell functions a test's script begins with:
//   say TEXT...                 logs a phase to phases.log
//   wait_window NAME SECONDS    waits for a window of that name
//   mark; within SECONDS        true while fewer than SECONDS have passed since mark
//   window_place NAME           prints the window's "x y width height"
//   window_crop NAME            prints it as a crop geometry, "WIDTHxHEIGHT+X+Y"
//   close_window NAME CLOSER PID
//                               closes the window as a window manager would; the
//                               program must then end by itself within 60 s; the
//                               program's exit status is the function's
inline const char* DesktopRunFunctions()
{
    return "say() { echo \"$(date +%T.%N | cut -c1-12) $*\" >>phases.log; }\n"
           "wait_window() {\n"
           "  end=$(($(date +%s) + $2))\n"
           "  while [ $(date +%s) -lt $end ]; do\n"
           "    xwininfo -name \"$1\" >/dev/null 2>&1 && { say window \"$1\"; return 0; }; sleep 0.2; done\n"
           "  say no window \"$1\"; return 1\n"
           "}\n"
           "mark() { marked=$(date +%s); }\n"
           "within() { [ $(date +%s) -lt $((marked + $1)) ]; }\n"
           "window_place() {\n"
           "  xwininfo -name \"$1\" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} "
           "/Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'\n"
           "}\n"
           "window_crop() { window_place \"$1\" | awk '{print $3 \"x\" $4 \"+\" $1 \"+\" $2}'; }\n"
           "close_window() {\n"
           "  \"$2\" \"$1\" 30000 || { say close failed; kill -9 $3; exit 3; }\n"
           "  say closed\n"
           "  end=$(($(date +%s) + 60))\n"
           "  while kill -0 $3 2>/dev/null && [ $(date +%s) -lt $end ]; do sleep 0.1; done\n"
           "  if kill -0 $3 2>/dev/null; then say still running; kill -9 $3; exit 4; fi\n"
           "  say ended\n"
           "  wait $3\n"
           "}\n"
           "say display $DISPLAY\n";
}

// The command that runs "run.sh ARGUMENTS" in FOLDER on a 1024 x 768 display
// of its own (its errors and the server's in run.log), with the program's
// settings, sockets and XDG folders kept in FOLDER; the whole run is bounded
// so that a hang fails.
inline std::string DesktopRunCommand(const std::string& folder, const std::string& arguments)
{
    return "cd '" + folder + "' && " + SanitizerOptions() + PrivateFolders(folder) +
           "SDL_AUDIODRIVER=dummy timeout -k 5 420 " + XvfbRun("1024x768x24") + "sh run.sh " + arguments + " 2>run.log";
}

// What a failed run left for its report.
inline std::string DesktopRunLogs(const CScratchDirectory& directory)
{
    std::string logs;
    for (const char* name : {"phases.log", "program.log", "run.log"})
        logs += std::string("--- ") + name + "\n" + directory.Read(name);
    return logs;
}
