/*
 * Checks what opening a presentation gives, from a stream, a local file or an address: the id
 * returned, which presentation is active, its base address and origin policy, and the log line of
 * a failure. A test creates the player, sets an origin policy first if it needs one, then opens
 * and inspects the presentation through the manager. Test files differ in frame width, so the
 * width tells which file was really opened. Network answers come from a scripted transport and
 * local files from a scratch folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "foundation/RecordingLog.h"
#include "foundation/ScratchDirectory.h"
#include "foundation/ScriptedHttpTransport.h"
#include "foundation/net/OriginPolicy.h"
#include "foundation/net/SourceName.h"
#include "playback/LoadDoubles.h"
#include "playback/player/Player.h"
#include "playback/player/PlayerDoubles.h"
#include "playback/presentation/Presentation.h"

namespace {

// The order of the members matters: the host is built on the log and the player on both, and they
// are torn down in reverse. The player is only constructed here; each test still calls OnCreate
// itself.
struct CCreatedPlayer {
    CCallLog log;
    CRecordingHost host{log};
    CPlayer player{RecordingServices(log, host)};
    CPresentationManager& Manager() { return player.GetPresentationManager(); }
};

}  // namespace

// The stream given to OnCreate is loaded before the call returns, so the presentation can be
// checked as active and ready without any waiting.
TEST(PlayerOpening, TheBuiltInStreamIsLoadedAndActiveOnceCreated)
{
    CCreatedPlayer f;
    loadtest::CMemoryInput builtIn(loadtest::WriteFile(*playtest::SizedPresentation()));
    ASSERT_TRUE(f.player.OnCreate(0, nullptr, builtIn.Get()));
    const int32_t active = f.Manager().GetActivePresentationId();
    ASSERT_NE(active, 0);
    EXPECT_TRUE(f.Manager().GetPresentation(active)->IsReady());
    f.player.Destroy();
}

TEST(PlayerOpening, ASynchronousStreamOpensActiveAndAnUnopenableAddressGivesZero)
{
    CCreatedPlayer f;
    ASSERT_TRUE(f.player.OnCreate(0, nullptr, nullptr));
    loadtest::CMemoryInput input(loadtest::WriteFile(*playtest::SizedPresentation()));
    // Flag 1 makes the open finish before it returns, so the frame size can be read on the next
    // lines.
    const int32_t id = f.player.OpenStream(input.Get(), CString(u"file:///shown.zm"), 1);
    ASSERT_NE(id, 0);
    EXPECT_EQ(f.Manager().GetActivePresentationId(), id);
    EXPECT_EQ(f.Manager().GetPresentation(id)->GetFrameRect().right, 800);

    // A file that cannot be opened is reported by the return value with either flag. The failure
    // does not mark the player as failed or take away the presentation already shown.
    EXPECT_EQ(f.player.OpenURL(CString(u"file:///no/such/folder/missing.zm"), 1), 0);
    EXPECT_EQ(f.player.OpenURL(CString(u"file:///no/such/folder/missing.zm"), 0), 0);
    EXPECT_NE(f.player.GetPlayState(), CPlayer::kFailed);
    EXPECT_EQ(f.Manager().GetActivePresentationId(), id);

    // A stream that is no presentation fails the open and leaves no
    // presentation behind; the one shown stays.
    const int32_t before = f.Manager().GetPresentationCount();
    // Two kinds of junk: no bytes at all, and 64 bytes that do not start like a presentation.
    for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>(), std::vector<uint8_t>(64, 0x5a)}) {
        loadtest::CMemoryInput junk(bytes);
        EXPECT_EQ(f.player.OpenStream(junk.Get(), CString(u"file:///junk.zm"), 1), 0);
    }
    EXPECT_EQ(f.Manager().GetPresentationCount(), before);
    EXPECT_EQ(f.Manager().GetActivePresentationId(), id);
    f.player.Destroy();
}

namespace {

std::vector<uint8_t> PresentationOfWidth(int32_t width)
{
    // Property 7 of the root's first child comes back as the right edge of the frame rectangle, so
    // files written with 800 and 640 can be told apart once loaded.
    std::unique_ptr<CCFNode> root = playtest::SizedPresentation();
    root->GetChild(0)->SetProperty(7, CCFValueHolder(width));
    return loadtest::WriteFile(*root);
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk when the function returns.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// The presentation chosen sits in a folder named "lin%25256b"; beside it,
// links named as that name decodes once, twice and three times lead to the
// victim's folder, whose presentation is another. The one chosen plays, and
// its documents are its own folder's.
TEST(PlayerOpening, ANameWithEscapesInItOpensTheFileChosenAndItsOwnFolder)
{
    CScratchDirectory scratch;
    std::filesystem::create_directories(scratch.Path() / "lin%25256b");
    std::filesystem::create_directories(scratch.Path() / "victim");
    // Both folders hold a p.zm and a data.xml. A width of 640, or a document path under "victim",
    // would show that the wrong folder was reached.
    WriteBytes(scratch.Path() / "lin%25256b" / "p.zm", PresentationOfWidth(800));
    WriteBytes(scratch.Path() / "victim" / "p.zm", PresentationOfWidth(640));
    scratch.Write("lin%25256b/data.xml", "<own/>");
    scratch.Write("victim/data.xml", "<victim/>");
    // One decoding turns "%25" into "%", so lin%25256b gives lin%256b, then lin%6b, and "%6b" is
    // the letter k, which gives link. One decoding too many anywhere in the open therefore lands
    // in the victim's folder.
    for (const char* link : {"lin%256b", "lin%6b", "link"})
        std::filesystem::create_symlink("victim", scratch.Path() / link);

    CCreatedPlayer f;
    ASSERT_TRUE(f.player.OnCreate(0, nullptr, nullptr));
    const CString name = CString::FromAnsi(scratch.Of("lin%25256b/p.zm").c_str());
    std::shared_ptr<COriginPolicy> policy = COriginPolicy::ForSource(name);
    // The policy must be set before the open: the presentation is given this same object, as the
    // pointer comparison below checks.
    f.player.SetOriginPolicy(policy);
    const int32_t id = f.player.OpenURL(SourceNameURL(name).GetURL(), 1);
    ASSERT_NE(id, 0);
    CPresentation* presentation = f.Manager().GetPresentation(id);
    EXPECT_EQ(presentation->GetFrameRect().right, 800);
    EXPECT_EQ(presentation->GetOriginPolicy(), policy);
    const CURL data = CURL::CreateRelative(presentation->GetBaseURL(), CString(u"data.xml"));
    std::optional<CAllowedAddress> allowed = policy->AllowDocumentRead(data);
    ASSERT_TRUE(allowed);
    // The scratch folder may itself lie behind a symbolic link, so the expected path is resolved
    // with canonical before it is compared with the one the policy allowed.
    EXPECT_EQ(CURL(allowed->url).GetLocalPath().ToUtf8(),
              std::filesystem::canonical(scratch.Path() / "lin%25256b").string() + "/data.xml");
    f.player.Destroy();
}

// A presentation from the network is the final address's after redirects:
// a redirect to another origin gives it that origin and base (so it cannot
// read the first one's data), one within the origin plays as before.
TEST(PlayerOpening, APresentationBehindARedirectHasTheOriginAndBaseOfWhereItCameFrom)
{
    // The scripted transport answers while this object lives, so it is declared ahead of the
    // players that use it.
    CScopedScriptedTransport transport;
    const std::vector<uint8_t> bytes = PresentationOfWidth(800);
    transport->answer.body.assign(bytes.begin(), bytes.end());
    // The rows are a redirect to another host, a redirect within the first host, and none. Only
    // the first must lose the right to read from a.example; without a redirect the base stays the
    // address asked for.
    const struct {
        const char16_t* redirectedTo;  // empty: none
        const char* base;
        bool readsFirstOrigin;
    } rows[] = {
        {u"http://b.example/shows/steal.zm", "http://b.example/shows/steal.zm", false},
        {u"http://a.example/shows/p.zm", "http://a.example/shows/p.zm", true},
        {u"", "http://a.example/go", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(CString(row.redirectedTo).ToUtf8());
        transport->answer.redirectedTo = CString(row.redirectedTo).ToUtf8();
        CCreatedPlayer f;
        ASSERT_TRUE(f.player.OnCreate(0, nullptr, nullptr));
        // Opening changes the policy's source to the final address, so each row starts with a new
        // player and a new policy.
        std::shared_ptr<COriginPolicy> policy = COriginPolicy::ForSource(CString(u"http://a.example/go"));
        f.player.SetOriginPolicy(policy);
        // Both ways of opening must settle base and origin before OpenURL returns. The second pass
        // also starts from a policy that the first has already moved, for example to b.example.
        for (int32_t flags : {1, 0}) {
            const int32_t id = f.player.OpenURL(CString(u"http://a.example/go"), flags);
            ASSERT_NE(id, 0);
            CPresentation* presentation = f.Manager().GetPresentation(id);
            EXPECT_EQ(presentation->GetBaseURL().ToUtf8(), row.base);
            EXPECT_EQ(policy->GetSource().ToUtf8(), row.base);
            EXPECT_EQ(presentation->GetOriginPolicy()
                          ->AllowDocumentRead(CURL(CString(u"http://a.example/private.xml")))
                          .has_value(),
                      row.readsFirstOrigin);
            EXPECT_TRUE(presentation->GetOriginPolicy()->AllowDocumentRead(
                CURL::CreateRelative(presentation->GetBaseURL(), CString(u"data.xml"))));
        }
        f.player.Destroy();
    }
}

// A bug report quotes the log: the line of a failed open says why, as the
// system or the reader gave it.
TEST(PlayerOpening, AFailedOpenSaysWhyInItsLogLine)
{
    CScratchDirectory scratch;
    const std::vector<uint8_t> good = PresentationOfWidth(800);
    // Half of a valid file starts correctly and then breaks off, so it gets past the header and
    // fails in parsing, unlike the junk file, which is refused at its first record.
    WriteBytes(scratch.Path() / "half.zm", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2));
    WriteBytes(scratch.Path() / "junk.zm", std::vector<uint8_t>(64, 0x5a));
    WriteBytes(scratch.Path() / "locked.zm", good);
    std::filesystem::permissions(scratch.Path() / "locked.zm", std::filesystem::perms::none);
    std::filesystem::create_directories(scratch.Path() / "folder.zm");
    // Opening a FIFO to read normally blocks until a writer appears. The row for it expects an
    // error at once, so a reader that simply opened it would hang this test.
    ASSERT_EQ(::mkfifo(scratch.Of("fifo.zm").c_str(), 0600), 0);
    CScopedScriptedTransport transport;
    transport->answer.status = 404;

    const struct {
        std::string name;  // a local file in the scratch folder, or an address
        const char* why;
    } rows[] = {
        {"gone away.zm", "IOLibrary Exception: No such file or directory"},
        {"folder.zm", "IOLibrary Exception: Is a directory"},
        {"locked.zm", "IOLibrary Exception: Permission denied"},
        {"fifo.zm", "IOLibrary Exception: Not a regular file"},
        {"half.zm", "the presentation does not parse: The data ends early (0x80044268)"},
        {"junk.zm", "not a presentation: a header record out of its place (0x80044288)"},
        {"http://a.example/gone.zm", "the address could not be opened: HTTP status 404 (0x80004005)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.name == "locked.zm" && ::geteuid() == 0)
            continue;  // root reads anything
        // Local names go through SourceNameURL, because a name such as "gone away.zm" holds a
        // space and is not yet an address; real addresses are used as they are.
        const bool isAddress = row.name.find("://") != std::string::npos;
        const CString url = isAddress ? CString::FromAnsi(row.name.c_str())
                                      : SourceNameURL(CString::FromAnsi(scratch.Of(row.name).c_str())).GetURL();
        // The recording starts before the player exists and is read after the inner block has
        // destroyed it, so lines written during teardown are included.
        CScopedRecordingLog log;
        {
            CCreatedPlayer f;
            ASSERT_TRUE(f.player.OnCreate(0, nullptr, nullptr));
            EXPECT_EQ(f.player.OpenURL(url, 1), 0);
            f.player.Destroy();
        }
        // The address's open or the stream's, whichever failed.
        const std::u16string expected =
            u" failed for " + url.ToU16String() + u": " + CString::FromAnsi(row.why).ToU16String();
        bool found = false;
        std::string lines;
        // The whole line must match, with either prefix, for example "PLAYER: OpenURL failed for",
        // the address, a colon and the reason. The lines are also gathered so that a failure can
        // print what was logged instead.
        for (const CLoggedEntry& entry : log.GetEntries()) {
            for (const char16_t* open : {u"PLAYER: OpenURL", u"PLAYER: OpenStream"})
                found = found || entry.text == open + expected;
            lines += CString(entry.text).ToUtf8() + "\n";
        }
        EXPECT_TRUE(found) << "no line " << CString(expected).ToUtf8() << " among\n" << lines;
    }
}
