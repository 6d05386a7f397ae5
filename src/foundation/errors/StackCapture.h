// Writes a thread's call stack as text, for exceptions and crash reports.
//
// Taking the return addresses is cheap; turning them into module, symbol and
// line text is not. Exceptions keep the addresses when they are raised and
// ask for the text only when someone reads it.
#pragma once

#include <cstddef>

// Fills frames with the calling thread's return addresses, innermost first;
// returns how many were written (at most maxFrames).
int CaptureStackFrames(void** frames, int maxFrames);

// One entry per frame, innermost first, leaving out the capture's and the
// throw machinery's own leading frames:
//   "0x%08X module: symbol + N bytes\n\t\tfile, Line N\n"
// Entries are appended while they fit; the buffer always ends up
// zero-terminated and never holds more than bufferSize bytes.
void FormatStackText(void* const* frames, int count, char* buffer, size_t bufferSize);

// The same for frames of another process (a crash saved to a file), whose
// modules lay where mapsText (that process's /proc/<pid>/maps) says.
void FormatStackTextFromMaps(void* const* frames, int count, const char* mapsText, char* buffer, size_t bufferSize);

// Both at once, for the calling thread.
void CaptureStackText(char* buffer, size_t bufferSize);
