/*
 * Checks how a path is split into names at a separator, with an escape character that can make a
 * separator part of a name. Names drains the tokenizer through HasMore and Consume, so whole paths
 * can be compared with lists of plain strings. Peek is checked apart, as it must not move the
 * position.
 */
#include "playback/vasset/PathTokenizer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Names(const char16_t* path)
{
    CPathTokenizer tokenizer(CString(path), u'.', u'\\');
    std::vector<std::string> names;
    while (tokenizer.HasMore())
        names.push_back(tokenizer.Consume().ToUtf8());
    return names;
}

TEST(PathTokenizer, SplitsAtPeriodsThatNoBackslashEscapes)
{
    struct Row {
        const char16_t* path;
        std::vector<std::string> names;
    };
    // A trailing period adds no empty name, though a leading or doubled one does: "a." gives one
    // name and ".a" gives two.
    const Row rows[] = {
        {u"", {}},
        {u"scene", {"scene"}},
        {u"a.b\\.c.d", {"a", "b.c", "d"}},
        {u"a.", {"a"}},
        {u"a..b", {"a", "", "b"}},
        {u".a", {"", "a"}},
        {u"x\\\\.y", {"x\\", "y"}},  // a doubled backslash is one, and the period after it parts
        {u"x\\\\\\.y", {"x\\.y"}},   // then one more escapes the period
        {u"a\\b.c", {"a\\b", "c"}},  // before anything else it stays
        {u"end\\", {"end\\"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Names(row.path), row.names) << CString(row.path).ToUtf8();
}

TEST(PathTokenizer, PeekLeavesTheNameToBeRead)
{
    CPathTokenizer tokenizer(CString(u"this.parent"), u'.', u'\\');
    EXPECT_EQ(tokenizer.Peek(), CString(u"this"));
    EXPECT_EQ(tokenizer.Peek(), CString(u"this"));
    EXPECT_EQ(tokenizer.Consume(), CString(u"this"));
    EXPECT_EQ(tokenizer.Peek(), CString(u"parent"));
    EXPECT_EQ(tokenizer.Consume(), CString(u"parent"));
    EXPECT_FALSE(tokenizer.HasMore());
}

}  // namespace
