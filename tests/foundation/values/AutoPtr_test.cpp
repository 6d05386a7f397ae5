/*
 * Checks a single-owner pointer holder in two parts: how reading through an empty holder fails,
 * and when the held object is deleted. The second part counts deletions in one int shared by all
 * its objects, so each expected total builds on the steps before it.
 */
#include "foundation/values/AutoPtr.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/PointerTestSupport.h"

namespace {

TEST(AutoPtr, GuardedAccessOnAnEmptyHolderRaisesMinusOne)
{
    AutoPtr<int> empty;
    EXPECT_EQ(empty.Get(), nullptr);  // plain reading allows null
    EXPECT_EQ(ThrownCode([&] { empty.GetChecked(); }), 0xFFFFFFFFu);
    EXPECT_EQ(ThrownCode([&] { (void)*empty; }), 0xFFFFFFFFu);

    AutoPtr<std::vector<int>> list;
    EXPECT_EQ(ThrownCode([&] { (void)list->size(); }), 0xFFFFFFFFu);
}

TEST(AutoPtr, OwnsTakesAndResets)
{
    int deaths = 0;
    {
        AutoPtr<CDeathCounter> holder(new CDeathCounter(deaths, 1));
        EXPECT_EQ(holder->value, 1);

        CDeathCounter* same = holder.Get();
        holder.Reset(same);  // the same pointer is kept, not deleted
        EXPECT_EQ(deaths, 0);

        holder.Reset(new CDeathCounter(deaths, 2));
        EXPECT_EQ(deaths, 1);

        CDeathCounter* taken = holder.Take();
        EXPECT_EQ(holder.Get(), nullptr);
        EXPECT_EQ(taken->value, 2);
        delete taken;
        EXPECT_EQ(deaths, 2);

        // Object 3 moves into the vector, and growth for object 4 may move it again; the total
        // staying at 2 shows that neither step deletes it.
        holder.Reset(new CDeathCounter(deaths, 3));
        std::vector<AutoPtr<CDeathCounter>> keys;
        keys.push_back(std::move(holder));  // moves keep one owner
        keys.emplace_back(new CDeathCounter(deaths, 4));
        EXPECT_EQ(deaths, 2);
    }
    EXPECT_EQ(deaths, 4);
}

}  // namespace
