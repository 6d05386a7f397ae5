/*
 * Keeps one table of pointer shapes and one current index for the whole process. LoadCursors fills
 * the table through ShapeOf and has to run before SetCursorIndex, which looks the shape up and
 * hands it to the window backend. The table, the loaded flag and the index share one mutex.
 * Pointer positions bypass this state and go straight to the backend.
 */
#include "shell/view/CursorModule.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "foundation/errors/ZVException.h"

namespace {

// The desktop cursors' ids, as the frame names them.
constexpr int32_t kSystemArrow = 32512;
constexpr int32_t kSystemIBeam = 32513;
constexpr int32_t kSystemWait = 32514;
constexpr int32_t kSystemCross = 32515;
constexpr int32_t kSystemSizeNwSe = 32642;
constexpr int32_t kSystemSizeNeSw = 32643;
constexpr int32_t kSystemSizeWE = 32644;
constexpr int32_t kSystemSizeNS = 32645;
constexpr int32_t kSystemSizeAll = 32646;
constexpr int32_t kSystemNo = 32648;
constexpr int32_t kSystemHelp = 32651;
// The program's own: a pointing hand and a grabbing hand.
constexpr int32_t kOwnPointingHand = 148;
constexpr int32_t kOwnClosedHand = 146;

// The place in this list is the index callers pass, so the order must stay: index 1 hides the
// pointer, index 4 is the pointing hand, index 14 the wait cursor. An entry dropped from the end
// would still compile and hide the pointer, since the default id is -1.
constexpr CCursorEntry kFrameCursors[CCursorModule::kCursorCount] = {
    {kSystemArrow, true},      {-1, false},
    {kSystemArrow, true},      {kSystemCross, true},
    {kOwnPointingHand, false}, {kOwnClosedHand, false},
    {kSystemHelp, true},       {kSystemIBeam, true},
    {kSystemNo, true},         {kSystemSizeAll, true},
    {kSystemSizeNeSw, true},   {kSystemSizeNS, true},
    {kSystemSizeNwSe, true},   {kSystemSizeWE, true},
    {kSystemWait, true},
};

// Shared by every frame thread.
struct CursorState {
    std::mutex lock;
    bool loaded = false;
    std::array<ECursorShape, CCursorModule::kCursorCount> shapes{};
    int32_t current = 0;
};

CursorState& State()
{
    // Built on the first call; the language makes that safe when several threads arrive together.
    static CursorState state;
    return state;
}

}  // namespace

std::span<const CCursorEntry> CCursorModule::GetFrameCursors()
{
    return kFrameCursors;
}

ECursorShape CCursorModule::ShapeOf(const CCursorEntry& entry)
{
    // Tested before the system flag, so -1 hides the pointer for both kinds of entry.
    if (entry.id == -1)
        return ECursorShape::kHidden;
    if (!entry.system) {
        if (entry.id == kOwnPointingHand)
            return ECursorShape::kPointingHand;
        if (entry.id == kOwnClosedHand)
            return ECursorShape::kClosedHand;
        return ECursorShape::kArrow;
    }
    switch (entry.id) {
        case kSystemIBeam:
            return ECursorShape::kIBeam;
        case kSystemWait:
            return ECursorShape::kWait;
        case kSystemCross:
            return ECursorShape::kCross;
        case kSystemSizeNwSe:
            return ECursorShape::kSizeNwSe;
        case kSystemSizeNeSw:
            return ECursorShape::kSizeNeSw;
        case kSystemSizeWE:
            return ECursorShape::kSizeWE;
        case kSystemSizeNS:
            return ECursorShape::kSizeNS;
        case kSystemSizeAll:
            return ECursorShape::kSizeAll;
        case kSystemNo:
            return ECursorShape::kForbidden;
        case kSystemHelp:
            return ECursorShape::kWhatsThis;
        // The plain arrow's id has no case of its own and lands here with the unknown ids.
        default:
            return ECursorShape::kArrow;
    }
}

void CCursorModule::LoadCursors(std::span<const CCursorEntry> entries)
{
    CursorState& state = State();
    std::lock_guard hold(state.lock);
    if (state.loaded)
        return;
    // Set even for an empty span, so the first call fixes the table whatever it brings.
    state.loaded = true;
    // Places the span does not reach stay hidden: with 3 entries, indices 3 to 14 show no pointer.
    state.shapes.fill(ECursorShape::kHidden);
    const size_t count = std::min(entries.size(), static_cast<size_t>(kCursorCount));
    for (size_t i = 0; i < count; ++i)
        state.shapes[i] = ShapeOf(entries[i]);
}

bool CCursorModule::AreLoaded()
{
    CursorState& state = State();
    std::lock_guard hold(state.lock);
    return state.loaded;
}

int32_t CCursorModule::SetCursorIndex(IWindowBackend& backend, ViewWindowId view, int32_t index)
{
    CursorState& state = State();
    ECursorShape shape;
    int32_t before;
    {
        std::lock_guard hold(state.lock);
        // Comes before the range check, so an index out of range raises too while nothing is
        // loaded.
        ZV_CHECK(state.loaded, 0x80004005u, "cursors used before they were loaded");
        // The index is shared by all views, so the answer may stem from a call made for another
        // view.
        before = state.current;
        if (index < 0 || index >= kCursorCount)
            return before;
        state.current = index;
        // Copied while the lock is held, because the backend is called after its release; a
        // backend that came back into this module would otherwise block on the same mutex.
        shape = state.shapes[static_cast<size_t>(index)];
    }
    // Qt shows a new shape at once; no nudge of the pointer is needed.
    backend.SetViewCursor(view, shape);
    return before;
}

int32_t CCursorModule::GetCursorIndex()
{
    CursorState& state = State();
    std::lock_guard hold(state.lock);
    return state.current;
}

void CCursorModule::GetCursorPosition(IWindowBackend& backend, ViewWindowId view, int32_t& x, int32_t& y)
{
    x = y = -1;
    // Set again on failure, so that a half-written position does not reach the caller.
    if (!backend.GetViewCursorPosition(view, x, y))
        x = y = -1;
}

void CCursorModule::SetCursorPosition(IWindowBackend& backend, ViewWindowId view, int32_t x, int32_t y)
{
    backend.SetViewCursorPosition(view, x, y);
}

void CCursorModule::ResetForTest()
{
    CursorState& state = State();
    std::lock_guard hold(state.lock);
    // With the flag cleared, the next LoadCursors fills the table again, and SetCursorIndex raises
    // until then.
    state.loaded = false;
    state.shapes.fill(ECursorShape::kArrow);
    state.current = 0;
}
