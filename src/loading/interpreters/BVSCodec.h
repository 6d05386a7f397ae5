// Between a behaviour (through its IBehavior wrapper) and its BEHAVIOR
// document, by way of the canonical-form behaviour description, whose reader
// and writer define the document. Record texts travel with fixed capacities:
// a longer text arrives cut to one character less.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"

class CDataInputStream;
class CDataOutputStream;
class IBehavior;

class BVSDecoder {
public:
    // Name, script text, script type, version, then parameters, actions
    // with their parameters, and events, in that order. A document that is
    // not well formed reads through the reader's error path; a value that
    // does not convert raises.
    static void Decode(IBehavior& behavior, const CString& document);
    // The stream to its end, each byte one character. Read failures raise
    // 0x80044845, except an I/O failure after at least one byte, which ends
    // the text there.
    static void ReadText(CDataInputStream& in, CString& text);
};

class BVSEncoder {
public:
    static void Encode(IBehavior& behavior, CString& document);
    // A null buffer raises 0x80044846; a count of 0 writes nothing.
    static void WriteBytes(CDataOutputStream& out, const void* buffer, int32_t count);
    // Each character as its low byte.
    static void WriteText(CDataOutputStream& out, const CString& text);
    static void EncodeToStream(CDataOutputStream& out, IBehavior& behavior);
};
