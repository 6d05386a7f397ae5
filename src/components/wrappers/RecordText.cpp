/*
 * Copies text between a CString and a caller's fixed buffer, with the field's capacity as the
 * bound in both directions.
 */
#include "components/wrappers/RecordText.h"

#include <algorithm>
#include <string>

void CopyToRecord(const CString& text, const RecordText& field)
{
    if (!field.buffer || field.capacity < 1)
        return;
    // One unit is kept for the terminator: "abcdef" into capacity 4 gives count 3, and the
    // terminator lands in buffer[3].
    const int32_t count = std::min(text.GetLength(), field.capacity - 1);
    std::copy_n(text.GetText(), count, field.buffer);
    field.buffer[count] = u'\0';
}

CString ReadFromRecord(const RecordText& field)
{
    if (!field.buffer || field.capacity < 1)
        return CString();
    const char16_t* end = std::find(field.buffer, field.buffer + field.capacity, u'\0');
    return CString(field.buffer, static_cast<int32_t>(end - field.buffer));
}
