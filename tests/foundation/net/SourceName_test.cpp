#include "foundation/net/SourceName.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    const char* base;
    const char* given;
    const char* decided;
};

// clang-format off
const NameCase kNames[] = {
    {"/base/dir/", "show.zm", "/base/dir/show.zm"},
    // A path keeps every character: nothing in it is an escape.
    {"/base/dir/", "a%20b.zm", "/base/dir/a%20b.zm"},
    {"/base/dir/", "lin%25256b/p.zm", "/base/dir/lin%25256b/p.zm"},
    {"/base/dir/", "/abs/100%.zm", "/abs/100%.zm"},
    {"/base/dir/", "a\\b #1?.zm", "/base/dir/a\\b #1?.zm"},
    // The file system reads "..", through links as it does.
    {"/base/dir/", "../up.zm", "/base/dir/../up.zm"},
    // Not written as an address: a local file of that name.
    {"/base/dir/", "http:%2F%2F127.0.0.1:8080%2Fnet.zm", "/base/dir/http:%2F%2F127.0.0.1:8080%2Fnet.zm"},
    {"/base/dir/", "http:net.zm", "/base/dir/http:net.zm"},
    {"/base/dir/", "mailto:x.zm", "/base/dir/mailto:x.zm"},
    // A "file" address is decoded, once.
    {"/base/dir/", "file:///x/a%20b.zm", "/x/a b.zm"},
    {"/base/dir/", "file:///x/lin%25256b/p.zm", "/x/lin%256b/p.zm"},
    {"/base/dir/", "FILE:///x/y.zm", "/x/y.zm"},
    {"/base/dir/", "file://localhost/x/y.zm", "/x/y.zm"},
    {"/base/dir/", "file://rel/y.zm", "/base/dir/rel/y.zm"},
    // Its escapes are bytes: one that is not UTF-8 is that byte, never U+00FF
    // or U+FFFD; a zero byte would cut the name to another one's.
    {"/base/dir/", "file:///x/a%FF.zm", "/x/a\xFF.zm"},
    {"/base/dir/", "file:///x/a%EF%BF%BD.zm", "/x/a\xEF\xBF\xBD.zm"},
    {"/base/dir/", "file:///x/a.zm%00.txt", "/x/a.zm%00.txt"},
    // A name that is not UTF-8 keeps its bytes, and so does its folder.
    {"/base/d\xFE/", "a\xFF.zm", "/base/d\xFE/a\xFF.zm"},
    // What it decodes to is a path, whatever it reads like.
    {"/base/dir/", "file://http:%2F%2Fh%2Fx.zm", "/base/dir/http://h/x.zm"},
    {"", "file://http:%2F%2Fh%2Fx.zm", "./http://h/x.zm"},
    // Web addresses keep their escapes.
    {"/base/dir/", "http://host/p.zm", "http://host/p.zm"},
    {"/base/dir/", "https://host/x%2Fy%2541.zm", "https://host/x%2Fy%2541.zm"},
    {"/base/dir/", "http://host/d/./e/../a b.zm?q=1#f", "http://host/d/a%20b.zm?q=1#f"},
    {"/base/dir/", "http://host\\d\\p.zm", "http://host/d/p.zm"},
    {"/base/dir/", "ftp://host/p.zm", "ftp://host/p.zm"},
    {"/base/dir/", "", ""},
};
// clang-format on

TEST(SourceName, EachNameIsDecidedOnceAndStaysAsDecided)
{
    for (const NameCase& row : kNames) {
        SCOPED_TRACE(std::string(row.given) + " from " + row.base);
        const CString base = CString::FromAnsi(row.base);
        const CString decided = CanonicalSourceName(CString::FromAnsi(row.given), base);
        EXPECT_EQ(decided.ToUtf8(), row.decided);
        // Deciding again (a recent entry, a second frame's request) changes nothing.
        EXPECT_EQ(CanonicalSourceName(decided, base).ToUtf8(), row.decided);
        // An absolute path or an address, whatever the base.
        if (!base.IsEmpty()) {
            EXPECT_EQ(CanonicalSourceName(decided, CString(u"/elsewhere/")).ToUtf8(), row.decided);
        }
    }
}

TEST(SourceName, APathIsOpenedAsExactlyThatPath)
{
    for (const char* path : {"/d/lin%25256b/p.zm", "/d/100%.zm", "/d/a#b/c?d.zm", "/d/%zz%4", "/d/é ü.zm",
                             "/d/x://y.zm", "/d\xFE/a\xFF.zm", "/d/a\xEF\xBF\xBD.zm", "/d/\xC3\xA9\xE9%E9.zm"}) {
        SCOPED_TRACE(path);
        const CString name = CString::FromAnsi(path);
        const CURL url = SourceNameURL(name);
        EXPECT_EQ(url.GetScheme().ToUtf8(), "file");
        EXPECT_EQ(url.GetLocalPath().ToUtf8(), path);
        EXPECT_EQ(SourceLocalPath(name), path);
        EXPECT_EQ(SourceLocalPath(url.GetURL()), path);
        // A reference resolved against it lands in its folder: neither "#"
        // nor "?" splits it, and the one decoding leaves the folder's name.
        const std::string folder(path, std::string(path).rfind('/') + 1);
        EXPECT_EQ(CURL(CombineURL(url.GetURL(), CString(u"data.xml"))).GetBase().ToUtf8(), "file://" + folder);
    }
    // A relative path stays relative (never read as a host).
    EXPECT_EQ(SourceNameURL(CString(u"localhost/p.zm")).GetLocalPath().ToUtf8(), "./localhost/p.zm");
    // An address is opened as written.
    EXPECT_EQ(SourceNameURL(CString(u"http://h/a%2541.zm")).GetURL().ToUtf8(), "http://h/a%2541.zm");
    EXPECT_EQ(SourceLocalPath(CString(u"http://h/a.zm")), "");
}

}  // namespace
