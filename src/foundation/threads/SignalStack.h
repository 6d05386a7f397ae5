// A stack of its own for signal handlers on each thread, so that a handler
// still runs when the thread has overflowed its stack. The crash handler
// turns them on for the process; from then on every thread the program
// starts takes one at its start (CThread does so itself; a thread made
// otherwise calls EnsureThreadSignalStack first) and gives it back at its end.
#pragma once

#include <cstddef>

// Turns signal stacks on for the process and gives the calling thread one.
void EnableThreadSignalStacks();
bool AreThreadSignalStacksEnabled();
// The calling thread's stack, made once while signal stacks are on; kept
// until the thread ends, when the stack it had before comes back.
void EnsureThreadSignalStack();
// The size of each stack, without its guard page.
size_t GetThreadSignalStackSize();
