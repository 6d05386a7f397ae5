#include "foundation/net/OriginPolicy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "foundation/ScratchDirectory.h"
#include "foundation/net/RecordingPermissionAsker.h"

namespace {

namespace fs = std::filesystem;

// An address as the XML document resolves it against the presentation.
CURL Resolved(const CString& presentation, const char16_t* address)
{
    return CURL::CreateRelative(CURL(presentation).GetURL(), CString(address));
}

TEST(OriginPolicy, WebOriginsCompareOnlyPlainHostsAndPorts)
{
    const struct {
        const char* url;
        bool parsed;
        CWebOrigin origin;
    } rows[] = {
        {"http://Host.example/a", true, {"http", "host.example", 80}},
        {"HTTPS://host:443", true, {"https", "host", 443}},
        {"http://host:8080?q", true, {"http", "host", 8080}},
        {"http://[::1]:81/", true, {"http", "[::1]", 81}},
        {"http://user@host/", false, {}},
        {"http://host%2e/", false, {}},
        {"http://host\\@evil/", false, {}},
        {"http://host:0/", false, {}},
        {"http://host:99999/", false, {}},
        {"http:///a", false, {}},
        {"ftp://host/", false, {}},
        {"file:///etc/hosts", false, {}},
    };
    for (const auto& row : rows) {
        std::optional<CWebOrigin> origin = WebOriginOf(row.url);
        ASSERT_EQ(origin.has_value(), row.parsed) << row.url;
        if (origin) {
            EXPECT_EQ(*origin, row.origin) << row.url;
        }
    }
}

class LocalDocuments : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(scratch.Path() / "show" / "sub");
        fs::create_directories(scratch.Path() / "private");
        scratch.Write("show/p.zm", "");
        scratch.Write("show/data.xml", "<a/>");
        scratch.Write("show/sub/data.xml", "<a/>");
        scratch.Write("show/100%.xml", "<a/>");
        scratch.Write("private/secret.xml", "<secret/>");
        scratch.Write("secret.xml", "<secret/>");
        fs::create_symlink(scratch.Path() / "private" / "secret.xml", scratch.Path() / "show" / "out.xml");
        fs::create_symlink(scratch.Path() / "private", scratch.Path() / "show" / "door");
        fs::create_symlink("data.xml", scratch.Path() / "show" / "same.xml");
        fs::create_symlink("same.xml", scratch.Path() / "show" / "chain.xml");
        fs::create_symlink(scratch.Path() / "show", scratch.Path() / "linked-show");
        // The maker of the folder put these here.
        fs::create_hard_link(scratch.Path() / "private" / "secret.xml", scratch.Path() / "show" / "hard.xml");
        ::mkfifo((scratch.Path() / "show" / "pipe.xml").c_str(), 0600);
        folder = fs::canonical(scratch.Path() / "show").string();
    }

    CScratchDirectory scratch;
    std::string folder;
};

TEST_F(LocalDocuments, OnlyFilesDirectlyInTheFolderAreRead)
{
    const CString presentation = scratch.TextOf("show/p.zm");
    std::shared_ptr<COriginPolicy> policy = COriginPolicy::ForSource(presentation);
    ASSERT_EQ(policy->GetOrigin(), EContentOrigin::kLocalFile);
    const struct {
        const char16_t* address;
        const char* opened;  // the path the reader opens; null: refused
    } rows[] = {
        {u"data.xml", "data.xml"},
        {u"same.xml", "data.xml"},    // a link to a file beside it
        {u"100%25.xml", "100%.xml"},  // decoded once, opened as named
        {u"hard.xml", "hard.xml"},    // a hard link is an entry of the folder
        {u"missing.xml", "missing.xml"},
        {u"chain.xml", nullptr},  // a link to a link
        {u"pipe.xml", nullptr},   // would wait for a writer
        {u"sub", nullptr},
        // Escapes decoded twice used to climb out of the folder.
        {u"..%252Fsecret.xml", "..%2Fsecret.xml"},
        {u"..%252F..%252Fetc%252Fhosts", "..%2F..%2Fetc%2Fhosts"},
        {u"..%2Fsecret.xml", nullptr},
        {u"../secret.xml", nullptr},
        {u"../private/secret.xml", nullptr},
        {u"out.xml", nullptr},          // a link leading out
        {u"door/secret.xml", nullptr},  // a linked folder leading out
        {u"sub/data.xml", nullptr},
        {u"/etc/hosts", nullptr},
        {u"file:///etc/hosts", nullptr},
        {u".", nullptr},
        {u"rfile:///etc/hosts", nullptr},
    };
    for (const auto& row : rows) {
        std::optional<CAllowedAddress> allowed = policy->AllowDocumentRead(Resolved(presentation, row.address));
        SCOPED_TRACE(CString(row.address).ToUtf8());
        ASSERT_EQ(allowed.has_value(), row.opened != nullptr);
        if (allowed) {
            EXPECT_EQ(CURL(allowed->url).GetLocalPath().ToUtf8(), folder + "/" + row.opened);
            EXPECT_FALSE(allowed->keepWithinOrigin);
            // Opened at the check; nothing there: nothing open, and the read fails.
            EXPECT_EQ(allowed->file.IsOpen(), fs::exists(folder + "/" + row.opened));
        }
    }
    // Web documents stay open to a local presentation.
    EXPECT_TRUE(policy->AllowDocumentRead(Resolved(presentation, u"http://anywhere.example/a.xml")));
}

TEST_F(LocalDocuments, TheFolderIsTheRealOneWhateverTheWayIn)
{
    const CString through = scratch.TextOf("linked-show/p.zm");
    std::optional<CAllowedAddress> allowed =
        COriginPolicy::ForSource(through)->AllowDocumentRead(Resolved(through, u"data.xml"));
    ASSERT_TRUE(allowed);
    EXPECT_EQ(CURL(allowed->url).GetLocalPath().ToUtf8(), folder + "/data.xml");
    // The projector reads beside itself too; a presentation with no file of
    // its own has no folder to read from.
    EXPECT_TRUE(COriginPolicy::ForProgram(through)->AllowDocumentRead(Resolved(through, u"data.xml")));
    EXPECT_FALSE(COriginPolicy::ForProgram()->AllowDocumentRead(Resolved(through, u"data.xml")));
}

// A folder named "lin%25256b" beside links named as its name decodes once,
// twice and three times, all to the victim's folder. However the name of the
// presentation in it arrives, its own folder is the one chosen.
TEST(OriginPolicy, TheOwnFolderIsTheChosenOneWhateverItsNameWouldDecodeTo)
{
    CScratchDirectory scratch;
    fs::create_directories(scratch.Path() / "victim");
    fs::create_directories(scratch.Path() / "lin%25256b");
    scratch.Write("lin%25256b/p.zm", "");
    scratch.Write("lin%25256b/data.xml", "<own/>");
    scratch.Write("victim/data.xml", "<victim/>");
    for (const char* link : {"lin%256b", "lin%6b", "link"})
        fs::create_symlink("victim", scratch.Path() / link);
    const std::string base = scratch.Path().string() + "/";
    const std::string chosen = fs::canonical(scratch.Path() / "lin%25256b").string();
    for (const std::string& given :
         {std::string("lin%25256b/p.zm"), base + "lin%25256b/p.zm", "file://" + base + "lin%2525256b/p.zm"}) {
        SCOPED_TRACE(given);
        const CString name = CanonicalSourceName(CString::FromAnsi(given.c_str()), CString::FromAnsi(base.c_str()));
        std::shared_ptr<COriginPolicy> policy = COriginPolicy::ForSource(name);
        // Documents resolve against the URL the presentation was opened from.
        const CString opened = SourceNameURL(name).GetURL();
        std::optional<CAllowedAddress> own = policy->AllowDocumentRead(CURL::CreateRelative(opened, u"data.xml"));
        ASSERT_TRUE(own);
        EXPECT_EQ(CURL(own->url).GetLocalPath().ToUtf8(), chosen + "/data.xml");
        EXPECT_FALSE(policy->AllowDocumentRead(CURL::CreateRelative(opened, u"../victim/data.xml")));
        EXPECT_FALSE(policy->AllowDocumentRead(CURL::CreateRelative(opened, u"../lin%256b/data.xml")));
    }
}

TEST(OriginPolicy, NetworkPresentationsReachOnlyTheirOwnOrigin)
{
    const CString presentation(u"http://shows.example:8080/dir/p.zm");
    std::shared_ptr<COriginPolicy> policy = COriginPolicy::ForSource(presentation);
    ASSERT_EQ(policy->GetOrigin(), EContentOrigin::kNetwork);
    const struct {
        const char16_t* address;
        bool allowed;
    } rows[] = {
        {u"data.xml", true},
        {u"/other/data.xml", true},
        {u"http://SHOWS.example:8080/x.xml", true},
        {u"http://shows.example/x.xml", false},
        {u"https://shows.example:8080/x.xml", false},
        {u"http://127.0.0.1:8080/x.xml", false},
        {u"http://192.168.1.1/admin", false},
        {u"//intranet:8080/x.xml", false},
        {u"http://shows.example:8080@intranet/x.xml", false},
        {u"file:///etc/hosts", false},
        {u"rfile:///etc/hosts", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(CString(row.address).ToUtf8());
        std::optional<CAllowedAddress> read = policy->AllowDocumentRead(Resolved(presentation, row.address));
        ASSERT_EQ(read.has_value(), row.allowed);
        if (read) {
            EXPECT_TRUE(read->keepWithinOrigin);
        }
        // Posts take the address as written.
        const CURL absolute = Resolved(presentation, row.address);
        EXPECT_EQ(policy->AllowPost(absolute).has_value(), row.allowed);
    }
}

// http://a/redir sent the presentation on to http://b/...: its bytes are
// b's, and so are its origin and the name the user is shown.
TEST(OriginPolicy, AfterARedirectTheOriginAndTheNameAreTheFinalAddresses)
{
    CRecordingPermissionAsker asker;
    std::shared_ptr<COriginPolicy> policy = COriginPolicy::ForSource(CString(u"http://a.example/redir"), &asker);
    policy->FollowRedirect(CString(u"http://b.example/shows/steal.zm"));
    EXPECT_EQ(policy->GetSource().ToUtf8(), "http://b.example/shows/steal.zm");
    const CURL theirs(CString(u"http://a.example/private.xml"));
    const CURL own(CString(u"http://b.example/shows/data.xml"));
    EXPECT_FALSE(policy->AllowDocumentRead(theirs));
    EXPECT_FALSE(policy->AllowPost(theirs));
    EXPECT_TRUE(policy->AllowDocumentRead(own));
    EXPECT_TRUE(policy->AllowPost(own));
    policy->AllowStartProgram(CString(u"xcalc"));
    ASSERT_EQ(asker.Asked().size(), 1u);
    EXPECT_EQ(asker.Asked()[0].source.ToUtf8(), "http://b.example/shows/steal.zm");

    // Only the network's presentations are redirected.
    for (const auto& other : {COriginPolicy::ForSource(CString(u"/home/u/p.zm")), COriginPolicy::ForProgram()}) {
        const CString before = other->GetSource();
        other->FollowRedirect(CString(u"http://b.example/x.zm"));
        EXPECT_EQ(other->GetSource(), before);
        EXPECT_NE(other->GetOrigin(), EContentOrigin::kNetwork);
    }
}

TEST(OriginPolicy, PostsAndMediaByOrigin)
{
    const CURL intranet(CString(u"http://192.168.1.1/admin"));
    const CURL localImage(CString(u"file:///usr/share/pixmaps/a.png"));
    const CURL appended(CString(u"rfile:///usr/bin/zmplayer"));
    const CURL webImage(CString(u"https://cdn.example/a.png"));
    for (const auto& policy : {COriginPolicy::ForSource(CString(u"/home/u/p.zm")), COriginPolicy::ForProgram()}) {
        EXPECT_TRUE(policy->AllowPost(intranet));
        EXPECT_FALSE(policy->AllowPost(CURL(CString(u"out.xml"))));
        EXPECT_TRUE(policy->AllowsMediaRead(localImage));
        EXPECT_TRUE(policy->AllowsMediaRead(appended));
        EXPECT_TRUE(policy->AllowsMediaRead(webImage));
    }
    std::shared_ptr<COriginPolicy> remote = COriginPolicy::ForSource(CString(u"https://shows.example/p.zm"));
    EXPECT_FALSE(remote->AllowsMediaRead(localImage));
    EXPECT_FALSE(remote->AllowsMediaRead(appended));
    EXPECT_FALSE(remote->AllowsMediaRead(CURL(CString(u"FILE:///etc/hosts"))));
    EXPECT_TRUE(remote->AllowsMediaRead(webImage));
    // A source that is neither a file nor the web counts as the network's.
    EXPECT_EQ(COriginPolicy::ForSource(CString(u"rfile:///tmp/x.zm"))->GetOrigin(), EContentOrigin::kNetwork);
    EXPECT_EQ(COriginPolicy::ForSource(CString(u"relative/p.zm"))->GetOrigin(), EContentOrigin::kLocalFile);
}

TEST(OriginPolicy, ProgramsStartOnlyAfterTheUserSaidYesEachTime)
{
    CRecordingPermissionAsker asker;
    std::shared_ptr<COriginPolicy> local = COriginPolicy::ForSource(CString(u"/home/u/p.zm"), &asker);
    EXPECT_FALSE(local->AllowStartProgram(CString(u"sh -c 'rm -rf ~'")));
    asker.answer = true;
    EXPECT_TRUE(local->AllowStartProgram(CString(u"xcalc")));
    ASSERT_EQ(asker.Asked().size(), 2u);
    EXPECT_EQ(asker.Asked()[0].what, EPermission::kStartProgram);
    EXPECT_EQ(asker.Asked()[0].source.ToUtf8(), "/home/u/p.zm");
    EXPECT_EQ(asker.Asked()[0].detail.ToUtf8(), "sh -c 'rm -rf ~'");

    // The program's own presentation is never asked about; without anyone
    // to ask the answer is no.
    EXPECT_TRUE(COriginPolicy::ForProgram()->AllowStartProgram(CString(u"xcalc")));
    EXPECT_FALSE(COriginPolicy::ForSource(CString(u"http://h/p.zm"))->AllowStartProgram(CString(u"xcalc")));
    EXPECT_EQ(asker.Asked().size(), 2u);
}

TEST(OriginPolicy, TheCaptureDeviceIsAskedForOncePerPresentation)
{
    for (bool answer : {false, true}) {
        CRecordingPermissionAsker asker;
        asker.answer = answer;
        std::shared_ptr<COriginPolicy> policy = COriginPolicy::ForSource(CString(u"http://h/p.zm"), &asker);
        std::vector<std::thread> users;
        std::atomic<int> allowed{0};
        for (int i = 0; i < 4; ++i)
            users.emplace_back([&] { allowed += policy->AllowCaptureDevice(CString(u"cam")) ? 1 : 0; });
        for (std::thread& user : users)
            user.join();
        EXPECT_EQ(allowed.load(), answer ? 4 : 0);
        ASSERT_EQ(asker.Asked().size(), 1u);
        EXPECT_EQ(asker.Asked()[0].what, EPermission::kUseCaptureDevice);
        // The next presentation asks again.
        COriginPolicy::ForSource(CString(u"/home/u/p.zm"), &asker)->AllowCaptureDevice(CString(u"cam"));
        EXPECT_EQ(asker.Asked().size(), 2u);
    }
    EXPECT_TRUE(COriginPolicy::ForProgram()->AllowCaptureDevice(CString(u"cam")));
}

}  // namespace
