// The text of one face in the font catalogue's registry cache: file name,
// face name, style name, face index in decimal, "true" or "false" for italic
// and for bold, each followed by a comma. A comma inside a field is written
// "\," and a backslash "\\", so names holding either read back whole.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"

struct CFontRecord {
    CString path;  // the font file's full path
    CString fileName;
    CString faceName;
    CString styleName;
    int32_t faceIndex = 0;
    bool italic = false;
    bool bold = false;

    bool operator==(const CFontRecord&) const = default;
};

CString EncodeFontEntry(const CFontRecord& record);
// Fills every field but the path. Missing fields stay empty or zero, and a
// face index that is not a decimal number reads as 0.
CFontRecord DecodeFontEntry(const CString& entry);
