/*
 * Translates the TYPE and PUBLISHLEVEL keywords to numbers and back. TYPE has one table for
 * reading and two for writing, because several keywords read as the same kind and subtype, while
 * writing picks a keyword by number. PUBLISHLEVEL uses a single table both ways.
 */
#include "zmfile/behavior/BehaviorKeywords.h"

#include <array>

#include "zmfile/cf/CFBehaviorRecords.h"
#include "zmfile/cf/CFValue.h"

namespace {

struct TypeKeyword {
    std::u16string_view keyword;
    BehaviorParamType type;
};

// FONT, for example, reads as a STRING without a subtype, so BehaviorTypeKeyword later gives
// STRING for it.
constexpr std::array<TypeKeyword, 19> kReadTypes = {{
    {u"FLOAT", {CCFValue::FLOAT, kParamSubtypeNone}},
    {u"BOOLEAN", {CCFValue::BOOLEAN, kParamSubtypeNone}},
    {u"LONG", {CCFValue::LONG, kParamSubtypeNone}},
    {u"VECTOR2", {CCFValue::VECTOR2, kParamSubtypeNone}},
    {u"VECTOR", {CCFValue::VECTOR3, kParamSubtypeNone}},
    {u"ROTATION", {CCFValue::ROTATION, kParamSubtypeNone}},
    {u"COLOR", {CCFValue::COLOR, kParamSubtypeNone}},
    {u"STRING", {CCFValue::STRING, kParamSubtypeNone}},
    {u"LIST", {CCFValue::STRINGLIST, kParamSubtypeNone}},
    {u"OBJECT", {CCFValue::STRING, kParamSubtypeObject}},
    {u"MULTILINE", {CCFValue::STRING, kParamSubtypeMultiline}},
    {u"EVENTSOURCE", {CCFValue::STRING, kParamSubtypeNone}},
    {u"PROPERTY", {CCFValue::STRING, kParamSubtypeNone}},
    {u"ACTION", {CCFValue::STRING, kParamSubtypeNone}},
    {u"TIMECONTEXT", {CCFValue::STRING, kParamSubtypeNone}},
    {u"TIMELABEL", {CCFValue::STRING, kParamSubtypeNone}},
    {u"FONT", {CCFValue::STRING, kParamSubtypeNone}},
    {u"FONTSIZE", {CCFValue::STRING, kParamSubtypeNone}},
    {u"DEPENDENT", {CCFValue::STRING, kParamSubtypeNone}},
}};

// Indexed by kind and by subtype; an empty entry has no keyword.
constexpr std::array<std::u16string_view, 11> kKindKeywords = {
    u"", u"FLOAT", u"BOOLEAN", u"LONG", u"VECTOR2", u"VECTOR", u"ROTATION", u"COLOR", u"", u"STRING", u"LIST",
};
// The position is the subtype number, so the order must not change: 1 gives OBJECT and 8 gives
// MULTILINE.
constexpr std::array<std::u16string_view, 11> kSubtypeKeywords = {
    u"NONE",      u"OBJECT", u"EVENTSOURCE", u"PROPERTY",  u"ACTION",   u"TIMECONTEXT",
    u"TIMELABEL", u"FONT",   u"MULTILINE",   u"DEPENDENT", u"FONTSIZE",
};
constexpr std::array<std::u16string_view, 6> kPublishLevels = {
    u"", u"HIDDEN", u"BASIC", u"INTERMEDIATE", u"ADVANCED", u"SHARED",
};

// A number outside the table gives the same empty text as an entry without a keyword.
template <size_t N>
std::u16string_view At(const std::array<std::u16string_view, N>& table, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < N ? table[static_cast<size_t>(index)] : std::u16string_view();
}

}  // namespace

bool FindBehaviorParamType(std::u16string_view keyword, BehaviorParamType& out)
{
    // The table holds upper-case keywords, so a copy is raised before the comparison: "Vector2"
    // becomes VECTOR2. On a miss out keeps its old contents.
    std::u16string upper(keyword);
    for (char16_t& c : upper) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    for (const TypeKeyword& entry : kReadTypes) {
        if (entry.keyword == upper) {
            out = entry.type;
            return true;
        }
    }
    return false;
}

std::u16string_view BehaviorTypeKeyword(int32_t kind, int32_t subtype)
{
    return subtype != kParamSubtypeNone ? At(kSubtypeKeywords, subtype) : At(kKindKeywords, kind);
}

int32_t ParsePublishLevel(std::u16string_view keyword)
{
    // The search starts past the empty first entry, so an empty keyword matches nothing and reads
    // as BASIC, as does "hidden" in lower case.
    for (int32_t level = kPublishHidden; level <= kPublishShared; ++level) {
        if (keyword == kPublishLevels[static_cast<size_t>(level)])
            return level;
    }
    return kPublishBasic;
}

std::u16string_view PublishLevelKeyword(int32_t level)
{
    return At(kPublishLevels, level);
}
