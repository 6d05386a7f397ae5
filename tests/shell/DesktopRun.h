// Driving the real program under Xvfb from a shell script. Each step waits
// for the state it needs (a window, a line in a file, a colour on screen, a
// process ending) and goes on as soon as it is there; no verdict rests on how
// long a fixed pause lasts. The deadlines are generous: a sanitizer build
// starting on a machine busy with the rest of the suite can take minutes to
// show its window. Each phase is logged with its time for a failure's report.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "BuiltInScene.h"
#include "XvfbRun.h"
#include "foundation/ScratchDirectory.h"
#include "shell/ShellCommand.h"
#include "zmfile/writer/MediaFileSave.h"

// Writes the presentation the desktop tests play into the folder under that
// name: the built-in scene inside a red border (0x00BBGGRR), which a
// screenshot tells from anything else on the screen.
inline void SaveTestScene(const CScratchDirectory& directory, const std::string& name)
{
    SaveMediaFile(*BuildBuiltInScene("test", 0x000000C0u), directory.TextOf(name), EMediaFileIds::kGuids);
}

// Shell functions a test's script begins with. SECONDS, where it may be left
// out, is $patience: five minutes, which only a broken run reaches (a loaded
// machine was seen taking a minute and a half to show a window). A wait that
// runs out ends the run at once (fail): the steps after it would only wait
// in turn for what cannot come, and their failures would hide the first.
// The run's time limit (DesktopRunCommand) ends it the same way.
//   say TEXT...                 logs a phase to phases.log
//   fail TEXT...                ends the run: says "run ended: TEXT" in
//                               phases.log and on the output, kills what the
//                               script started and exits with status 9
//   try_for SECONDS WHAT COMMAND...
//                               runs COMMAND every fifth of a second until it
//                               succeeds; false when SECONDS passed first (for
//                               a step that asks again). WHAT names the state
//                               in phases.log either way
//   wait_for SECONDS WHAT COMMAND...
//                               the same; the run ends when SECONDS pass first
//   again SECONDS WHAT EACH ASK COMMAND...
//                               runs the shell text ASK, then waits up to EACH
//                               seconds for COMMAND; asks again until it
//                               succeeds, and the run ends when SECONDS pass
//   wait_window NAME [SECONDS]  waits for a mapped window of that name
//   wait_no_window NAME [SECONDS]
//                               waits until no mapped window has that name
//   line_count FILE             prints how many whole lines FILE has (0 when none)
//   wait_line FILE TEXT [SECONDS [AFTER]]
//                               waits for a line of FILE holding TEXT (a basic
//                               regular expression), among those after its
//                               first AFTER lines
//   wait_lines FILE TEXT COUNT [SECONDS [AFTER]]
//                               the same for COUNT such lines
//   popup_count                 prints how many menus (mapped windows that no
//                               window manager places) are open
//   wait_popups COUNT [SECONDS] waits until at least COUNT are open
//   wait_no_popup [SECONDS]     waits until none is open
//   ended PID                   true once the process is gone
//   shoot [FILE]                a screenshot of the whole screen (shot.png)
//   pixel X Y [FILE]            prints the screenshot's "R G B" at X Y, 0 to 255
//   near R G B R G B TOLERANCE  true when no channel differs by more
//   wait_shot SECONDS WHAT COMMAND...
//                               wait_for with a new shot.png before each try
//   window_painted NAME         true when a quarter of the window's part of
//                               shot.png or more is the widgets' light grey or
//                               white: a window not yet painted shows what lay
//                               under it
//   wait_pixel X Y R G B [TOLERANCE [SECONDS]]
//                               waits until the screen's pixel at X Y is near
//                               the colour (3 unless given); shot.png holds it
//   mark; within SECONDS        true while fewer than SECONDS have passed since mark
//   window_place NAME           prints the window's "x y width height"
//   window_crop NAME            prints it as a crop geometry, "WIDTHxHEIGHT+X+Y"
//   wait_place NAME PLACE [SECONDS]
//                               waits until window_place NAME prints PLACE
//   close_window NAME CLOSER PID
//                               closes the window as a window manager would; the
//                               program must then end by itself, with status 0
//   start_window_manager [SECONDS]
//                               starts openbox ($manager), which tells what it
//                               does with the input in openbox.log, and waits
//                               until it manages the screen
//   window_id NAME              prints the id of the shown window of that name
//   activate NAME [SECONDS]     asks the window manager to make the window of
//                               that name the active one, again and again,
//                               until it is
//   popups PID                  prints the process's popups shown: windows the
//                               window manager leaves alone (override-redirect),
//                               each with a space before it
//   new_popup PID " BEFORE "    true when a popup of the process shows that is
//                               none of those listed before (a menu opening);
//                               $menu is its id
//   popup_gone PID              true once the popup $menu no longer shows
inline const char* DesktopRunFunctions()
{
    return R"sh(patience=300
say() { echo "$(date +%T.%N | cut -c1-12) $*" >>phases.log; }
fail() {
  say "run ended: $*"; echo "run ended: $*"
  jobs -p >jobs.txt 2>/dev/null
  for job in $(cat jobs.txt); do kill -9 $job 2>/dev/null; done
  exit 9
}
trap 'fail "the run reached its time limit"' TERM
try_for() {
  local limit=$1 what=$2 began; shift 2; began=$(date +%s)
  until "$@"; do
    if [ $(date +%s) -ge $((began + limit)) ]; then say no "$what" within $limit s; return 1; fi
    sleep 0.2; done
  say "$what" after $(($(date +%s) - began)) s
}
wait_for() { try_for "$@" || fail "waited $1 s for $2"; }
again() {
  local limit=$1 what=$2 each=$3 ask=$4 began; shift 4; began=$(date +%s)
  while :; do
    eval "$ask"
    try_for "$each" "$what" "$@" && return 0
    [ $(date +%s) -lt $((began + limit)) ] || fail "asked for $what again and again for $limit s"
  done
}
viewable() { xwininfo -name "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
not_viewable() { ! viewable "$1"; }
wait_window() { wait_for "${2:-$patience}" "window $1" viewable "$1"; }
wait_no_window() { wait_for "${2:-$patience}" "no window $1" not_viewable "$1"; }
line_count() { cat "$1" 2>/dev/null | wc -l; }
has_lines() { [ $(tail -n +$(($4 + 1)) "$1" 2>/dev/null | grep -c -- "$2") -ge $3 ]; }
wait_lines() { wait_for "${4:-$patience}" "$3 of '$2' in $1" has_lines "$1" "$2" "$3" "${5:-0}"; }
wait_line() { wait_lines "$1" "$2" 1 "$3" "$4"; }
popup_count() {
  xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p' | while read -r id; do
    [ $(xwininfo -id $id 2>/dev/null | grep -c -e 'Override Redirect State: yes' -e 'Map State: IsViewable') = 2 ] && echo $id
  done | wc -l
}
has_popups() { [ $(popup_count) -ge $1 ]; }
wait_popups() { wait_for "${2:-$patience}" "$1 menus" has_popups "$1"; }
no_popup() { [ $(popup_count) = 0 ]; }
wait_no_popup() { wait_for "${1:-$patience}" "no menu" no_popup; }
ended() { ! kill -0 "$1" 2>/dev/null; }
shoot() { import -window root "PNG24:${1:-shot.png}"; }
pixel() {
  convert "${3:-shot.png}" -format "%[fx:int(255*p{$1,$2}.r+0.5)] %[fx:int(255*p{$1,$2}.g+0.5)] %[fx:int(255*p{$1,$2}.b+0.5)]\n" info:
}
near() {
  local difference
  for difference in $(($1 - $4)) $(($2 - $5)) $(($3 - $6)); do
    [ ${difference#-} -le $7 ] || return 1; done
}
shot_and() { shoot && "$@"; }
wait_shot() { local limit=$1 what=$2; shift 2; wait_for "$limit" "$what" shot_and "$@"; }
window_painted() {
  [ $(convert shot.png -crop "$(window_crop "$1")" +repage -fuzz 3% -fill white -opaque 'rgb(239,239,239)' -fill black +opaque white -format '%[fx:int(100*mean)]' info:) -ge 25 ]
}
pixel_near() { near $(pixel "$1" "$2") "$3" "$4" "$5" "$6"; }
wait_pixel() { wait_shot "${7:-$patience}" "pixel $1,$2 near $3 $4 $5" pixel_near "$1" "$2" "$3" "$4" "$5" "${6:-3}"; }
window_place() {
  xwininfo -name "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}
window_crop() { window_place "$1" | awk '{print $3 "x" $4 "+" $1 "+" $2}'; }
placed() { [ "$(window_place "$1" 2>/dev/null)" = "$2" ]; }
mark() { marked=$(date +%s); }
within() { [ $(date +%s) -lt $((marked + $1)) ]; }
wait_place() {
  try_for "${3:-$patience}" "$1 at $2" placed "$1" "$2" ||
    fail "waited ${3:-$patience} s for $1 at $2; it is at $(window_place "$1" 2>/dev/null)"
}
close_window() {
  local code
  "$2" "$1" $((patience * 1000)) || fail "$2 could not close $1"
  say closed
  wait_for $patience "end of the program" ended $3
  wait $3; code=$?
  [ $code = 0 ] || fail "the program ended with status $code"
}
managing() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
start_window_manager() {
  openbox --debug-focus >openbox.log 2>&1 & manager=$!
  wait_for "${1:-$patience}" "the window manager" managing
}
window_id() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
is_active() {
  local id; id=$(window_id "$1")
  [ -n "$id" ] && [ "$(xdotool getactivewindow 2>/dev/null)" = "$id" ]
}
activate() {
  activated=$1
  again "${2:-$patience}" "$1 active" 5 'xdotool windowactivate "$(window_id "$activated")" 2>/dev/null' is_active "$1"
}
popups() {
  for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' && printf ' %s' "$w"; done
}
new_popup() {
  local w
  for w in $(popups "$1"); do case "$2" in *" $w "*) ;; *) menu=$w; return 0;; esac; done
  return 1
}
popup_gone() { case " $(popups "$1") " in *" $menu "*) return 1;; esac; }
say display $DISPLAY
)sh";
}

// The command that runs "run.sh ARGUMENTS" in FOLDER on a display of its own
// (1024 x 768 unless the screen is given; its errors and the server's in
// run.log), with the program's settings, sockets and XDG folders kept in
// FOLDER; the whole run is bounded (by 20 minutes, within the test's own
// limit) so that a hang fails.
inline std::string DesktopRunCommand(const std::string& folder, const std::string& arguments,
                                     const std::string& screen = "1024x768x24")
{
    return "cd '" + folder + "' && " + SanitizerOptions() + PrivateFolders(folder) +
           "SDL_AUDIODRIVER=dummy timeout -k 5 1200 " + XvfbRun(screen) + "sh run.sh " + arguments + " 2>run.log";
}

// What a failed run left for its report: the lines that say why (a wait
// that ran out, a sanitizer's report), then each log whole.
inline std::string DesktopRunLogs(const CScratchDirectory& directory)
{
    std::string logs;
    for (const char* name : {"phases.log", "program.log", "run.log", "openbox.log"})
        logs += std::string("--- ") + name + "\n" + directory.Read(name);
    return "why:\n" + ReasonLines(logs) + logs;
}

// Copies a screenshot or log of the run out of its scratch folder, for a
// look at what the run showed, only when ZM_TEST_KEEP names a folder to keep
// them in: otherwise a test writes nothing outside its scratch folder.
inline void KeepForALook(const CScratchDirectory& directory, const std::string& name, const std::string& as)
{
    const char* keep = std::getenv("ZM_TEST_KEEP");
    if (keep == nullptr || *keep == '\0')
        return;
    std::error_code ignored;
    std::filesystem::copy_file(directory.Of(name), std::filesystem::path(keep) / as,
                               std::filesystem::copy_options::overwrite_existing, ignored);
}

// Milliseconds since midnight of a phase's time in phases.log ("HH:MM:SS.mmm"
// then the phase, as say writes it); -1 when the phase is not there.
inline long long PhaseTime(const std::string& phases, const std::string& phase)
{
    std::istringstream lines(phases);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() > 13 && line.compare(13, phase.size(), phase) == 0) {
            int hours = 0, minutes = 0, seconds = 0, millis = 0;
            if (std::sscanf(line.c_str(), "%d:%d:%d.%d", &hours, &minutes, &seconds, &millis) == 4)
                return ((hours * 60LL + minutes) * 60 + seconds) * 1000 + millis;
        }
    }
    return -1;
}

// The earlier state functions, kept for the scripts written with them: each
// waits until a deadline in seconds, logs what it saw to phases.log and
// answers false once the deadline passed, leaving the run going (after
// DesktopRunFunctions, whose functions of the same names they replace; new
// scripts use those, which end the run):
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
