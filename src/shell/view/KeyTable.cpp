/*
 * Translates between virtual keys and script key codes in both directions by searching one table,
 * which is expanded at compile time from runs of consecutive keys.
 */
#include "shell/view/KeyTable.h"

#include <array>
#include <cstddef>
#include <utility>

namespace {

using KeyPair = std::pair<int32_t, int32_t>;

// Runs of consecutive virtual keys that map onto consecutive key codes, in
// the order the table is searched.
struct KeyRun {
    int32_t firstVirtualKey;
    int32_t count;
    int32_t firstKeyCode;
};

// Virtual key 0x43 lies 2 into the run at 0x41, so its code is 65 + 2 = 67.
constexpr KeyRun kRuns[] = {
    {0x08, 2, 91},  {0x0C, 2, 93},  {0x10, 2, 95},  {0x13, 2, 97},  {0x1B, 1, 99},   {0x20, 10, 100},
    {0x2A, 1, 110}, {0x2C, 4, 111}, {0x30, 10, 48}, {0x41, 26, 65}, {0x60, 16, 115}, {0x70, 24, 131},
    {0x90, 2, 155}, {0xA0, 6, 157}, {0xBA, 7, 163}, {0xDB, 4, 170},
};

// The counts in kRuns add up to 119. A larger size would leave {0, 0} pairs, giving key 0 a code.
constexpr std::array<KeyPair, 119> MakeTable()
{
    std::array<KeyPair, 119> table{};
    std::size_t at = 0;
    for (const KeyRun& run : kRuns)
        for (int32_t i = 0; i < run.count; ++i)
            table[at++] = {run.firstVirtualKey + i, run.firstKeyCode + i};
    return table;
}

constexpr std::array<KeyPair, 119> kTable = MakeTable();

}  // namespace

int32_t VirtualKeyToKeyCode(int32_t virtualKey)
{
    for (const KeyPair& pair : kTable)
        if (pair.first == virtualKey)
            return pair.second;
    return -1;
}

int32_t KeyCodeToVirtualKey(int32_t keyCode)
{
    for (const KeyPair& pair : kTable)
        if (pair.second == keyCode)
            return pair.first;
    return -1;
}
