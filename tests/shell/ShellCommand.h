// Running the real program from the shell tests: the sanitizer settings it
// runs under and the folders it keeps to itself.
#pragma once

#include <string>

#include "ChildRun.h"

// No leak check for the program itself: it unloads the GL driver when Qt
// closes the display at exit, so the driver's per-process allocations would
// reach the report with no module to name them by (and which driver a machine
// has, and what it keeps, is the machine's). Leaks of the program's own code
// are checked by the test programs, which keep outside libraries loaded to
// their end, also in their runs on a display of their own.
inline std::string SanitizerOptions()
{
    const std::string folder = SHELL_TEST_DIR;
    return "LSAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=suppressions=" + folder + "/qt_tsan.supp ";
}

// The program's own folders inside a test's scratch folder: the settings store,
// the request sockets, the XDG data and config homes (the ".zm" association)
// and the state home (the log).
// A session bus address that fails at once: without one, Qt's accessibility
// start-up has the bus library fork a launcher from the already threaded
// program, and a child stuck before its exec hangs the program's GUI thread.
inline std::string PrivateFolders(const std::string& folder)
{
    return "ZM_CONFIG_HOME='" + folder + "/config' XDG_RUNTIME_DIR='" + folder + "' XDG_DATA_HOME='" + folder +
           "/data' XDG_CONFIG_HOME='" + folder + "/config' XDG_STATE_HOME='" + folder +
           "/state' DBUS_SESSION_BUS_ADDRESS='unix:path=" + folder + "/no-session-bus' ";
}
