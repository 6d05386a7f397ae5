// The lines that frame a crash dump, shared by its writer and its reader,
// and the name a dump has while a process offers it.
#pragma once

#include <unistd.h>

#include <string>

inline constexpr const char* kCrashDumpMagic = "ZMCRASH 1";
inline constexpr const char* kCrashDumpMapsLine = "maps";
inline constexpr const char* kCrashDumpEndLine = "ZMCRASH END";
inline constexpr int kCrashDumpMaxFrames = 256;

// A dump set aside while this process offers it: "<dump>.offering-<pid>".
inline constexpr const char* kCrashDumpOfferingMark = ".offering-";
inline std::string OfferingName(const std::string& dumpPath)
{
    return dumpPath + kCrashDumpOfferingMark + std::to_string(::getpid());
}
