#include "foundation/values/ZVCountedPtr.h"

#include <gtest/gtest.h>

#include "foundation/PointerTestSupport.h"

namespace {

struct CCountedDeath : CDeathCounter, CHolderCount {
    using CDeathCounter::CDeathCounter;
};
using Handle = ZVCountedPtr<CCountedDeath>;

TEST(ZVCountedPtr, TheLastHandleDeletesTheObjectOnce)
{
    int deaths = 0;
    {
        Handle first(new CCountedDeath(deaths, 5));
        EXPECT_EQ(first.GetShareCount(), 1);
        {
            Handle copy(first);
            Handle assigned;
            assigned = copy;
            assigned = first;  // the same object: nothing changes
            Handle moved(std::move(assigned));
            EXPECT_TRUE(moved.SharesWith(first));
            EXPECT_EQ(first.GetShareCount(), 3);
            copy.Reset(copy.Get());  // the object it holds: still held
            EXPECT_EQ(first.GetShareCount(), 3);
        }
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(first->value, 5);
        EXPECT_EQ(first.GetShareCount(), 1);
    }
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(Handle().IsEmpty());
    EXPECT_EQ(Handle().GetShareCount(), 0);
}

// A copy of a held object is a new object: its handles are its own, and the
// original's handles neither keep it nor end it.
TEST(ZVCountedPtr, ACopyOfAHeldObjectStartsUnheld)
{
    int deaths = 0;
    Handle original(new CCountedDeath(deaths, 1));
    Handle extra(original);
    Handle copy(new CCountedDeath(*original));
    EXPECT_EQ(copy.GetShareCount(), 1);
    EXPECT_FALSE(copy.SharesWith(original));
    original.Reset();
    extra.Reset();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(copy->value, 1);
    copy.Reset();
    EXPECT_EQ(deaths, 2);
}

TEST(ZVCountedPtr, HandlesCopiedOnSeveralThreadsReleaseOnce)
{
    int deaths = 0;
    Handle shared(new CCountedDeath(deaths, 9));
    CopyOnSeveralThreads(shared);
    EXPECT_EQ(shared.GetShareCount(), 1);
    shared.Reset();
    EXPECT_EQ(deaths, 1);
}

}  // namespace
