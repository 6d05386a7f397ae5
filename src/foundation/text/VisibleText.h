// A text a presentation chose, made safe to show in the program's own
// questions: every character that would show as nothing, as a blank, or
// would move what follows (controls, format and bidirectional marks,
// separators, blanks other than the plain one, unpaired surrogates,
// non-characters) is written as "⟨U+XXXX⟩", and a plain blank at either
// end or next to another as "␣". The two marks themselves are written the
// first way, so the result reads back one way only.
#pragma once

#include <string>

#include "foundation/text/CString.h"

std::u16string MakeTextVisible(std::u16string_view text);
// The same without the blank marks: only what would show as nothing, as a
// blank, or would move what follows is written out ("a b" stays "a b"). A
// line of the program's log is written this way.
std::u16string MakeHiddenCharactersVisible(std::u16string_view text);
inline CString MakeTextVisible(const CString& text)
{
    return CString(MakeTextVisible(std::u16string_view(text.GetText(), static_cast<size_t>(text.GetLength()))));
}
