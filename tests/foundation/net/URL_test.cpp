#include "foundation/net/URL.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/net/URLText.h"

namespace {

std::u16string Text(const CString& s)
{
    return s.ToU16String();
}

struct CCanonicalCase {
    const char16_t* input;
    const char16_t* url;
    const char16_t* scheme;
};

TEST(URL, CanonicalFormAndScheme)
{
    const CCanonicalCase cases[] = {
        {u"C:\\x\\a.zm", u"file://C:\\x\\a.zm", u"file"},
        {u"a.zm", u"file://a.zm", u"file"},
        {u"/home/u/a b.zm", u"file:///home/u/a b.zm", u"file"},
        {u"", u"file://", u"file"},
        {u"MaIlTo:someone@example.org", u"MaIlTo:someone@example.org", u"mailto"},
        {u"mailto", u"file://mailto", u"file"},
        {u"://x", u"file://://x", u"file"},
        {u"HTTP://host/a.zm", u"HTTP://host/a.zm", u"HTTP"},
        {u"http://host/a.zm", u"http://host/a.zm", u"http"},
        {u"memory://", u"memory://", u"memory"},
    };
    for (const auto& c : cases) {
        CURL url{CString(c.input)};
        EXPECT_EQ(Text(url.GetURL()), c.url) << CString(c.input).ToUtf8();
        EXPECT_EQ(Text(url.GetScheme()), c.scheme);
    }
    EXPECT_TRUE(CURL().GetURL().IsEmpty());
    EXPECT_TRUE(CURL().GetScheme().IsEmpty());
}

struct CPartsCase {
    const char16_t* url;
    const char16_t* path;
    const char16_t* base;
    const char16_t* fragment;
};

TEST(URL, PathBaseAndFragment)
{
    const CPartsCase cases[] = {
        {u"scheme://host/d/f.zm#p2", u"d/f.zm", u"scheme://host/d/", u"#p2"},
        {u"scheme://host/d/f.zm", u"d/f.zm", u"scheme://host/d/", u""},
        {u"scheme://host", u"", u"scheme://", u""},
        {u"file://C:\\x\\f.zm", u"", u"file://", u""},
        {u"http://h/a?q=1#f", u"a?q=1", u"http://h/", u"#f"},
        {u"a#b#c", u"", u"file://", u"#b#c"},
    };
    for (const auto& c : cases) {
        CURL url{CString(c.url)};
        EXPECT_EQ(Text(url.GetPath()), c.path) << url.GetURL().ToUtf8();
        EXPECT_EQ(Text(url.GetBase()), c.base);
        EXPECT_EQ(Text(url.GetFragment()), c.fragment);
    }
}

TEST(URL, LocalPathsOnlyForFileURLs)
{
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"file:///home/u/a%20b.zm", u"/home/u/a b.zm"},
        {u"/home/u/a.zm", u"/home/u/a.zm"},
        {u"rel/dir/a.zm", u"rel/dir/a.zm"},
        {u"file://localhost/etc/x", u"/etc/x"},
        {u"file:///caf%C3%A9/%E9", u"/caf\u00e9/\u00e9"},
        {u"http://h/a.zm", u""},
        {u"mailto:a@b", u""},
    };
    for (const auto& [input, path] : cases)
        EXPECT_EQ(Text(CURL(CString(input)).GetLocalPath()), path);

    std::u16string longPath = u"/" + std::u16string(2100, u'a');
    EXPECT_TRUE(CURL(CString(longPath)).GetLocalPath().IsEmpty());
    EXPECT_EQ(Text(CURL(CString(u"file:///a b/\u00e9.zm")).GetEscapedLocalPath()), u"/a%20b/%C3%A9.zm");
}

struct CCombineCase {
    const char16_t* base;
    const char16_t* relative;
    const char16_t* expected;
};

TEST(URL, CombineFollowsTheRelativeReferenceRules)
{
    const CCombineCase cases[] = {
        // relative paths and dot segments
        {u"http://h/d/p.zm", u"img/a.jpg", u"http://h/d/img/a.jpg"},
        {u"http://h/d/p.zm", u"../x.png", u"http://h/x.png"},
        {u"http://h/d/e/p.zm", u"../../../../x.png", u"http://h/x.png"},
        {u"http://h/d/p.zm", u"./", u"http://h/d/"},
        {u"http://h/d/p.zm", u"..", u"http://h/"},
        {u"http://h/d/p.zm", u"", u"http://h/d/p.zm"},
        {u"http://h:8080/d/", u"a.png", u"http://h:8080/d/a.png"},
        {u"http://h/d/p.zm", u"img\\a.png", u"http://h/d/img/a.png"},
        // queries and fragments
        {u"http://h/d/p.zm?x=1", u"a.png", u"http://h/d/a.png"},
        {u"http://h/d/p.zm?x=1", u"?y=2", u"http://h/d/p.zm?y=2"},
        {u"http://h/d/p.zm?x=1", u"#f", u"http://h/d/p.zm?x=1#f"},
        {u"http://h/d/p.zm", u"a.png?s=/1", u"http://h/d/a.png?s=/1"},
        // absolute references
        {u"http://h/d/p.zm", u"/top/a.png", u"http://h/top/a.png"},
        {u"http://h/d/p.zm", u"//other/a.png", u"http://other/a.png"},
        {u"http://h/d/p.zm", u"https://x/y/../z", u"https://x/z"},
        {u"http://h/d/p.zm", u"mailto:a@b", u"mailto:a@b"},
        // results come back unescaped
        {u"http://h/d/p.zm", u"my%20pics/a b.png", u"http://h/d/my pics/a b.png"},
        // file URLs, with spaces, escapes and relative paths
        {u"file:///home/u/my docs/p.zm", u"img/a b.png", u"file:///home/u/my docs/img/a b.png"},
        {u"file:///home/u/my%20docs/p.zm", u"a.png", u"file:///home/u/my docs/a.png"},
        {u"file:///home/u/my%20docs/p.zm", u"../a.png", u"file:///home/u/a.png"},
        {u"/home/u/p.zm", u"a.png", u"file:///home/u/a.png"},
        {u"pres/p.zm", u"img/a.png", u"file://pres/img/a.png"},
        {u"p.zm", u"../a.png", u"file://../a.png"},
        {u"file://C:\\x\\p.zm", u"a.png", u"file://C:/x/a.png"},
        // no combination: the relative text alone, canonicalised, not unescaped
        {u"", u"a%20b.png", u"file://a%20b.png"},
        {u"mailto:a@b", u"x.png", u"file://x.png"},
    };
    for (const auto& c : cases) {
        CString combined = CombineURL(CString(c.base), CString(c.relative));
        EXPECT_EQ(Text(combined), c.expected)
            << "base " << CString(c.base).ToUtf8() << " + " << CString(c.relative).ToUtf8();
    }
    // Too long to combine: the relative text alone.
    std::u16string longName(2100, u'n');
    EXPECT_EQ(Text(CombineURL(CString(u"http://h/d/"), CString(longName))), u"file://" + longName);

    EXPECT_EQ(Text(CURL(CString(u"http://h/d/p.zm"), CString(u"a.png")).GetURL()), u"http://h/d/a.png");
    EXPECT_EQ(Text(CURL(CString(), CString(u"a%20b")).GetURL()), u"file://a%20b");
    EXPECT_EQ(Text(CURL::CreateRelative(CString(u"http://h/d/p.zm"), CString(u"x")).GetURL()), u"http://h/d/x");
}

TEST(URL, EscapingAndValidation)
{
    EXPECT_EQ(EscapeURLText(u"http://h/a b%zz%41\u00e9\"<>{}|^`?q=1#f"),
              u"http://h/a%20b%25zz%41%C3%A9%22%3C%3E%7B%7D%7C%5E%60?q=1#f");
    EXPECT_EQ(EscapeURLText(u"\U0001F600"), u"%F0%9F%98%80");
    EXPECT_EQ(UnescapeURLText(u"%41%e9%C3%A9%zz%4"), u"A\u00e9\u00e9%zz%4");

    EXPECT_EQ(Text(NormalizeURLText(CString(u"a\\b c"), false)), u"a/b%20c");
    EXPECT_EQ(Text(NormalizeURLText(CString(u"a\\b c"), true)), u"a/b c");

    EXPECT_TRUE(CURL(CString(u"http://h/a")).IsValid());
    EXPECT_TRUE(CURL(CString(u"/home/a.zm")).IsValid());
    EXPECT_FALSE(CURL(CString(u"ht tp://h/")).IsValid());
    EXPECT_FALSE(CURL(CString(u"http://h/\u0001")).IsValid());
}

}  // namespace
