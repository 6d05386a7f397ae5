/*
 * Trims whole delimiters from both ends of its own copy of the text, then walks it by position.
 * GetToken reads up to the next delimiter without moving; Next steps past it or ends the walk.
 */
#include "foundation/text/Tokenizer.h"

// With "," the text ",,a,,b," is trimmed to "a,,b", which gives "a", an empty token and "b".
CTokenizer::CTokenizer(const CString& text, const CString& delimiter) : m_Delimiter(delimiter), m_Text(text)
{
    int32_t d = m_Delimiter.GetLength();
    if (d == 0)
        return;
    while (m_Text.GetLength() >= d && m_Text.Mid(0, d) == m_Delimiter)
        m_Text.Delete(0, d);
    while (m_Text.GetLength() >= d && m_Text.Mid(m_Text.GetLength() - d) == m_Delimiter)
        m_Text.SetLength(m_Text.GetLength() - d);
}

CString CTokenizer::GetToken() const
{
    if (m_Position == kNotFound)
        return CString();
    int32_t end = m_Delimiter.IsEmpty() ? kNotFound : m_Text.FindFrom(m_Delimiter, m_Position);
    if (end == kNotFound)
        return m_Text.Mid(m_Position);
    return m_Text.Mid(m_Position, end - m_Position);
}

void CTokenizer::Next()
{
    if (m_Position == kNotFound)
        return;
    // An empty delimiter would be found at the same place forever.
    int32_t at = m_Delimiter.IsEmpty() ? kNotFound : m_Text.FindFrom(m_Delimiter, m_Position);
    if (at == kNotFound) {
        m_Position = kNotFound;
        return;
    }
    m_Position = at + m_Delimiter.GetLength();
    if (m_Position > m_Text.GetLength())
        m_Position = kNotFound;
}
