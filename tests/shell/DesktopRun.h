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

// The command that runs "run.sh ARGUMENTS" in FOLDER on a display of its own
// (1024 x 768 unless the screen is given; its errors and the server's in
// run.log), with the program's settings, sockets and XDG folders kept in
// FOLDER; the whole run is bounded so that a hang fails.
inline std::string DesktopRunCommand(const std::string& folder, const std::string& arguments,
                                     const std::string& screen = "1024x768x24")
{
    return "cd '" + folder + "' && " + SanitizerOptions() + PrivateFolders(folder) +
           "SDL_AUDIODRIVER=dummy timeout -k 5 420 " + XvfbRun(screen) + "sh run.sh " + arguments + " 2>run.log";
}

// What a failed run left for its report.
inline std::string DesktopRunLogs(const CScratchDirectory& directory)
{
    std::string logs;
    for (const char* name : {"phases.log", "program.log", "run.log"})
        logs += std::string("--- ") + name + "\n" + directory.Read(name);
    return logs;
}

// Shell functions that wait for a state of the desktop or the program, each
// until a deadline in seconds; each logs what it saw to phases.log and
// answers false once the deadline passed (after DesktopRunFunctions):
//   start_window_manager SECONDS
//                               starts openbox ($manager) and waits until it
//                               manages the screen
//   wait_lines FILE TEXT COUNT SECONDS
//                               until FILE holds COUNT lines or more that contain TEXT
//   wait_place NAME PLACE SECONDS
//                               until window_place NAME prints PLACE
//   activate NAME SECONDS       until the window manager has made the window
//                               of that name the active one
//   popups PID                  prints the process's popups shown: windows the
//                               window manager leaves alone (override-redirect),
//                               each with a space before it
//   wait_menu shown PID SECONDS " BEFORE "
//                               until a popup of the process shows that is none of
//                               those listed before (a menu opening); $menu is its id
//   wait_menu gone PID SECONDS  until the popup $menu no longer shows
inline const char* DesktopStateFunctions()
{
    return "start_window_manager() {\n"
           "  openbox >/dev/null 2>&1 & manager=$!\n"
           "  end=$(($(date +%s) + $1))\n"
           "  while [ $(date +%s) -lt $end ]; do\n"
           "    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && "
           "{ say window manager; return 0; }; sleep 0.2; done\n"
           "  say no window manager; return 1\n"
           "}\n"
           "wait_lines() {\n"
           "  end=$(($(date +%s) + $4))\n"
           "  while [ $(date +%s) -lt $end ]; do\n"
           "    [ \"$(grep -cF -- \"$2\" \"$1\" 2>/dev/null)\" -ge \"$3\" ] 2>/dev/null && "
           "{ say \"$3 lines: $2\"; return 0; }; sleep 0.1; done\n"
           "  say \"not $3 lines: $2\"; return 1\n"
           "}\n"
           "wait_place() {\n"
           "  end=$(($(date +%s) + $3))\n"
           "  while [ $(date +%s) -lt $end ]; do\n"
           "    [ \"$(window_place \"$1\" 2>/dev/null)\" = \"$2\" ] && { say place \"$2\"; return 0; }; sleep 0.1; "
           "done\n"
           "  say place \"$(window_place \"$1\" 2>/dev/null)\" not \"$2\"; return 1\n"
           "}\n"
           "activate() {\n"
           "  end=$(($(date +%s) + $2))\n"
           "  while [ $(date +%s) -lt $end ]; do\n"
           "    id=$(xdotool search --onlyvisible --name \"^$1\\$\" 2>/dev/null | head -1)\n"
           "    if [ -n \"$id\" ]; then\n"
           "      [ \"$(xdotool getactivewindow 2>/dev/null)\" = \"$id\" ] && { say active \"$1\"; return 0; }\n"
           "      xdotool windowactivate \"$id\" 2>/dev/null; fi\n"
           "    sleep 0.2; done\n"
           "  say not active \"$1\"; return 1\n"
           "}\n"
           "popups() {\n"
           "  for w in $(xdotool search --onlyvisible --pid \"$1\" 2>/dev/null); do\n"
           "    xwininfo -id \"$w\" 2>/dev/null | grep -q 'Override Redirect State: yes' && printf ' %s' \"$w\"; done\n"
           "}\n"
           "wait_menu() {\n"
           "  end=$(($(date +%s) + $3))\n"
           "  while [ $(date +%s) -lt $end ]; do\n"
           "    now=\" $(popups \"$2\") \"\n"
           "    if [ $1 = shown ]; then\n"
           "      for w in $now; do case \"$4\" in *\" $w \"*) ;; *) menu=$w; say menu shown $w; return 0;; esac; "
           "done\n"
           "    else\n"
           "      case \"$now\" in *\" $menu \"*) ;; *) say menu gone $menu; return 0;; esac\n"
           "    fi\n"
           "    sleep 0.05; done\n"
           "  say menu not $1, popups:$now; return 1\n"
           "}\n";
}
