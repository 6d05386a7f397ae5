// Splits an asset path into names. The separator ends a name unless the escape
// character stands right before it, which then gives way to the separator; a
// doubled escape character is one escape character in the name; an escape
// character before anything else stays in the name. With "." and "\":
// "a.b\.c.d" holds a, b.c and d; "x\\.y" holds x\ and y. An empty text holds
// no name, and a text ending in a separator ends with the name before it.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"

class CPathTokenizer {
public:
    CPathTokenizer(const CString& path, char16_t separator, char16_t escape);

    // A name remains to be read.
    bool HasMore() const { return m_Position < m_Length; }
    // The next name, left to be read again.
    CString Peek();
    // Moves past the next name and answers it.
    CString Consume();

private:
    CString m_Path;
    char16_t m_Separator;
    char16_t m_Escape;
    int32_t m_Position = 0;
    // Where the name Peek read ends (after its separator); -1 before a Peek.
    int32_t m_PeekEnd = -1;
    int32_t m_Length;
};
