// The keywords of a behaviour description's parameter attributes: TYPE
// (value kind and subtype) and PUBLISHLEVEL.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct BehaviorParamType {
    int32_t kind;     // CCFValue kind
    int32_t subtype;  // ECFParamSubtype
};

// Reading TYPE: the keyword's kind and subtype, matched without regard to
// ASCII letter case. Only OBJECT and MULTILINE keep their subtype; the other
// subtype keywords read as a plain STRING. False for an unknown keyword.
bool FindBehaviorParamType(std::u16string_view keyword, BehaviorParamType& out);

// Writing TYPE: the subtype's keyword when the subtype is not 0, else the
// kind's keyword; empty for a number with no keyword.
std::u16string_view BehaviorTypeKeyword(int32_t kind, int32_t subtype);

// Reading PUBLISHLEVEL: exact keywords only; anything else is BASIC (2).
int32_t ParsePublishLevel(std::u16string_view keyword);
// Writing PUBLISHLEVEL: empty for a level with no keyword.
std::u16string_view PublishLevelKeyword(int32_t level);
