// Crash capture: fatal signals write the stack, the signal and the module map
// into a file opened at start, then end the process with the signal's default
// action. The handler does nothing else (no dialog, no mail, no allocation):
// the report is offered at the next start, from the dump (CrashDump.h).
#pragma once

#include <string>

// Opens "crash-<pid>.dump" in folder (made when missing) and installs the
// handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT and SIGTRAP on an
// alternate stack. A second call replaces the first. False when the file
// cannot be opened (the handlers are then left alone).
bool InstallCrashHandler(const std::string& folder);
// Restores the earlier handlers and removes this run's (empty) dump file.
void UninstallCrashHandler();
// The dump file of this run, "" when none is installed.
std::string GetCrashDumpPath();
