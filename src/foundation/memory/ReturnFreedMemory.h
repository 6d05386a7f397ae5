// Hands the heap's free pages back to the system. The heap keeps what a
// program frees for its next allocations; after a large structure goes
// (a loaded file's tree once its presentation is made) that can be megabytes
// the program will not ask for again soon, still counted as its own.
#pragma once

void ReturnFreedMemoryToSystem();
