/*
 * Answers property lookups by identifier and by group from two arrays worked out at compile time
 * from kPropertyTable. One maps each identifier to its row, the other holds each group's first row
 * and row count. A static_assert on the group runs lets GetGroupProperties return a view straight
 * into the table.
 */
#include "properties/ids/PropertyTable.h"

namespace {

// Remote must stay the last enumerator, since its value sizes the array that group values index.
constexpr int32_t kGroupCount = static_cast<int32_t>(EPropertyGroup::Remote) + 1;

struct CGroupRun {
    int32_t first = 0;
    int32_t count = 0;
};

// Each group is one run of consecutive rows of the table.
constexpr std::array<CGroupRun, kGroupCount> MakeGroupRuns()
{
    std::array<CGroupRun, kGroupCount> runs{};
    for (int32_t i = 0; i < kPropertyCount; ++i) {
        CGroupRun& run = runs[static_cast<size_t>(kPropertyTable[i].group)];
        if (run.count == 0)
            run.first = i;
        ++run.count;
    }
    return runs;
}
constexpr std::array<CGroupRun, kGroupCount> kGroupRuns = MakeGroupRuns();

// A group with rows 3, 4 and 9 gets first 3 and count 3, so the walk over rows 3 to 5 meets
// another group at row 5 and the build stops.
consteval bool GroupsAreRuns()
{
    for (const CGroupRun& run : kGroupRuns) {
        if (run.count == 0)
            return false;
        for (int32_t i = run.first; i < run.first + run.count; ++i) {
            if (kPropertyTable[i].group != kPropertyTable[run.first].group)
                return false;
        }
    }
    return true;
}
static_assert(GroupsAreRuns(), "every group is one run of rows");

// Row of each number 0..201, -1 where the number names no property.
constexpr std::array<int16_t, kLastPropertyId + 1> MakeRowIndex()
{
    std::array<int16_t, kLastPropertyId + 1> rows{};
    for (int16_t& row : rows)
        row = -1;
    for (int32_t i = 0; i < kPropertyCount; ++i)
        rows[static_cast<size_t>(kPropertyTable[i].id)] = static_cast<int16_t>(i);
    return rows;
}
constexpr std::array<int16_t, kLastPropertyId + 1> kRowIndex = MakeRowIndex();

}  // namespace

const CPropertyInfo* FindPropertyInfo(int32_t id)
{
    // The range test must come first because id indexes kRowIndex; 0 passes it but maps to -1, as
    // identifiers start at 1.
    if (id < 0 || id > kLastPropertyId || kRowIndex[static_cast<size_t>(id)] < 0)
        return nullptr;
    return &kPropertyTable[kRowIndex[static_cast<size_t>(id)]];
}

std::span<const CPropertyInfo> GetGroupProperties(EPropertyGroup group)
{
    const CGroupRun& run = kGroupRuns[static_cast<size_t>(group)];
    return std::span<const CPropertyInfo>(kPropertyTable + run.first, static_cast<size_t>(run.count));
}
