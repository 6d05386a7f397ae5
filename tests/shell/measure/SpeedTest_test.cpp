/*
 * Checks the timing of the frame-rate and load-duration reports, and the presentation name they
 * carry. Both measurements share one timer, started by the first open or the first sample,
 * whichever comes first. A manual clock moves the time by exact amounts, and the sink collects the
 * query strings handed to it.
 */
#include "shell/measure/SpeedTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CRecordingSink : public ISpeedTestSink {
public:
    void ReportSpeedTest(const CString& query) override { rates.push_back(query.ToUtf8()); }
    void ReportLoadDuration(const CString& query) override { loads.push_back(query.ToUtf8()); }
    CString GetPresentationName() override { return name; }
    CString GetBuildVersion() override { return CString(u"3.0.0.0"); }

    // Two dots in the name show that just the last extension is cut: the reports say "demo.v2".
    CString name = CString(u"/home/user/shows/demo.v2.zm");
    std::vector<std::string> rates;
    std::vector<std::string> loads;
};

TEST(SpeedTestTest, TheFrameRateIsReportedOnceWhenTheDurationHasPassed)
{
    CRecordingSink sink;
    CManualTimeSource time;
    CSpeedTest test(sink, 10000, time);
    test.AddSample(30);  // starts the timer
    // One millisecond short of the 10000 asked for, so the second sample must not report yet.
    time.AdvanceMilliseconds(9999);
    test.AddSample(60);
    EXPECT_TRUE(sink.rates.empty());
    time.AdvanceMilliseconds(1);
    test.AddSample(90);
    // Later frames, until the frame has closed, report nothing more.
    time.AdvanceMilliseconds(1000);
    test.AddSample(90);
    // The rate is the mean of the three samples, (30 + 60 + 90) / 3 = 60. The duration is given in
    // seconds, 10 for 10000 ms.
    EXPECT_EQ(sink.rates,
              (std::vector<std::string>{"?filename=demo.v2&fps=60.000000&duration=10&buildversion=3.0.0.0"}));
}

TEST(SpeedTestTest, TheLoadDurationRunsFromTheFirstOpenAndTheSamplesShareItsTimer)
{
    CRecordingSink sink;
    CManualTimeSource time;
    CSpeedTest test(sink, 1000, time);
    test.StartTimer();
    time.AdvanceMilliseconds(700);
    test.StartTimer();  // a second open changes nothing
    time.AdvanceMilliseconds(50);
    test.ReportLoadDuration();
    test.ReportLoadDuration();
    // The load took 700 + 50 = 750 ms, counted from the first open; a restarted timer would give
    // 50. Unlike the rate report, this one gives milliseconds.
    EXPECT_EQ(sink.loads, (std::vector<std::string>{"?filename=demo.v2&duration=750&buildversion=3.0.0.0"}));
    // The first sample finds the timer running: a second later the rate is due.
    time.AdvanceMilliseconds(250);
    // 750 + 250 reaches the 1000 ms, so this first sample is also the one that reports.
    test.AddSample(25);
    EXPECT_EQ(sink.rates.size(), 1u);
}

TEST(SpeedTestTest, TheTestNameIsTheFileNameWithoutFolderAndExtension)
{
    // Both kinds of slash end a folder. The dot in "dotted.folder/name" belongs to the folder and
    // must not be taken for the start of an extension.
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"C:\\shows\\demo.zm", "demo"}, {u"http://example.com/a/b/show.zm", "show"},
        {u"plain.zm", "plain"},          {u"no-extension", "no-extension"},
        {u"dotted.folder/name", "name"}, {u"", ""},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(TestNameOf(CString(name)).ToUtf8(), expected) << CString(name).ToUtf8();
}

}  // namespace
