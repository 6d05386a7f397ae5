#include "foundation/values/GUID.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "foundation/errors/ZVException.h"
#include "foundation/values/GuidGenerator.h"

namespace {

const CGUID kSample(0x12345678u, 0xCDEF9ABCu, 0x78563412u, 0xF0DEBC9Au);
const char16_t* kSampleText = u"{12345678-9ABC-CDEF-1234-56789ABCDEF0}";

TEST(CGUID, WordsFieldsAndBytesDescribeOneLayout)
{
    EXPECT_EQ(kSample.Data1, 0x12345678u);
    EXPECT_EQ(kSample.Data2, 0x9ABC);
    EXPECT_EQ(kSample.Data3, 0xCDEF);
    const uint8_t data4[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    EXPECT_EQ(0, std::memcmp(kSample.Data4, data4, 8));

    uint8_t bytes[16];
    kSample.ToBytes(bytes);
    const uint8_t expected[16] = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xEF, 0xCD,
                                  0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    EXPECT_EQ(0, std::memcmp(bytes, expected, 16));
    EXPECT_EQ(CGUID::FromBytes(bytes), kSample);
    EXPECT_EQ(kSample.GetWord(1), 0xCDEF9ABCu);
    EXPECT_THROW(kSample.GetWord(4), CZVExceptionClass);

    // The reserved event target built from words is not null and not all ones.
    CGUID reserved(-1, -1, -1, -4);
    EXPECT_FALSE(reserved.IsNull());
    EXPECT_NE(reserved, CGUID(-1, -1, -1, -1));
    EXPECT_EQ(reserved.Data4[4], 0xFC);
}

TEST(CGUID, TextFormRoundTrips)
{
    EXPECT_EQ(CGUID().ToString(), CString(u"{00000000-0000-0000-0000-000000000000}"));
    EXPECT_EQ(kSample.ToString(), CString(kSampleText));
    EXPECT_EQ(kSample.ToString().GetLength(), 38);

    EXPECT_EQ(CGUID::FromText(kSampleText), kSample);
    EXPECT_EQ(CGUID::FromString(CString(u"{12345678-9abc-cdef-1234-56789abcdef0}")), kSample);
    // The closing brace is not required.
    EXPECT_EQ(CGUID::FromText(u"{12345678-9ABC-CDEF-1234-56789ABCDEF0"), kSample);

    CGUID created;
    created.Create();
    EXPECT_EQ(CGUID::FromString(created.ToString()), created);
}

TEST(CGUID, MalformedTextGivesTheNullGuid)
{
    const char16_t* cases[] = {
        u"",
        u"12345678-9ABC-CDEF-1234-56789ABCDEF0",    // no opening brace
        u"{12345678-9ABC-CDEF-1234-56789ABCDE}",    // ten fields
        u"{123456789-ABC-CDEF-1234-56789ABCDEF0}",  // nine digits in the first group
        u"{12345678:9ABC-CDEF-1234-56789ABCDEF0}",  // wrong separator
        u"{12345678-9ABC-CDEF-1234-56789ABCDXF0}",  // not hexadecimal
        u"{GUID}",
    };
    for (const char16_t* text : cases)
        EXPECT_TRUE(CGUID::FromText(text).IsNull()) << CString(text).ToUtf8();
    EXPECT_TRUE(CGUID::FromText(nullptr).IsNull());
}

TEST(CGUID, OrdersByWordsUnsignedAndSigned)
{
    CGUID data3Is1, data3Is2;
    data3Is1.Data2 = 2;
    data3Is1.Data3 = 1;
    data3Is2.Data2 = 1;
    data3Is2.Data3 = 2;
    EXPECT_TRUE(data3Is1 < data3Is2);
    EXPECT_FALSE(data3Is2 < data3Is1);
    EXPECT_FALSE(data3Is1 < data3Is1);

    // Within the last word the later bytes of Data4 decide first.
    CGUID lowByte(0, 0, 0, 0x000000FFu), highByte(0, 0, 0, 0x01000000u);
    EXPECT_TRUE(lowByte < highByte);

    // Unsigned: all ones sorts last; signed words: it sorts before zero.
    CGUID ones(-1, -1, -1, -1), null;
    EXPECT_TRUE(null < ones);
    CGUIDSignedWordsLess signedLess;
    EXPECT_TRUE(signedLess(ones, null));
    EXPECT_FALSE(signedLess(null, ones));
    EXPECT_FALSE(signedLess(ones, ones));

    std::map<CGUID, int> byId{{ones, 1}, {kSample, 2}, {null, 3}, {CGUID(-1, -1, -1, -4), 4}};
    std::vector<int> order;
    for (const auto& [id, value] : byId)
        order.push_back(value);
    EXPECT_EQ(order, (std::vector<int>{3, 2, 4, 1}));
}

TEST(CGUID, CreateUsesTheInstalledGenerator)
{
    CGUID a, b;
    EXPECT_EQ(a.Create(), 0);
    EXPECT_EQ(b.Create(), 0);
    EXPECT_FALSE(a.IsNull());
    EXPECT_NE(a, b);
    // Random ids carry version 4 in Data3's top digit and the standard
    // variant in the top bits of Data4's first byte.
    EXPECT_EQ(a.Data3 >> 12, 4);
    EXPECT_EQ(a.Data4[0] & 0xC0, 0x80);

    CSequentialGuidGenerator sequence(7);
    {
        CScopedGuidGenerator installed(sequence);
        CGUID first, second;
        first.Create();
        second.Create();
        EXPECT_EQ(first, CGUID(1, 0, 0, 7));
        EXPECT_EQ(second, CGUID(2, 0, 0, 7));
    }
    CGUID after;
    after.Create();
    EXPECT_NE(after, CGUID(3, 0, 0, 7));  // random again
}

// Ids are read from random bytes kept per thread: threads, and a forked child
// against its parent, must still never make the same id.
TEST(CGUID, CreatedIdsDifferAcrossThreadsAndForks)
{
    std::vector<CGUID> ids(4000);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 4; ++t)
        threads.emplace_back([&ids, t] {
            for (size_t i = t; i < ids.size(); i += 4)
                ASSERT_EQ(ids[i].Create(), 0);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(std::set<CGUID>(ids.begin(), ids.end()).size(), ids.size());

    CGUID beforeFork;  // this thread now holds unused random bytes
    beforeFork.Create();
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CGUID made;
        made.Create();
        _exit(write(pipeFds[1], &made, sizeof(made)) == sizeof(made) ? 0 : 1);
    }
    CGUID inParent, inChild;
    inParent.Create();
    ASSERT_EQ(read(pipeFds[0], &inChild, sizeof(inChild)), static_cast<ssize_t>(sizeof(inChild)));
    int status = 0;
    waitpid(child, &status, 0);
    close(pipeFds[0]);
    close(pipeFds[1]);
    EXPECT_EQ(status, 0);
    EXPECT_NE(inChild, inParent);
}

TEST(CNamedGUID, EqualityNeedsTheSameGuidAndTheSameCase)
{
    CNamedGUID plain(kSample, CString(u"onClick"));
    EXPECT_EQ(plain, CNamedGUID(kSample, CString(u"onClick")));
    EXPECT_NE(plain, CNamedGUID(kSample, CString(u"ONCLICK")));
    EXPECT_NE(plain, CNamedGUID(CGUID(), CString(u"onClick")));

    CNamedGUID copy(plain);
    copy.SetName(CString(u"other"));
    EXPECT_TRUE(plain.GetName().EqualsWide(u"onClick"));
    EXPECT_EQ(copy.GetGUID(), kSample);
    CNamedGUID empty;
    EXPECT_TRUE(empty.GetGUID().IsNull());
    EXPECT_TRUE(empty.GetName().IsEmpty());
}

}  // namespace
