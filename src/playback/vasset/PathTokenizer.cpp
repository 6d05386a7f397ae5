#include "playback/vasset/PathTokenizer.h"

#include <string>

CPathTokenizer::CPathTokenizer(const CString& path, char16_t separator, char16_t escape)
    : m_Path(path), m_Separator(separator), m_Escape(escape), m_Length(path.GetLength())
{
}

CString CPathTokenizer::Peek()
{
    const char16_t* text = m_Path.GetText();
    std::u16string name;
    // An escape character just appended that nothing has used yet.
    bool pendingEscape = false;
    int32_t i = m_Position;
    for (; i < m_Length; ++i) {
        const char16_t c = text[i];
        if (c == m_Separator) {
            if (!pendingEscape) {
                ++i;  // the separator belongs to this name
                break;
            }
            name.back() = m_Separator;
            pendingEscape = false;
        } else if (c == m_Escape && pendingEscape) {
            pendingEscape = false;  // the pair is one escape character
        } else {
            name.push_back(c);
            pendingEscape = c == m_Escape;
        }
    }
    m_PeekEnd = i;
    return CString(name.c_str(), static_cast<int32_t>(name.size()));
}

CString CPathTokenizer::Consume()
{
    CString name = Peek();
    m_Position = m_PeekEnd;
    m_PeekEnd = -1;
    return name;
}
