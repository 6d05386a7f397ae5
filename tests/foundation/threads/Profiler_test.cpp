/*
 * Checks CProfileCounter, CProfileScope and the CProfiler registry against a clock that moves only
 * when a test advances it, so the expected times are exact. A scope opens a run when constructed
 * and closes it when destroyed, so the inner braces decide which advances fall inside a run. The
 * clock is declared before the counters that read it and so outlives them.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "foundation/threads/Profiler.h"

namespace {

std::u16string Text(const CString& s)
{
    return s.ToU16String();
}

TEST(Profiler, ReportsOneTimedRun)
{
    CManualTimeSource time;
    CProfileCounter counter(u"CPresentation::DoAsynchronousLoad::OpenConnection", time);
    {
        CProfileScope scope(counter);
        time.AdvanceMicroseconds(2500);
    }
    // Of the 2500 microseconds the maximum keeps the fraction (2.50 ms), while the total and the
    // average show whole milliseconds only.
    EXPECT_EQ(
        Text(counter.ToString()),
        u"CPresentation::DoAsynchronousLoad::OpenConnection      cc: 1      tt: 2      mt:     2.50      at:     2.00");
}

TEST(Profiler, NestedRunsCountButOnlyTheOutermostIsTimed)
{
    CManualTimeSource time;
    CProfileCounter counter(u"CScene::Render::All", time);
    {
        CProfileScope outer(counter);
        time.AdvanceMicroseconds(1000);
        {
            CProfileScope inner(counter);
            time.AdvanceMicroseconds(4000);
        }
        time.AdvanceMicroseconds(1000);
    }
    {
        CProfileScope again(counter);
        time.AdvanceMicroseconds(3000);
    }
    // The outer run lasts 1000 + 4000 + 1000 = 6000 and the later one 3000, 9000 in all; timing
    // the inner run as well would give 13000. The average divides by all three calls: 9 / 3 =
    // 3.00.
    EXPECT_EQ(counter.GetCallCount(), 3);
    EXPECT_EQ(counter.GetTotalMicroseconds(), 9000);
    EXPECT_EQ(counter.GetMaximumMicroseconds(), 6000);
    EXPECT_EQ(Text(counter.ToString()),
              u"CScene::Render::All      cc: 3      tt: 9      mt:     6.00      at:     3.00");
}

TEST(Profiler, ResetDuringAnOpenRunLeavesLaterRunsTimed)
{
    CManualTimeSource time;
    CProfileCounter counter(u"C::M::All", time);
    // Without any call the average prints as zero instead of dividing by the count.
    EXPECT_EQ(Text(counter.ToString()), u"C::M::All      cc: 0      tt: 0      mt:     0.00      at:     0.00");
    {
        CProfileScope open(counter);
        // Forgets the start of the open run, so leaving it adds a call but none of the 5000
        // microseconds. The next run must still count as an outermost one and be timed.
        counter.Reset();
        time.AdvanceMicroseconds(5000);
    }  // one call, no time
    EXPECT_EQ(counter.GetCallCount(), 1);
    EXPECT_EQ(counter.GetTotalMicroseconds(), 0);
    {
        CProfileScope timed(counter);
        time.AdvanceMicroseconds(1200);
    }
    EXPECT_EQ(counter.GetTotalMicroseconds(), 1200);
}

TEST(Profiler, ListsLiveCountersInCreationOrder)
{
    CProfiler& profiler = CProfiler::GetInstance();
    // The registry is shared by the whole process and may already hold counters, so indices and
    // counts are taken relative to this.
    const int32_t before = profiler.GetCounterCount();
    CManualTimeSource time;
    CProfileCounter first(u"first", time);
    {
        CProfileCounter second(u"second", time);
        ASSERT_EQ(profiler.GetCounterCount(), before + 2);
        EXPECT_EQ(Text(profiler.GetCounter(before).GetName()), u"first");
        EXPECT_EQ(Text(profiler.GetCounter(before + 1).GetName()), u"second");
    }
    EXPECT_EQ(profiler.GetCounterCount(), before + 1);

    // One run entered and left by hand, so that ResetAll has a call to clear.
    first.Enter();
    first.Leave();
    profiler.ResetAll();
    EXPECT_EQ(first.GetCallCount(), 0);

    // Only first is left, at index before, so before + 1 is just past the end.
    for (int32_t bad : {before + 1, -1}) {
        try {
            profiler.GetCounter(bad);
            ADD_FAILURE() << "no exception for " << bad;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
        }
    }
}

}  // namespace
