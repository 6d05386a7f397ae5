/*
 * Pairs a fixed table of script classes with an array of init and release callbacks, matched by
 * position: a class id finds its row, and the row's index picks the callback slot. Slots are read
 * and written under one lock. Registering and releasing each walk a copy of the slots, so
 * callbacks run in table order and see nothing installed after the copy was taken.
 */
#include "script/engine/ScriptClassTable.h"

#include <array>
#include <mutex>

namespace {

// clang-format off
constexpr std::array<CScriptClassRow, 35> kRows = {{
    {"XMLNode", 21, true},          {"XML", 22, true},              {"Window", 11, false},
    {"Mouse", 8, false},            {"Color", 1, true},             {"Vector", 2, true},
    {"Vector2", 3, true},           {"ReadOnlyVector", 4, false},   {"Matrix", 7, true},
    {"Rotation", 6, true},          {"presentation", 9, false},     {"context", 10, false},
    {"collection", 17, false},      {"yyz", 19, false},             {"Key", 18, false},
    {"EventSource", 23, false},     {"ZVEvent", 13, true},          {"Vertex", 24, true},
    {"Memory", 26, false},          {"scene", 0x1000001, false},    {"Behavior", 0x1000400, true},
    {"AnimationTrack", 0x1000200, false}, {"Group", 0x3000004, true}, {"Image", 0x1000020, true},
    {"Text", 0x3004000, true},      {"Material", 0x1000010, true},  {"Model", 0x3000008, true},
    {"Music", 0x1000100, true},     {"Sound", 0x3000800, true},     {"Video", 0x1001020, true},
    {"Camera", 0x3000080, true},    {"Light", 0x3000040, true},     {"Layer", 0x3000002, true},
    {"2112", 20, false},            {"Asset", 16, true},
}};
// clang-format on

// Installed at start-up, read by every presentation's DOM manager.
std::mutex g_Mutex;
// Starts with null callbacks as constant data, so a class may install itself from another file's
// static initialiser, whatever order those run in.
std::array<CScriptClassRegistration, kRows.size()> g_Registrations{};

}  // namespace

std::span<const CScriptClassRow> GetScriptClassRows()
{
    return kRows;
}

const CScriptClassRow* FindScriptClassRow(int32_t classId)
{
    // The ids in the table are distinct, so the first match is the only one.
    for (const CScriptClassRow& row : kRows) {
        if (row.classId == classId)
            return &row;
    }
    return nullptr;
}

bool InstallScriptClassRegistration(int32_t classId, CScriptClassRegistration registration)
{
    const CScriptClassRow* row = FindScriptClassRow(classId);
    if (!row)
        return false;
    std::lock_guard<std::mutex> lock(g_Mutex);
    // The distance from the first row is the slot: id 22 is found in the second row, so it gives
    // slot 1. Installing again under the same id replaces the earlier callbacks.
    g_Registrations[static_cast<size_t>(row - kRows.data())] = registration;
    return true;
}

CScriptClassRegistration GetScriptClassRegistration(int32_t classId)
{
    const CScriptClassRow* row = FindScriptClassRow(classId);
    if (!row)
        return {};
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_Registrations[static_cast<size_t>(row - kRows.data())];
}

size_t RegisterScriptClasses(CScriptContext* context, CGlobalScriptObject* global)
{
    std::array<CScriptClassRegistration, kRows.size()> registrations;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        // Copied so that the callbacks run with the mutex free; one that installed or looked up a
        // registration would otherwise lock a non-recursive mutex twice.
        registrations = g_Registrations;
    }
    size_t count = 0;
    for (const CScriptClassRegistration& registration : registrations) {
        // An empty slot is skipped and not counted.
        if (registration.init) {
            registration.init(context, global, nullptr);
            ++count;
        }
    }
    return count;
}

void ReleaseScriptClasses()
{
    std::array<CScriptClassRegistration, kRows.size()> registrations;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        registrations = g_Registrations;
    }
    for (const CScriptClassRegistration& registration : registrations) {
        // Tested apart from init, as a registration may carry either callback without the other.
        if (registration.release)
            registration.release();
    }
}
