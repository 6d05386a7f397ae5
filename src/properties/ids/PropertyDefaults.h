// The default attribute of every property identifier: process-wide, built once
// on first use (safely from any thread) and read-only from then on. Defaults of
// the shared kinds each own a value block that nothing else refers to when built.
#pragma once

#include <cstdint>

#include "properties/attributes/Attribute.h"

// The table's default of an identifier, the same object for every class that
// has it; null for a number that names no property.
const CAttribute* FindPropertyDefault(int32_t id);

// The two defaults that depend on the class: a camera's position (0, 0, -600)
// and a sound's loop flag (true). Each is its own immutable attribute, so a
// pointer handed out once keeps its value and kind.
const CAttribute& GetCameraPositionDefault();
const CAttribute& GetSoundLoopDefault();
