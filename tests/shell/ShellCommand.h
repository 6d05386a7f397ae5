// Running the real program from the shell tests: a shell command with its
// output, and the sanitizer settings the program runs under.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>

// Runs a shell command; its exit status, or -1 when it did not exit normally.
inline int RunShell(const std::string& command, std::string* output = nullptr)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[512];
    size_t read = 0;
    while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        if (output != nullptr)
            output->append(buffer, read);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True when every program named (the names separated by blanks) is on the PATH:
// the tests that drive the program on a display skip without their tools.
inline bool ToolsPresent(const std::string& programs)
{
    std::string command = "true";
    std::istringstream names(programs);
    for (std::string name; names >> name;)
        command += " && command -v " + name + " >/dev/null 2>&1";
    return RunShell(command) == 0;
}

// The program's GL driver is unloaded when Qt closes the display at exit, so
// its few per-process allocations reach the leak report with no module to
// name them by; leaks of the program's own code are checked by the unit tests.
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
