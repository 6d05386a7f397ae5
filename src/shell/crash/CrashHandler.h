// Crash capture: fatal signals write the stack, the signal and the module map
// into a file opened at start, then end the process with the signal's default
// action. The handler does nothing else (no dialog, no mail, no allocation):
// the report is offered at the next start, from the dump (CrashDump.h). When
// several threads fault at once, the first writes the dump and the others
// wait for it to end the process, so a crash leaves one whole dump.
#pragma once

#include <string>

// Creates "crash-<pid>.dump" (another free name when that one is taken) in
// folder, made private (MakePrivateFolder) and never followed through a
// link, and installs the handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT and SIGTRAP on signal stacks of their own, this thread's and every
// thread's started from now on. A second call replaces the first. False, with
// the handlers left alone, for an empty folder or one that cannot be private.
bool InstallCrashHandler(const std::string& folder);
// Restores the earlier handlers and removes this run's (empty) dump file.
void UninstallCrashHandler();
// The dump file of this run, "" when none is installed.
std::string GetCrashDumpPath();
