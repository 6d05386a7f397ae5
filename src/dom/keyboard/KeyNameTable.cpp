/*
 * Holds the fixed table that pairs key names with key codes and hands it out as a read-only span.
 * The array size is written by hand, so a new row needs the 121 raised with it; a size larger than
 * the list would add rows whose name is null. Names must stay distinct when lower-cased, because
 * the keyboard object's map keeps only the first of two equal names.
 */
#include "dom/keyboard/KeyNameTable.h"

#include <array>

namespace {

// clang-format off
constexpr std::array<CKeyNameRow, 121> kKeyNames = {{
    {"zero", 48}, {"one", 49}, {"two", 50}, {"three", 51}, {"four", 52},
    {"five", 53}, {"six", 54}, {"seven", 55}, {"eight", 56}, {"nine", 57},
    {"a", 65}, {"b", 66}, {"c", 67}, {"d", 68}, {"e", 69}, {"f", 70}, {"g", 71},
    {"h", 72}, {"i", 73}, {"j", 74}, {"k", 75}, {"l", 76}, {"m", 77}, {"n", 78},
    {"o", 79}, {"p", 80}, {"q", 81}, {"r", 82}, {"s", 83}, {"t", 84}, {"u", 85},
    {"v", 86}, {"w", 87}, {"x", 88}, {"y", 89}, {"z", 90},
    {"back", 91}, {"tab", 92}, {"clear", 93}, {"return", 94}, {"ret", 94},
    {"shift", 95}, {"control", 96}, {"pause", 97}, {"capital", 98}, {"escape", 99},
    {"space", 100}, {"prior", 101}, {"next", 102}, {"end", 103}, {"home", 104},
    {"left", 105}, {"up", 106}, {"right", 107}, {"down", 108},
    {"select", 109}, {"print", 110}, {"snapshot", 111}, {"insert", 112},
    {"del", 113}, {"delete", 113}, {"help", 114},
    {"numpad0", 115}, {"numpad1", 116}, {"numpad2", 117}, {"numpad3", 118}, {"numpad4", 119},
    {"numpad5", 120}, {"numpad6", 121}, {"numpad7", 122}, {"numpad8", 123}, {"numpad9", 124},
    {"multiply", 125}, {"add", 126}, {"separator", 127}, {"subtract", 128}, {"decimal", 129},
    {"divide", 130},
    {"f1", 131}, {"f2", 132}, {"f3", 133}, {"f4", 134}, {"f5", 135}, {"f6", 136},
    {"f7", 137}, {"f8", 138}, {"f9", 139}, {"f10", 140}, {"f11", 141}, {"f12", 142},
    {"f13", 143}, {"f14", 144}, {"f15", 145}, {"f16", 146}, {"f17", 147}, {"f18", 148},
    {"f19", 149}, {"f20", 150}, {"f21", 151}, {"f22", 152}, {"f23", 153}, {"f24", 154},
    {"numLock", 155}, {"scroll", 156},
    {"lshift", 157}, {"rshift", 158}, {"lcontrol", 159}, {"rcontrol", 160}, {"lmenu", 161}, {"rmenu", 162},
    {"semicolon", 163}, {"equals", 164}, {"comma", 165}, {"minus", 166}, {"period", 167},
    {"forwardslash", 168}, {"tilde", 169},
    {"openbracket", 170}, {"backwardslash", 171}, {"closebracket", 172}, {"quote", 173},
}};
// clang-format on

}  // namespace

// The span views an array with static storage, so callers may keep it for the life of the program.
// Two pairs of names share a code, so the 121 rows cover 119 codes and a search by code can meet
// two rows: 94 belongs to both "return" and "ret".
std::span<const CKeyNameRow> GetKeyNameTable()
{
    return kKeyNames;
}
