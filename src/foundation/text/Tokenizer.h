// CTokenizer splits a text at a delimiter of one or more characters.
// Delimiters at the start and end are trimmed first; two delimiters in a row
// give an empty token, and an empty text gives one empty token.
//
//   for (CTokenizer t(text, u","); t.HasMore(); t.Next()) use(t.GetToken());
#pragma once

#include "foundation/text/CString.h"

class CTokenizer {
public:
    // An empty delimiter leaves the whole text as the one token.
    CTokenizer(const CString& text, const CString& delimiter);

    bool HasMore() const { return m_Position != kNotFound; }
    CString GetToken() const;
    void Next();

private:
    int32_t m_Position = 0;  // start of the current token; kNotFound after the last
    CString m_Delimiter;
    CString m_Text;
};
