#include "foundation/text/Tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::u16string> Split(const char16_t* text, const char16_t* delimiter)
{
    std::vector<std::u16string> tokens;
    for (CTokenizer t{CString(text), CString(delimiter)}; t.HasMore(); t.Next()) {
        tokens.push_back(t.GetToken().ToU16String());
        if (tokens.size() > 100)
            break;  // a tokenizer that never ends fails here rather than hangs
    }
    return tokens;
}

TEST(Tokenizer, SplitsAfterTrimmingTheDelimiter)
{
    using V = std::vector<std::u16string>;
    EXPECT_EQ(Split(u",a,,b,", u","), (V{u"a", u"", u"b"}));
    EXPECT_EQ(Split(u"", u","), (V{u""}));
    EXPECT_EQ(Split(u",,,", u","), (V{u""}));
    EXPECT_EQ(Split(u"a b c", u" "), (V{u"a", u"b", u"c"}));
    EXPECT_EQ(Split(u"::a::b::::c::", u"::"), (V{u"a", u"b", u"", u"c"}));
    EXPECT_EQ(Split(u"Arial,Regular,0,true", u","), (V{u"Arial", u"Regular", u"0", u"true"}));
    EXPECT_EQ(Split(u"A,a", u"A"), (V{u",a"}));  // comparisons keep the case
    // An empty delimiter leaves the text whole instead of looping for ever.
    EXPECT_EQ(Split(u"abc", u""), (V{u"abc"}));
}

TEST(Tokenizer, FinishedTokenizerStaysFinished)
{
    CTokenizer t{CString(u"a"), CString(u",")};
    t.Next();
    EXPECT_FALSE(t.HasMore());
    EXPECT_TRUE(t.GetToken().IsEmpty());
    t.Next();
    EXPECT_FALSE(t.HasMore());
}

}  // namespace
