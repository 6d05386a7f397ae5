// When the engine collects a presentation's garbage by itself, between the
// collections the presentation asks for.
//
// The engine collects once a heap, or the native memory counted against its
// objects, grows past a threshold, each grown with what stayed after the last
// collection. Its own thresholds (27 MB of heap, 38 MB of native memory) let a
// light script, whose handler gets a new small event object every frame, play
// for over an hour before its first collection, its resident memory growing
// all the while. The player's are a few megabytes: such garbage goes every few
// minutes in a collection of a few milliseconds, while a presentation that
// keeps much is collected as its own size calls for, the thresholds growing
// with what it keeps.
#pragma once

#include <cstdint>

struct CScriptCollectionThresholds {
    // In megabytes; 0 leaves the engine's own.
    uint32_t heapMegabytes = 2;
    uint32_t nativeMegabytes = 2;
};

// For the engines started after the call (each thread starts one when it
// first runs a script). Benchmarks compare with the engine's own (0, 0).
void SetScriptCollectionThresholds(const CScriptCollectionThresholds& thresholds);
CScriptCollectionThresholds GetScriptCollectionThresholds();

// The engine's collections on the calling thread since its engine started:
// how many, and how long they took in all and at most (milliseconds). All
// zero on a thread that runs no script. "capCount": those a presentation's
// script memory cap asked for, among them.
struct CScriptCollectionStats {
    uint32_t count = 0;
    double totalMs = 0;
    double longestMs = 0;
    uint32_t capCount = 0;
};
CScriptCollectionStats GetScriptCollectionStats();
