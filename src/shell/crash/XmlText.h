// Pieces of the report document as well-formed XML, whatever the text holds:
// markup characters escaped, "]]>" split across CDATA sections, and
// characters XML cannot carry (controls, lone surrogates) replaced.
#pragma once

#include <string>

#include "foundation/text/CString.h"

// Appends ` name="value"` with the value escaped.
void AppendXmlAttribute(std::u16string& out, const char16_t* name, const std::u16string& value);
void AppendXmlAttribute(std::u16string& out, const char16_t* name, const CString& value);
void AppendXmlAttribute(std::u16string& out, const char16_t* name, const std::string& utf8Value);
// Appends the text as one or more CDATA sections.
void AppendCData(std::u16string& out, const std::u16string& text);
void AppendTabs(std::u16string& out, int count);
std::u16string ToU16(const std::string& utf8);
