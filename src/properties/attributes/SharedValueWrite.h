// Writing a value into the shared object a stored attribute already holds.
//
// The four shared kinds (vector2, vector3, colour, rotation) are handles: every
// holder of one object sees what is written into it. A property or parameter
// write therefore keeps the stored object and gives it the new value's
// numbers, so that the holders stay bound, and never adopts the caller's object.
#pragma once

class CAttribute;

// True when both are of one shared kind and hold an object each, and the
// value's numbers went into the stored object; otherwise false with nothing
// changed, and the caller stores the value as it stores any other.
bool WriteSharedThrough(CAttribute& stored, const CAttribute& value);
