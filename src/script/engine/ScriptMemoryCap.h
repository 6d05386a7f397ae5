// The cap on one presentation's script memory (adapter-internal).
//
// What counts is what the engine itself counts for the presentation's zone:
// its collected heap and what its things hold beside it (buffers, string
// characters, elements, and the bytes natives declare they hold). The cap is
// kept in three ways:
// - the buffer constructors (ArrayBuffer and the typed arrays, guarded when a
//   script first names one of them) ask before they allocate;
// - a running script is checked as it grows (after each collection and on
//   the watchdog's tick, at its next step);
// - before refusing, the zone is collected, so garbage does not count; but
//   not again until a share of the cap has been allocated since (or a while
//   has passed), and after it the zone must be a share below the cap.
// Past the cap the script gets the engine's out-of-memory failure.
#pragma once

#include <cstdint>

#include "script/engine/JsAdapter.h"

namespace ScriptMemoryCap {

// The slots the cap keeps past the engine's own on the global's class.
constexpr uint32_t kGlobalSlots = 4;

// Sets the cap of the global's presentation (0: none). False when the
// engine's counters could not be made.
bool SetCap(JSContext* cx, JS::HandleObject global, uint64_t bytes);

// The zone's bytes as the engine counts them now.
double MeasureBytes(JSContext* cx, JS::HandleObject global);

// True when the presentation may hold that many bytes more; otherwise false
// with the engine's out-of-memory failure pending.
bool Reserve(JSContext* cx, JS::HandleObject global, double bytes);

// The global class's resolve hook: the standard classes, and the guard of
// the buffer constructors once one of them is resolved under a cap.
bool ResolveGlobal(JSContext* cx, JS::HandleObject global, JS::HandleId id, bool* resolved);

}  // namespace ScriptMemoryCap
