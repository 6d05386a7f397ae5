/*
 * Tests a registry that maps MIME types to interpreter creators: which entry answers a lookup, how
 * strictly the text must match, and how entries are read by index. The fixture registers four
 * entries over three counting creators, whose counters show where a call went. The last test uses
 * the process-wide registry instead.
 */
#include "loading/StaticRegistry.h"

#include <gtest/gtest.h>

#include <string>

#include "InterpreterDoubles.h"

namespace {

struct StaticRegistryTest : ::testing::Test {
    StaticRegistryTest()
    {
        registry.Register(u"AVI", u"video/avi", 0x1001020, &video);
        // QT and MOV share a MIME type but not a creator, so the counters tell which entry was
        // chosen.
        registry.Register(u"QT", u"video/quicktime", 0x1001020, &first);
        registry.Register(u"MOV", u"video/quicktime", 0x1001020, &second);
        registry.Register(u"", u"application/x-zv-behavior", 0x1000400, &video);
    }
    // The creators are declared before the registry that is given their addresses, so they are
    // destroyed after it.
    CCountingCreator video;
    CCountingCreator first;
    CCountingCreator second;
    CICEStaticRegistry registry;
};

TEST_F(StaticRegistryTest, TwiceListedMimeTypeIsServedByItsFirstEntry)
{
    IInterpreter* interpreter = nullptr;
    ASSERT_TRUE(registry.CreateInterpreter(u"video/quicktime", &interpreter));
    ASSERT_NE(interpreter, nullptr);
    // Destruction is looked up by MIME type too, and must reach the creator that made the object.
    registry.DestroyInterpreter(u"video/quicktime", interpreter);
    EXPECT_EQ(first.m_Created, 1);
    EXPECT_EQ(first.m_Destroyed.size(), 1u);
    EXPECT_EQ(second.m_Created, 0);
    EXPECT_TRUE(second.m_Destroyed.empty());
}

TEST_F(StaticRegistryTest, LookupsAreCaseSensitiveAndExact)
{
    for (const char16_t* mime : {u"Video/AVI", u"video/av", u"video/avi ", u""}) {
        // A marker address, not to be dereferenced: a failed lookup must leave the caller's
        // pointer unchanged rather than null it.
        auto* untouched = reinterpret_cast<IInterpreter*>(0x1234);
        IInterpreter* interpreter = untouched;
        EXPECT_FALSE(registry.CreateInterpreter(mime, &interpreter));
        EXPECT_EQ(interpreter, untouched);
    }
    // Lives on the stack, and CCountingCreator deletes what it is given, so a match here would
    // delete an object not made with new.
    CRecordingInterpreter kept;
    registry.DestroyInterpreter(u"VIDEO/AVI", &kept);  // no match: not destroyed
    EXPECT_TRUE(video.m_Destroyed.empty());
    EXPECT_EQ(video.m_Created, 0);
}

TEST_F(StaticRegistryTest, GetEntryCopiesCutTextsAndRefusesOutsideIndices)
{
    EXPECT_EQ(registry.GetCount(), 4);
    char16_t mime[8];
    char16_t extension[8];
    std::u16string(7, u'#').copy(mime, 7);
    std::u16string(7, u'#').copy(extension, 7);
    int32_t type = -5;
    for (int32_t index : {-1, 4}) {
        EXPECT_FALSE(registry.GetEntry(index, 8, mime, 8, extension, &type));
        EXPECT_EQ(std::u16string(mime, 7), u"#######");
        EXPECT_EQ(std::u16string(extension, 7), u"#######");
        EXPECT_EQ(type, -5);
    }
    // Size 4 leaves room for three characters and the terminator, so "video/avi" is cut to "vid".
    ASSERT_TRUE(registry.GetEntry(0, 4, mime, 8, extension, &type));
    EXPECT_EQ(std::u16string(mime), u"vid");
    EXPECT_EQ(std::u16string(extension), u"AVI");
    EXPECT_EQ(type, 0x1001020);
    // Null buffers and type pointer are skipped.
    EXPECT_TRUE(registry.GetEntry(3, 0, nullptr, 8, extension, nullptr));
    EXPECT_EQ(std::u16string(extension), u"");
}

TEST_F(StaticRegistryTest, DestroyingNullIsHarmless)
{
    registry.DestroyInterpreter(u"video/avi", nullptr);
    EXPECT_TRUE(video.m_Destroyed.empty());
}

TEST(BuiltInRegistry, ForwarderServesTheProcessRegistry)
{
    IInterpreterRegistry& builtIn = GetInterpreterRegistry();
    EXPECT_EQ(builtIn.GetCount(), GetStaticRegistry().GetCount());
    EXPECT_EQ(&GetInterpreterRegistry(), &builtIn);
}

}  // namespace
