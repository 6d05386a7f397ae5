// The text fields of the records that interface wrappers exchange with
// interpreters: a caller's buffer and its capacity in UTF-16 units, the
// terminator included.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"

struct RecordText {
    char16_t* buffer = nullptr;
    int32_t capacity = 0;
};

// At most capacity - 1 units of the text, then a terminator; nothing for a
// null buffer or a capacity below 1. Every character, "%" too, is copied as
// it is.
void CopyToRecord(const CString& text, const RecordText& field);
// The text up to its terminator, or up to the capacity when there is none;
// empty for a null buffer.
CString ReadFromRecord(const RecordText& field);
