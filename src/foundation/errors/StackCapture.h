// Writes the calling thread's call stack as text, for exceptions and crash
// reports.
#pragma once

#include <cstddef>

// One entry per frame, innermost first, leaving out this function's own frames:
//   "0x%08X module: symbol + N bytes\n\t\tfile, Line N\n"
// Entries are appended while they fit; the buffer always ends up
// zero-terminated and never holds more than bufferSize bytes.
void CaptureStackText(char* buffer, size_t bufferSize);
