// Reading the text forms of value types. They are read from the 8-bit form of
// the text (the low byte of each character), as they always have been, so a
// character outside Latin-1 reads as its low byte.
#pragma once

#include "foundation/text/CString.h"
#include "foundation/text/WideFormat.h"

template <class... Targets>
int32_t ScanNarrowForm(const CString& text, const char16_t* format, Targets... targets)
{
    CWideBuffer narrow(text.GetNarrowText());
    int result = ScanWide(narrow.GetText(), format, targets...);
    return result < 0 ? 0 : result;
}
