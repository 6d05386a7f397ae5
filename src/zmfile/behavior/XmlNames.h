// What XML text can carry, judged as the parser judges a UTF-16 text: the
// names of elements and attributes, and the characters of texts and values.
// A tree built from pieces these accept writes a text that parses back.
#pragma once

#include <string_view>

// One name as the parser reads element and attribute names (no namespace
// processing, so colons count as name characters).
bool IsXmlName(std::u16string_view name);

// Every character is one XML carries, raw or as a reference: no control
// character but tab, line feed and carriage return, neither U+FFFE nor
// U+FFFF, and surrogates only as pairs.
bool IsXmlText(std::u16string_view text);
