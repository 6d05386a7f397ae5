#include "foundation/errors/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Holds its own copies of the strings, so an entry stays readable after the Log call that
// delivered it has returned.
struct Entry {
    std::u16string format, file, text;
    int32_t level, line;
    uint32_t category;
    ELogEntryKind kind;
};

// Global because the component belongs to the log interface once made, which leaves a test no
// handle to it. SetUp empties the list for each test.
std::vector<Entry> g_Entries;
int g_Created = 0;

class CRecordingLog : public ILogComponent {
public:
    int32_t Log(const CLogRecord& r) override
    {
        g_Entries.push_back({r.format, r.file, r.FormatText(), r.level, r.line, r.category, r.kind});
        // An arbitrary value other than 0, so a test can tell the component's own answer from the
        // 0 returned when there is no component.
        return 7;
    }
    void WriteText(int32_t, const char16_t* text) override { g_Entries.push_back({u"", u"", text, 0, 0, 0, {}}); }
    void Close() override {}
};

std::unique_ptr<ILogComponent> MakeRecordingLog()
{
    ++g_Created;
    return std::make_unique<CRecordingLog>();
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_Entries.clear();
        g_Created = 0;
        SetLogComponentFactory(&MakeRecordingLog);
    }
    void TearDown() override
    {
        ReleaseLogInterface();
        SetLogComponentFactory(nullptr);
    }
};

TEST_F(LogTest, WithoutAComponentNothingHappens)
{
    // SetUp has installed the factory, but nothing has called CreateLogInterface, so no component
    // exists yet.
    EXPECT_EQ(ZV_LOG(LOG_PLAYER, u"PLAYER: %d", 1), 0);
    LogTrace(LOG_PLAYER, u"x");
    LogRawText(1, u"raw");
    EXPECT_TRUE(g_Entries.empty());
}

TEST_F(LogTest, MessagesCarryLevelFileLineAndText)
{
    CreateLogInterface();
    // The second call must keep the first component; a replacement would raise g_Created to 2.
    CreateLogInterface();
    EXPECT_EQ(g_Created, 1);
    EXPECT_EQ(ZV_LOG(LOG_CONTROLLER, u"CONTROLLER: %s %ld", u"frame", 12L), 7);
    LogTrace(LOG_LOADER, u"TRANSM: %d", 3);
    LogRawText(1, u"raw text");
    ASSERT_EQ(g_Entries.size(), 3u);
    EXPECT_EQ(g_Entries[0].text, u"CONTROLLER: frame 12");
    EXPECT_EQ(g_Entries[0].level, 1);
    EXPECT_EQ(g_Entries[0].category, LOG_CONTROLLER);
    EXPECT_EQ(g_Entries[0].file, u"tests/foundation/errors/Log_test.cpp");
    EXPECT_GT(g_Entries[0].line, 0);
    EXPECT_EQ(g_Entries[0].kind, ELogEntryKind::Message);
    EXPECT_EQ(g_Entries[1].text, u"TRANSM: 3");
    EXPECT_EQ(g_Entries[1].level, 0);
    EXPECT_EQ(g_Entries[1].line, 0);
    EXPECT_EQ(g_Entries[1].file, u"");
    EXPECT_EQ(g_Entries[1].kind, ELogEntryKind::Trace);
    EXPECT_EQ(g_Entries[2].text, u"raw text");
}

TEST_F(LogTest, LongTextsAreCut)
{
    CreateLogInterface();
    std::u16string format(300, u'f');
    std::string file(300, 'p');
    LogMessage(1, file.c_str(), 1, LOG_ALWAYS, format.c_str());
    ASSERT_EQ(g_Entries.size(), 1u);
    EXPECT_EQ(g_Entries[0].format.size(), 260u);
    EXPECT_EQ(g_Entries[0].file.size(), 260u);
}

// A thread still logging (one that was given up, at the program's end)
// keeps the component until its call returns; calls made after the release
// log nothing.
TEST(LogRelease, WaitsForACallStillUsingTheComponent)
{
    // Static because the member functions of a local class, and the lambdas without captures
    // below, cannot reach automatic variables.
    static std::atomic<bool> inside, letGo, deleted;
    static std::atomic<int> calls;
    inside = letGo = deleted = false;
    calls = 0;
    class CSlowLog : public ILogComponent {
    public:
        ~CSlowLog() override { deleted = true; }
        int32_t Log(const CLogRecord&) override
        {
            inside = true;
            while (!letGo)
                std::this_thread::yield();
            m_Lines.push_back("line");  // the component's own memory, after the wait
            ++calls;
            return 0;
        }
        void WriteText(int32_t, const char16_t*) override {}
        void Close() override {}

    private:
        std::vector<std::string> m_Lines;
    };
    SetLogComponentFactory([]() -> std::unique_ptr<ILogComponent> { return std::make_unique<CSlowLog>(); });
    CreateLogInterface();
    std::thread logger([] { ZV_LOG(LOG_CONTROLLER, u"CONTROLLER: still here"); });
    // The release may start only once the logger is inside Log. Started earlier, it could win the
    // race, and the call would find no component to hold.
    while (!inside)
        std::this_thread::yield();
    std::atomic<bool> released{false};
    std::thread releaser([&released] {
        ReleaseLogInterface();
        released = true;
    });
    // Gives a release that does not wait enough time to finish and be noticed by the two checks
    // below.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(released);
    EXPECT_FALSE(deleted);
    letGo = true;
    logger.join();
    releaser.join();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(calls, 1);
    ZV_LOG(LOG_CONTROLLER, u"CONTROLLER: after the release");
    EXPECT_EQ(calls, 1);
    SetLogComponentFactory(nullptr);
}

}  // namespace
