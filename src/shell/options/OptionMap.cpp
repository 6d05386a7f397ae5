/*
 * Holds option values as key and text pairs, at most one pair per key, each checked before it goes
 * in. The key picks the check in CheckFor, and both forms of Set as well as Merge end in the one
 * Set that applies it. A stored pair moves to the end of the list, so the list runs in the order
 * of the last accepted writes.
 */
#include "shell/options/OptionMap.h"

#include <algorithm>

namespace {

enum class Check { kAny, kDigits, kScale, kView, kRenderer, kNever };

// Keys 15 and 22 have no name in OptionKey: 15 takes digits and 22 takes nothing. The default
// covers free text such as file names and the border colour, which the map stores unchecked.
Check CheckFor(int32_t key)
{
    switch (key) {
        case OPTION_WIDTH:
        case OPTION_HEIGHT:
        case OPTION_PWIDTH:
        case OPTION_PHEIGHT:
        case OPTION_QUIET:
        case OPTION_DISABLE_EXIT:
        case OPTION_DISABLE_SWITCH:
        case OPTION_DISABLE_SPLASH:
        case OPTION_DISABLE_PLUGINS:
        case OPTION_DISABLE_PWNDS:
        case 15:
        case OPTION_COOP:
        case OPTION_SPEEDTEST:
            return Check::kDigits;
        case OPTION_SCALE:
            return Check::kScale;
        case OPTION_VIEW:
            return Check::kView;
        case OPTION_RENDERER:
            return Check::kRenderer;
        case 22:
            return Check::kNever;
        default:
            return Check::kAny;
    }
}

char16_t FoldAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

}  // namespace

bool IsDigitsOnly(const std::u16string& text)
{
    // The empty test is needed because all_of is true for no characters. Signs and blanks fail,
    // but the length is not limited, so the number may be too large for an int32_t.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

bool IsOneOfWords(const std::u16string& text, const std::vector<const char*>& words)
{
    for (const char* word : words) {
        const std::string narrow(word);
        // Equal lengths keep narrow[i] in range below and rule out prefixes: "asp" is not
        // "Aspect".
        if (narrow.size() != text.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < text.size() && same; ++i)
            same = FoldAscii(text[i]) == FoldAscii(static_cast<char16_t>(narrow[i]));
        if (same)
            return true;
    }
    return false;
}

bool COptionMap::Set(int32_t key, const std::string& value)
{
    return Set(key, CString::FromAnsi(value.c_str()));
}

bool COptionMap::Set(int32_t key, const CString& value)
{
    if (key < kFirstKey || key > kLastKey)
        return false;
    const std::u16string text = value.ToU16String();
    bool accepted = false;
    switch (CheckFor(key)) {
        case Check::kAny:
            accepted = true;
            break;
        case Check::kDigits:
            accepted = IsDigitsOnly(text);
            break;
        case Check::kScale:
            accepted = IsOneOfWords(text, {"Free", "Exact", "Aspect"});
            break;
        case Check::kView:
            accepted = IsOneOfWords(text, {"Normal", "Full", "Compact"});
            break;
        case Check::kRenderer:
            accepted = IsOneOfWords(text, {"GL", "DX7", "SW"});
            break;
        case Check::kNever:
            break;
    }
    if (!accepted)
        return false;
    // Reached only after the check, so a refused value leaves the old pair. The value must not be
    // a reference into m_Pairs, as the erase comes before the copy.
    std::erase_if(m_Pairs, [key](const auto& pair) { return pair.first == key; });
    m_Pairs.emplace_back(key, value);
    return true;
}

CString COptionMap::Get(int32_t key) const
{
    for (const auto& [pairKey, value] : m_Pairs)
        if (pairKey == key)
            return value;
    return CString();
}

bool COptionMap::Has(int32_t key) const
{
    return std::any_of(m_Pairs.begin(), m_Pairs.end(), [key](const auto& pair) { return pair.first == key; });
}

void COptionMap::Merge(const COptionMap& other)
{
    // Copied first: merging a map into itself must walk a list that stays put.
    const auto pairs = other.m_Pairs;
    // Pairs of the other map win: {2: 640, 6: Free} merged with {2: 800} becomes {6: Free, 2:
    // 800}.
    for (const auto& [key, value] : pairs)
        Set(key, value);
}
