/*
 * Runs loads on their own thread and checks the reports posted to a recording sink. Each report is
 * the template event with an id, a cookie and a fraction added: rising progress first, then one
 * completion or one error. SetCallbackIds comes before Start, and destroying the thread object
 * waits for a running load, so results are read after its scope closes. Stop ends a load at its
 * next progress call, or gives the thread up when a read does not come back.
 */
#include "loading/CanonicalLoadThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "LoadFixtures.h"
#include "StalledRead.h"
#include "WaitUntil.h"
#include "foundation/RecordingLog.h"
#include "zmfile/reader/ZVFileParser.h"

using namespace loadtest;

namespace {

constexpr int32_t kProgress = 71;
constexpr int32_t kError = 72;
constexpr int32_t kComplete = 73;
constexpr int32_t kCookie = 9;

CEvent Template()
{
    CEvent event(Id(5), 0);
    // A parameter the load thread knows nothing of. Finding it in every report shows that reports
    // are made from the template and keep what it carried.
    event.SetParameter(CString(u"_loaderID"), CAttribute(int32_t{42}));
    return event;
}

void ExpectTemplateParameters(const std::vector<CPostedReport>& reports)
{
    for (const CPostedReport& report : reports) {
        EXPECT_EQ(report.cookie, kCookie);
        EXPECT_EQ(report.event.GetTarget(), Id(5));
        const CAttribute* loader = report.event.FindParameter(CString(u"_loaderID"));
        // A failed ASSERT leaves only this helper, not the calling test, but it does keep the null
        // pointer from being read below.
        ASSERT_NE(loader, nullptr);
        EXPECT_EQ(loader->GetLong(), 42);
    }
}

}  // namespace

TEST(CanonicalLoadThread, ALoadReportsRisingProgressOneFullReportThenCompletion)
{
    // The tree has to be big enough for several progress steps, as at least five reports are
    // expected below.
    CMemoryInput input(WriteFile(*PresentationTree(3000)));
    CCanonicalLoader loader;
    CRecordingSink sink;
    {
        CCanonicalLoadThread thread(input.Get(), &loader, Template());
        thread.SetCallbackIds(&sink, kCookie, kProgress, kError, kComplete);
        thread.Start();
    }  // the destructor waits for the load
    ASSERT_NE(loader.GetRoot(), nullptr);
    const std::vector<CPostedReport> reports = sink.Reports();
    ASSERT_GE(reports.size(), 5u);
    EXPECT_EQ(reports.back().id, kComplete);
    EXPECT_EQ(reports.back().percentDone, 1.0f);
    int fullReports = 0;
    // Stops one short of the end, because the last report is the completion. It carries 1.0 as
    // well and must not be counted as full progress.
    for (size_t i = 0; i + 1 < reports.size(); ++i) {
        EXPECT_EQ(reports[i].id, kProgress) << i;
        if (i > 0) {
            EXPECT_GT(reports[i].percentDone, reports[i - 1].percentDone) << i;
        }
        fullReports += reports[i].percentDone == 1.0f;
    }
    EXPECT_EQ(fullReports, 1);
    EXPECT_EQ(reports[reports.size() - 2].percentDone, 1.0f);
    ExpectTemplateParameters(reports);
}

TEST(CanonicalLoadThread, ProgressStepsByAboutFivePercentAndSmallTotalsReportEveryCall)
{
    // A report needs an advance of more than a twentieth of the total since the last one. For
    // 30000 that is 1500: 1500 is silent and 1501 reports, then 3001 is exactly 1500 further and
    // silent, and 3002 reports. For 5 the step rounds down to 0, so each rise reports but the
    // initial 0 does not. A total of 0 reports nothing.
    struct Case {
        int32_t total;
        std::vector<int32_t> calls;
        std::vector<int32_t> reported;
    } cases[] = {
        {30000, {100, 1500, 1501, 3000, 3001, 3002, 4502, 4503, 30000}, {1501, 3002, 4503, 30000}},
        {5, {0, 1, 2, 3, 5}, {1, 2, 3, 5}},
        {0, {0, 1}, {}},
    };
    for (const Case& c : cases) {
        CRecordingSink sink;
        // The thread is never started, so it needs no stream or loader. Progress is fed in
        // directly from the test.
        CCanonicalLoadThread thread(nullptr, nullptr, Template());
        thread.SetCallbackIds(&sink, kCookie, kProgress, kError, kComplete);
        for (int32_t current : c.calls)
            thread.OnParseProgress(current, c.total);
        std::vector<int32_t> reported;
        for (const CPostedReport& report : sink.Reports()) {
            EXPECT_EQ(report.id, kProgress);
            // Turns the fraction back into the count it came from. The added half rounds to the
            // nearest whole number, as the float product may land just below it.
            reported.push_back(static_cast<int32_t>(report.percentDone * static_cast<float>(c.total) + 0.5f));
        }
        EXPECT_EQ(reported, c.reported) << c.total;
    }
}

TEST(CanonicalLoadThread, StopBeforeStartAndDestroyingAnUnstartedThreadReturnAtOnce)
{
    CCanonicalLoader loader;
    CRecordingSink sink;
    {
        CCanonicalLoadThread thread(nullptr, &loader, Template());
        thread.SetCallbackIds(&sink, kCookie, kProgress, kError, kComplete);
        thread.Stop();
        thread.Stop();
    }
    // Checked after the scope, so it covers the destructor too: neither stopping nor destroying an
    // unstarted thread posts anything.
    EXPECT_TRUE(sink.Reports().empty());
}

// The sink holds the load in its first progress report until the stop was
// asked for, so the stop meets a load that is surely still running.
TEST(CanonicalLoadThread, AStoppedLoadPostsOneErrorReport)
{
    class CHoldingSink : public CRecordingSink {
    public:
        void PostLoadEvent(const CEvent& event, int32_t cookie) override
        {
            CRecordingSink::PostLoadEvent(event, cookie);
            // The exchange lets only the first report hold the load. The error report that follows
            // the stop comes through here too and must pass.
            if (first.exchange(false)) {
                // Set before the hold begins, since the test thread waits for it before it calls
                // Stop. The other way round, both would wait for each other.
                reached = true;
                EXPECT_TRUE(HoldUntilStopAsked(*thread)) << "a stop while the load was held";
            }
        }
        std::atomic<bool> first{true};
        std::atomic<bool> reached{false};
        CCanonicalLoadThread* thread = nullptr;
    } sink;
    CScopedRecordingLog log;
    CMemoryInput input(WriteFile(*PresentationTree(3000)));
    CCanonicalLoader loader;
    CCanonicalLoadThread thread(input.Get(), &loader, Template());
    // Has to be set before Start, because the sink uses the pointer on the load thread at the
    // first report.
    sink.thread = &thread;
    thread.SetCallbackIds(&sink, kCookie, kProgress, kError, kComplete);
    thread.Start();
    while (!sink.reached)
        std::this_thread::yield();
    thread.Stop();
    thread.Stop();  // a second stop returns at once

    const std::vector<CPostedReport> reports = sink.Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].id, kProgress);
    EXPECT_EQ(reports[1].id, kError);
    // The error report repeats the last fraction that was reported instead of starting over.
    EXPECT_EQ(reports[1].percentDone, reports[0].percentDone);
    ExpectTemplateParameters(reports);
    EXPECT_EQ(loader.GetLastError(), kErrorParseUnknown);
    EXPECT_EQ(loader.GetRoot(), nullptr);
    ASSERT_EQ(log.GetEntries().size(), 1u);
    // A stop travels through the loader as an exception, so it leaves the same kind of log line
    // and error code as an unknown parse failure.
    EXPECT_EQ(log.GetEntries()[0].text, u"TRANSM: Parse exception - Unknown (Stop Loading!)");
}

TEST(CanonicalLoadThread, AFailedLoadPostsOnlyAnErrorReport)
{
    std::vector<uint8_t> bytes = WriteFile(*PresentationTree(3));
    // Changes one bit in the header, so the load fails before any progress is made.
    bytes[6] ^= 0x01;
    CMemoryInput input(bytes);
    CCanonicalLoader loader;
    CRecordingSink sink;
    {
        CCanonicalLoadThread thread(input.Get(), &loader, Template());
        thread.SetCallbackIds(&sink, kCookie, kProgress, kError, kComplete);
        thread.Start();
    }
    const std::vector<CPostedReport> reports = sink.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].id, kError);
    // No progress had been reported, and the error report then carries -1 as its fraction.
    EXPECT_EQ(reports[0].percentDone, -1.0f);
    EXPECT_EQ(loader.GetLastError(), kErrorBadHeader);
}

// A load whose read stalls for good (a file on a share that went away): Stop
// gives the thread up after a short grace instead of waiting with it, and
// once the read is let go the thread reports nothing and touches neither the
// thread object, the loader nor the sink, all gone by then.
TEST(CanonicalLoadThread, StopGivesUpALoadStalledInARead)
{
    CStalledRead stalled;
    // The parked count is shared by the whole process, so the test compares against its value at
    // the start.
    const int parkedBefore = CThreadWatch::GetParkedCount();
    auto stream = std::make_unique<CStalledStream>(stalled);
    auto loader = std::make_unique<CCanonicalLoader>();
    auto sink = std::make_unique<CRecordingSink>();
    auto thread = std::make_unique<CCanonicalLoadThread>(stream.get(), loader.get(), Template());
    thread->SetCallbackIds(sink.get(), kCookie, kProgress, kError, kComplete);
    thread->Start();
    // Stop must not come before the thread is inside the read, or the load would end in the
    // ordinary way.
    ASSERT_TRUE(WaitUntil([&] { return stalled.Entered() == 1; })) << "the load to stall in its read";

    const auto before = std::chrono::steady_clock::now();
    thread->Stop();
    const auto stopMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before).count();
    // The time is printed but not checked, so a slow machine does not fail the test.
    std::printf("stop of a stalled load: %lld ms\n", static_cast<long long>(stopMs));
    EXPECT_TRUE(thread->IsGivenUp());
    EXPECT_TRUE(sink->Reports().empty());
    // The thread object goes first because it points to the others. All four are gone before the
    // read is released, so a late access would hit freed memory.
    thread.reset();
    sink.reset();
    loader.reset();
    stream.reset();

    stalled.Release();
    ASSERT_TRUE(WaitUntil([&] { return CThreadWatch::GetParkedCount() == parkedBefore + 1; }))
        << "the load thread to park once let go";
    EXPECT_EQ(stalled.Returned(), 0);
}
