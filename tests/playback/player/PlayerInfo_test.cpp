/*
 * Checks the property table through which scripts read about the player, its container and its
 * frame timing. Names, types and ids are read from the table first; values are then fetched by id
 * into a sink that turns each one into text, so a whole group can be compared as a list of
 * strings. The answers depend on what was attached before: without a container or a frame record
 * the properties that need them set nothing.
 */
#include "playback/player/PlayerInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "playback/controller/FrameRecord.h"
#include "playback/player/PlayerHost.h"

namespace {

// Keeps every value it is handed as text.
class CRecordingSink : public IScriptValueSink {
public:
    void SetObject(IPlayerContainerInfo* object) override { values.push_back(object ? "object" : "null"); }
    void SetText(const CString& text) override { values.push_back(text.GetNarrowText()); }
    void SetWideText(const char16_t* text) override { values.push_back(CString(text).GetNarrowText()); }
    // std::to_string writes six decimals, so a float 0 reads "0.000000" and an integer 0 reads
    // "0"; the expected strings thus check the type as well as the value.
    void SetFloat(float value) override { values.push_back(std::to_string(value)); }
    void SetInteger(int32_t value) override { values.push_back(std::to_string(value)); }
    std::vector<std::string> values;
};

// Cuts its name to the capacity with room for the terminator, so the capacity must be at least 1.
class CNamedContainer : public IPlayerContainerInfo {
public:
    void GetName(int32_t capacity, char16_t* buffer) override
    {
        const std::u16string name = u"Test Container";
        const size_t length = std::min(name.size(), static_cast<size_t>(capacity - 1));
        name.copy(buffer, length);
        buffer[length] = 0;
    }
    double GetVersion() override { return 2.25; }
};

// An id that sets no value adds no entry, so the result can be shorter than the list of ids.
std::vector<std::string> Read(CPlayerInfo& info, std::initializer_list<int32_t> ids)
{
    CRecordingSink sink;
    for (int32_t id : ids)
        info.GetProperty(id, sink);
    return sink.values;
}

TEST(PlayerInfo, NamesElevenReadOnlyPropertiesWithTheirTypes)
{
    CPlayerInfo info;
    char16_t name[32];
    int32_t type = 0, flag = 0, id = -1;
    // The position in this list is also the id that GetPropertyInfo must report.
    const std::vector<std::pair<std::u16string, int32_t>> expected = {
        {u"containerName", 4}, {u"containerVersion", 4}, {u"container", 5},  {u"version", 4},
        {u"platform", 4},      {u"platformVersion", 4},  {u"frameRate", 2},  {u"avgFrameRate", 3},
        {u"frameTime", 2},     {u"avgFrameTime", 3},     {u"totalFrames", 2}};
    ASSERT_EQ(info.GetPropertyCount(), static_cast<int32_t>(expected.size()));
    for (int32_t i = 0; i < info.GetPropertyCount(); ++i) {
        ASSERT_TRUE(info.GetPropertyInfo(i, 32, name, &type, &flag, &id));
        EXPECT_EQ(std::u16string(name), expected[static_cast<size_t>(i)].first);
        EXPECT_EQ(type, expected[static_cast<size_t>(i)].second);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(id, i);
    }
    // The valid indexes run from 0 to 10, so these are the nearest on either side.
    EXPECT_FALSE(info.GetPropertyInfo(-1, 32, name, &type, &flag, &id));
    EXPECT_FALSE(info.GetPropertyInfo(11, 32, name, &type, &flag, &id));
    // Names are cut to the caller's capacity, terminator included, and
    // nothing past it is written.
    std::fill(std::begin(name), std::end(name), u'#');
    // A capacity of 4 leaves three characters and the terminator in name[0] to name[3], so the
    // filler at index 4 must survive.
    info.GetPropertyInfo(0, 4, name, &type, &flag, &id);
    EXPECT_EQ(std::u16string(name), u"con");
    EXPECT_EQ(name[4], u'#');
    info.GetName(3, name);
    EXPECT_EQ(std::u16string(name), u"pl");
    // A capacity of 0 has no room even for a terminator, so the buffer keeps its earlier text.
    info.GetName(0, name);
    EXPECT_EQ(std::u16string(name), u"pl");
    info.GetName(32, name);
    EXPECT_EQ(std::u16string(name), u"player");
}

TEST(PlayerInfo, AnswersFromTheContainerAndTheLastFinishedFrame)
{
    CPlayerInfo info;
    // Before the player enumerated it: no container, no statistics.
    EXPECT_EQ(Read(info, {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, -1, 99}),
              (std::vector<std::string>{"null", "3.5", "Win32"}));

    CNamedContainer container;
    CFrameRecord record;
    // 20000 microseconds are 20 ms, or 1000000 / 20000 = 50 frames a second. The average of 200
    // microseconds is 0.2 ms, or 5000 a second.
    record.SetWord(CFrameRecord::kFrameTime, 20000);
    record.Tick(0, 0, 0);  // frame 0 finished in 20 ms; the ring averages 200 us
    info.SetContainer(&container);
    info.SetFrameRecord(&record);
    // The version 2.25 comes out as text with one decimal.
    EXPECT_EQ(Read(info, {0, 1, 2}), (std::vector<std::string>{"Test Container", "2.2", "object"}));
    EXPECT_EQ(Read(info, {6, 7, 8, 9, 10}),
              (std::vector<std::string>{"50.000000", "5000.000000", "20.000000", "0.200000", "0"}));

    // A frame of no time has an infinite rate; the frame count follows the record.
    record.Tick(0, 0, 0);
    // The count is the number of the last finished frame, starting from 0, so the second Tick
    // gives 1.
    EXPECT_EQ(Read(info, {6, 8, 10}), (std::vector<std::string>{"inf", "0.000000", "1"}));
    // Nothing to set, no methods.
    info.SetProperty(10, nullptr);
    // The write to property 10 is ignored, so it still reads 1.
    EXPECT_EQ(Read(info, {10}), (std::vector<std::string>{"1"}));
    EXPECT_EQ(info.GetMethodCount(), 0);
    char16_t name[8] = u"x";
    // The call is refused before anything is written, so the null pointers are not touched and the
    // name stays "x".
    EXPECT_FALSE(info.GetMethodInfo(0, 8, name, nullptr, nullptr, nullptr));
    EXPECT_EQ(std::u16string(name), u"x");
}

}  // namespace
