// Marks of the program's way to its first frame, for the start-up benchmark
// (bench/startup_frame_bench.cpp) and anyone asking where a start spends its
// time. When ZM_STARTUP_MARKS names a file, the first mark of each phase
// appends a line "phase seconds" to it, the seconds read from the monotonic
// clock (the same clock a watching process reads). Otherwise a mark costs a
// look at one flag.
#pragma once

// phase: a short word without spaces, kept by the caller for the program's
// life (a literal).
void MarkStartup(const char* phase);
