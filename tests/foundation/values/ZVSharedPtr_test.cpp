/*
 * Exercises the shared handle through counted objects whose destructor raises a caller-owned
 * counter. Handles that are copied, assigned or moved share one block, and the tests read both the
 * share count and the death count to see when the object goes. Reset detaches one handle, while
 * SwapContents acts on the blocks and so reaches every sharer. The counter is declared before the
 * handles in each test because the objects still write to it while the handles are being
 * destroyed.
 */
#include "foundation/values/ZVSharedPtr.h"

#include <gtest/gtest.h>

#include "foundation/PointerTestSupport.h"

namespace {

using Handle = ZVSharedPtr<CDeathCounter>;

TEST(ZVSharedPtr, TheLastHandleDeletesTheObjectOnce)
{
    int deaths = 0;
    {
        Handle first(new CDeathCounter(deaths, 5));
        EXPECT_EQ(first.GetShareCount(), 1);
        {
            Handle copy(first);
            EXPECT_EQ(first.GetShareCount(), 2);
            EXPECT_TRUE(copy.SharesWith(first));
            Handle assigned;
            assigned = copy;
            assigned = first;  // the same block: nothing changes
            EXPECT_EQ(first.GetShareCount(), 3);
            // The move takes over the share held by assigned, so the count stays at 3 instead of
            // rising to 4.
            Handle moved(std::move(assigned));
            EXPECT_EQ(first.GetShareCount(), 3);
        }
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(first->value, 5);
        EXPECT_EQ(first.GetShareCount(), 1);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(ZVSharedPtr, ResetLeavesOtherSharersOnTheOldObject)
{
    int deaths = 0;
    Handle a(new CDeathCounter(deaths, 1));
    Handle b(a);
    // Only a moves to a new block. The object with value 1 survives because b still holds it, now
    // as its single sharer.
    a.Reset(new CDeathCounter(deaths, 2));
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(a->value, 2);
    EXPECT_EQ(b->value, 1);
    EXPECT_EQ(b.GetShareCount(), 1);

    b.Reset();
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.GetShareCount(), 0);
    EXPECT_EQ(b.Get(), nullptr);
    EXPECT_EQ(ThrownCode([&] { b->value = 0; }), kErrorGeneric);
    // A temporary handle built from null raises on dereference just as a reset one does.
    EXPECT_EQ(ThrownCode([&] { *Handle(nullptr); }), kErrorGeneric);
}

TEST(ZVSharedPtr, SwapContentsIsSeenByEverySharer)
{
    int deaths = 0;
    Handle a(new CDeathCounter(deaths, 1));
    Handle aSharer(a);
    Handle b(new CDeathCounter(deaths, 2));
    Handle bSharer(b);

    a.SwapContents(b);
    EXPECT_EQ(a->value, 2);
    EXPECT_EQ(aSharer->value, 2);
    EXPECT_EQ(b->value, 1);
    EXPECT_EQ(bSharer->value, 1);
    EXPECT_EQ(a.GetShareCount(), 2);  // the blocks stay, only the objects move

    a.SwapContents(aSharer);  // one block with itself: nothing happens
    EXPECT_EQ(a->value, 2);

    Handle empty;
    // An empty handle on either side raises, and the checks after it show that a kept its object.
    EXPECT_EQ(ThrownCode([&] { empty.SwapContents(a); }), kErrorGeneric);
    EXPECT_EQ(ThrownCode([&] { a.SwapContents(empty); }), kErrorGeneric);
    EXPECT_EQ(a->value, 2);
    EXPECT_EQ(deaths, 0);
}

TEST(ZVSharedPtr, HandlesCopiedOnSeveralThreadsReleaseOnce)
{
    int deaths = 0;
    Handle shared = Handle::Make(deaths, 9);
    CopyOnSeveralThreads(shared);
    // By now the shares taken on the other threads have all been given back, so the Reset below is
    // the one that deletes the object.
    EXPECT_EQ(shared.GetShareCount(), 1);
    shared.Reset();
    EXPECT_EQ(deaths, 1);
}

}  // namespace
