// The process's cursor table: loaded once, a cursor chosen by index shows
// its shape over the view, and the pointer's position in view pixels.
#include "shell/view/CursorModule.h"

#include <gtest/gtest.h>

#include "foundation/errors/ZVException.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "shell/app/MessageLoop.h"
#include "shell/view/PlayerView.h"

namespace {

// Receives the view's events and drops them, since these tests only look at the cursor. Each test
// declares it before the view and destroys the view before it goes out of scope.
class CViewEventsStub : public IViewWindowEvents {
public:
    void OnViewInput(const CViewInputEvent&) override {}
    void OnViewResized(int32_t, int32_t) override {}
};

class CursorModuleTest : public testing::Test {
protected:
    // The table and the current index belong to the process, not to a fixture. Without a reset on
    // both sides, a table loaded by one test would make the next test's load count for nothing.
    void SetUp() override { CCursorModule::ResetForTest(); }
    void TearDown() override { CCursorModule::ResetForTest(); }

    // Looks at the first view only, which is enough because each test creates one. With no view,
    // at() throws.
    ECursorShape ShownCursor() const { return backend.GetViews().at(0).cursor; }

    CHeadlessWindowBackend backend;
    ViewWindowId view = kNoWindow;
};

TEST_F(CursorModuleTest, EachIndexShowsItsShapeAndOthersChangeNothing)
{
    CViewEventsStub events;
    view = backend.CreateViewWindow(backend.CreateFrameWindow(nullptr, {0, 0, 320, 240}), &events);
    // Before the table is loaded an index is an error.
    EXPECT_THROW(CCursorModule::SetCursorIndex(backend, view, 3), CZVExceptionClass);
    CCursorModule::LoadCursors(CCursorModule::GetFrameCursors());
    // The expected shape for each index in order; 0 and 2 both show the arrow.
    const ECursorShape shapes[CCursorModule::kCursorCount] = {
        ECursorShape::kArrow,        ECursorShape::kHidden,     ECursorShape::kArrow,     ECursorShape::kCross,
        ECursorShape::kPointingHand, ECursorShape::kClosedHand, ECursorShape::kWhatsThis, ECursorShape::kIBeam,
        ECursorShape::kForbidden,    ECursorShape::kSizeAll,    ECursorShape::kSizeNeSw,  ECursorShape::kSizeNS,
        ECursorShape::kSizeNwSe,     ECursorShape::kSizeWE,     ECursorShape::kWait,
    };
    // The index starts at 0, and the call that threw above must not have stored its 3.
    int32_t previous = 0;
    // Counting down makes the first call go from 0 to 14, a real change; each answer is then the
    // index set one step earlier.
    for (int32_t index = CCursorModule::kCursorCount - 1; index >= 0; --index) {
        EXPECT_EQ(CCursorModule::SetCursorIndex(backend, view, index), previous) << index;
        EXPECT_EQ(ShownCursor(), shapes[index]) << index;
        previous = index;
    }
    // Out of range: nothing changes, the current index is the answer.
    CCursorModule::SetCursorIndex(backend, view, 7);
    EXPECT_EQ(CCursorModule::SetCursorIndex(backend, view, 15), 7);
    EXPECT_EQ(CCursorModule::SetCursorIndex(backend, view, -1), 7);
    EXPECT_EQ(CCursorModule::GetCursorIndex(), 7);
    EXPECT_EQ(ShownCursor(), ECursorShape::kIBeam);
    // Only the first load counts.
    const CCursorEntry allHidden[1] = {{-1, false}};
    CCursorModule::LoadCursors(allHidden);
    // Had the second table replaced the first, index 0 would no longer show the arrow.
    CCursorModule::SetCursorIndex(backend, view, 0);
    EXPECT_EQ(ShownCursor(), ECursorShape::kArrow);
    backend.DestroyViewWindow(view);
}

TEST_F(CursorModuleTest, AShortTableHidesTheRest)
{
    CViewEventsStub events;
    view = backend.CreateViewWindow(backend.CreateFrameWindow(nullptr, {0, 0, 320, 240}), &events);
    const CCursorEntry two[2] = {{32515, true}, {146, false}};
    CCursorModule::LoadCursors(two);
    CCursorModule::SetCursorIndex(backend, view, 1);
    EXPECT_EQ(ShownCursor(), ECursorShape::kClosedHand);
    // Index 9 is within the 15 allowed but behind the table's two entries, so it is accepted and
    // hides the pointer, whereas index 15 is ignored.
    CCursorModule::SetCursorIndex(backend, view, 9);
    EXPECT_EQ(ShownCursor(), ECursorShape::kHidden);
    backend.DestroyViewWindow(view);
}

TEST_F(CursorModuleTest, TheViewKnowsThePointerInItsPixels)
{
    CMessageLoop loop;
    CPlayerView playerView(backend, CPlayerContainerServices{});
    ASSERT_TRUE(playerView.Create(loop, backend.CreateFrameWindow(nullptr, {0, 0, 320, 240})));
    int32_t x = 0, y = 0;
    playerView.GetCursorPosition(x, y);
    // Until the pointer has been seen or set, both coordinates are -1.
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    CViewInputEvent move;
    move.kind = CViewInputEvent::EKind::kMouseMove;
    // A negative position is kept, not clamped to the view's edge; -5 also differs from the
    // initial -1, so the event must have arrived.
    move.x = -5;  // dragged outside
    move.y = 40;
    backend.FeedViewInput(playerView.GetWindow(), move);
    playerView.GetCursorPosition(x, y);
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, 40);
    // A position set by the program replaces the one from the last mouse event.
    playerView.SetCursorPosition(12, 34);
    playerView.GetCursorPosition(x, y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 34);
    // The view loaded the frame's table: index 1 hides the pointer.
    EXPECT_EQ(playerView.SetCursorIndex(1), 0);
    EXPECT_EQ(ShownCursor(), ECursorShape::kHidden);
    playerView.Destroy();
}

}  // namespace
