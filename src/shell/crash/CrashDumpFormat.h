// The lines that frame a crash dump, shared by its writer and its reader.
#pragma once

inline constexpr const char* kCrashDumpMagic = "ZMCRASH 1";
inline constexpr const char* kCrashDumpMapsLine = "maps";
inline constexpr const char* kCrashDumpEndLine = "ZMCRASH END";
inline constexpr int kCrashDumpMaxFrames = 256;
