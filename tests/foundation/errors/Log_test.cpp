#include "foundation/errors/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Entry {
    std::u16string format, file, text;
    int32_t level, line;
    uint32_t category;
    ELogEntryKind kind;
};

std::vector<Entry> g_Entries;
int g_Created = 0;

class CRecordingLog : public ILogComponent {
public:
    int32_t Log(const CLogRecord& r) override
    {
        g_Entries.push_back({r.format, r.file, r.FormatText(), r.level, r.line, r.category, r.kind});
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
    EXPECT_EQ(ZV_LOG(LOG_PLAYER, u"PLAYER: %d", 1), 0);
    LogTrace(LOG_PLAYER, u"x");
    LogRawText(1, u"raw");
    EXPECT_TRUE(g_Entries.empty());
}

TEST_F(LogTest, MessagesCarryLevelFileLineAndText)
{
    CreateLogInterface();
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

}  // namespace
