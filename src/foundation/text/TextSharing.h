// Equal texts made while a sharing table is in use on a thread share one
// text block, as copies of one string do. A load's components repeat the same
// short texts (their behaviours' parameter names and descriptions, their
// names): those kept as made share one block per distinct text. Sharing is
// invisible to the strings' holders: a string changes only its own copy, as
// after any copy, and a holder that keeps its texts to itself (a property
// container storing a value) still makes its own.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "foundation/text/CString.h"

class CTextSharing {
public:
    // Longer texts (scripts, documents) seldom repeat: they are not kept.
    static constexpr int32_t kLongestShared = 64;

    CTextSharing() = default;
    CTextSharing(const CTextSharing&) = delete;
    CTextSharing& operator=(const CTextSharing&) = delete;

    // Lets go of every text kept; the strings made from them stay as they are.
    void Clear();

    // Makes the table the calling thread's for as long as it lives (the one
    // in use before comes back after it). Only that thread touches the table
    // meanwhile: its owner keeps other threads out.
    class CUse {
    public:
        explicit CUse(CTextSharing& table);
        CUse(const CUse&) = delete;
        CUse& operator=(const CUse&) = delete;
        ~CUse();

    private:
        CTextSharing* m_Previous;
    };

    // The text as a string: one that shares the block of an equal text made
    // before through the thread's table, when one is in use and the text is
    // short; a new string otherwise.
    static CString Make(const char16_t* text, int32_t length);

private:
    CString Find(const char16_t* text, int32_t length);

    // Keys view the texts of the strings they map to: those strings are
    // never changed, so their blocks stay as they are while the table holds them.
    std::unordered_map<std::u16string_view, CString> m_Texts;
};
