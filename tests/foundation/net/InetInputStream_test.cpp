/*
 * Runs the HTTP input stream, the XML post and the download to a file against a scripted
 * transport, which records each request and plays back a chosen status, body, break or stall. A
 * CScopedScriptedTransport has to be in place before the call under test, and its answer is
 * changed between calls to move from one case to the next. Stream failures are seen as exceptions,
 * HTTPPostXML reports them as false, and DownloadURLToFile as a return code. The stall tests need
 * a second thread, because the blocked read can only be ended from outside.
 */
#include "foundation/net/InetInputStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "foundation/PointerTestSupport.h"
#include "foundation/RecordingLog.h"
#include "foundation/ScratchDirectory.h"
#include "foundation/ScriptedHttpTransport.h"
#include "foundation/net/HTTPUtils.h"
#include "foundation/threads/Cancellation.h"

namespace {

// A 0 from Read ends the loop. With 7 bytes at a time, the 13-byte body below takes at least two
// reads, so the stream must keep its place between them.
std::string ReadAll(CInputStream& in)
{
    std::string out;
    char buffer[7];  // small on purpose: many reads
    while (int32_t n = in.Read(buffer, sizeof buffer))
        out.append(buffer, static_cast<size_t>(n));
    return out;
}

TEST(InetInputStream, OpensWithAgentXAndReadsTheBody)
{
    CScopedScriptedTransport transport;
    transport->answer.contentType = "text/xml; charset=\xE9";
    // The explicit length keeps the zero byte and what follows it; built from the literal alone,
    // the string would stop after "<doc>".
    transport->answer.body = std::string("<doc>\0\xFF</doc>", 13);

    CInetInputStream stream;
    stream.Open(CURL(CString(u"http://example.test/my docs/caf\u00e9.zm?q=1")));
    ASSERT_EQ(transport->requests.size(), 1u);
    const CHttpRequest& request = transport->requests[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.userAgent, "X");
    // Path characters are escaped as UTF-8, so the one character U+00E9 becomes %C3%A9, while the
    // query stays as written. The content type goes the other way: its single byte E9 is read as
    // U+00E9.
    EXPECT_EQ(request.url, "http://example.test/my%20docs/caf%C3%A9.zm?q=1");
    EXPECT_FALSE(request.keepWithinOrigin);
    EXPECT_EQ(stream.GetPath().ToUtf8(), request.url);
    EXPECT_EQ(stream.GetContentType().ToU16String(), u"text/xml; charset=\u00e9");

    EXPECT_EQ(ReadAll(stream), transport->answer.body);
    // Asking for no bytes is allowed even with a null buffer.
    EXPECT_EQ(stream.Read(nullptr, 0), 0);
    stream.Close();
    char byte;
    EXPECT_EQ(stream.Read(&byte, 1), 0);  // after Close: the end
    // IsOpen stays true after Close, so it does not tell whether there is anything left to read.
    EXPECT_TRUE(stream.IsOpen());
}

TEST(InetInputStream, StatusBelow300IsRequired)
{
    // 299 and 300 sit on either side of the limit. A redirect status that reaches the stream
    // counts as a failure, just like 404.
    const std::pair<int32_t, bool> cases[] = {{200, true},  {204, true},  {299, true}, {300, false},
                                              {302, false}, {404, false}, {500, false}};
    for (auto [status, opens] : cases) {
        CScopedScriptedTransport transport;
        transport->answer.status = status;
        CInetInputStream stream;
        uint32_t code = ThrownCode([&] { stream.Open(CURL(CString(u"https://example.test/a"))); });
        EXPECT_EQ(code, opens ? 0u : kErrorGeneric) << status;
    }
}

TEST(InetInputStream, EveryOpenFailureIsTheGenericCode)
{
    // This case comes before the scripted transport is installed, since it needs a process without
    // one.
    CInetInputStream noTransport;
    EXPECT_EQ(ThrownCode([&] { noTransport.Open(CURL(CString(u"http://h/a"))); }), kErrorGeneric);

    CScopedScriptedTransport transport;
    transport->answer.answers = false;
    CInetInputStream unanswered;
    EXPECT_EQ(ThrownCode([&] { unanswered.Open(CURL(CString(u"http://h/a"))); }), kErrorGeneric);
    char byte;
    EXPECT_EQ(unanswered.Read(&byte, 1), 0);  // closed by the failure

    transport->answer.answers = true;
    CInetInputStream twice;
    twice.Open(CURL(CString(u"http://h/a")));
    // A stream takes one Open; a second fails even for the same URL, so a new transfer needs a new
    // stream.
    EXPECT_EQ(ThrownCode([&] { twice.Open(CURL(CString(u"http://h/a"))); }), kErrorGeneric);

    CInetInputStream tooLong;
    // The URL has 1,409 characters as written but 9 + 3 * 1400 = 4,209 once escaped.
    std::u16string longURL = u"http://h/" + std::u16string(1400, u' ');  // each space escapes to three
    EXPECT_EQ(ThrownCode([&] { tooLong.Open(CURL(CString(longURL))); }), kErrorGeneric);
}

TEST(InetInputStream, ABrokenTransferRaisesIOException)
{
    CScopedScriptedTransport transport;
    transport->answer.body = "partial";
    transport->answer.breaksOff = true;
    CInetInputStream stream;
    stream.Open(CURL(CString(u"http://h/a")));
    char buffer[64];
    // Bytes that arrived before the break are still delivered; the error is raised by the read
    // after them.
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), 7);
    EXPECT_THROW(stream.Read(buffer, sizeof buffer), CIOException);
    EXPECT_THROW(stream.Read(buffer, -1), CIOException);
}

// Opens a stream whose body stalls after its first bytes, reads into the
// stall on another thread and runs end there; true when the blocked read
// then raised.
bool EndingAStalledReadRaises(const std::function<void(CInetInputStream&)>& end)
{
    CScopedScriptedTransport transport;
    transport->answer.body = "head";
    transport->answer.stallsAfterBody = true;
    CInetInputStream stream;
    stream.Open(CURL(CString(u"http://h/a")));
    CScriptedExchange* exchange = transport->lastExchange;
    bool raised = false;
    std::thread reader([&] {
        char buffer[16];
        // Takes the four bytes of "head", so that the next read is the one that blocks. It stands
        // outside the try so that an exception here is not mistaken for the expected one.
        stream.Read(buffer, sizeof buffer);
        try {
            stream.Read(buffer, sizeof buffer);
        } catch (const CIOException&) {
            raised = true;
        }
    });
    // Without this wait, end could run before the reader has reached the stall, and no blocked
    // read would be tested.
    exchange->WaitUntilStalled();
    end(stream);
    // The join makes it sound to read the plain bool raised, and keeps the stream alive until the
    // reader has finished with it.
    reader.join();
    return raised;
}

TEST(InetInputStream, AbortFromAnotherThreadEndsABlockedRead)
{
    EXPECT_TRUE(EndingAStalledReadRaises([](CInetInputStream& stream) { stream.Abort(); }));
}

// A frame's close ends the transfers its threads started, and every one they
// start afterwards fails at once: reads, opens, posts and downloads alike.
TEST(InetInputStream, TheThreadsCancellationEndsItsTransfers)
{
    auto closing = std::make_shared<CCancellation>();
    // Ties the token to this thread. The stream is opened here but read on another thread, so the
    // cancellation has to follow the stream and not the thread that reads.
    const CCancellationScope scope(closing);
    EXPECT_TRUE(EndingAStalledReadRaises([&](CInetInputStream&) { closing->Cancel(); }));

    // This transport would answer normally, so the failures below come from the token, which stays
    // cancelled.
    CScopedScriptedTransport transport;
    CInetInputStream later;
    EXPECT_EQ(ThrownCode([&] { later.Open(CURL(CString(u"http://h/a"))); }), kErrorGeneric);
    EXPECT_FALSE(HTTPPostXML(CString(u"http://h/post"), CString(u"<a/>"), true));
    CScratchDirectory folder;
    EXPECT_EQ(DownloadURLToFile("agent", "http://h/a", folder.Of("file").c_str(), nullptr), kErrorGeneric);
}

TEST(HTTPPostXML, PostsUtf8XmlWithItsOwnAgent)
{
    CScopedScriptedTransport transport;
    // With false as the third argument nothing is sent, and the result is false as well.
    EXPECT_FALSE(HTTPPostXML(CString(u"http://h/post"), CString(u"<a/>"), false));
    EXPECT_TRUE(transport->requests.empty());

    transport->answer.status = 500;  // whatever the server thinks of it, the post went out
    CString body(u"<doc>caf\u00e9 \u20ac \U0001F600</doc>");
    EXPECT_TRUE(HTTPPostXML(CString(u"https://h:8443/in box?x=1"), body, true));
    ASSERT_EQ(transport->requests.size(), 1u);
    const CHttpRequest& request = transport->requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, "https://h:8443/in%20box?x=1");
    EXPECT_EQ(request.userAgent, "ZevroClient");
    EXPECT_EQ(request.headers, (std::vector<std::string>{"Content-Type: text/xml"}));
    // The body goes out as UTF-8: the last character is a surrogate pair in UTF-16 and must become
    // one four-byte sequence, not two of three bytes.
    EXPECT_EQ(request.body, "<doc>caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80</doc>");
    EXPECT_FALSE(request.keepWithinOrigin);
    // The optional fourth argument keeps the post within its origin; the call above shows that it
    // is off by default.
    EXPECT_TRUE(HTTPPostXML(CString(u"https://h:8443/in"), body, true, true));
    EXPECT_TRUE(transport->requests.back().keepWithinOrigin);

    transport->answer.answers = false;
    // False means that no answer came at all, in contrast to the 500 above, which still counted as
    // posted.
    EXPECT_FALSE(HTTPPostXML(CString(u"http://h/post"), body, true));
    EXPECT_FALSE(HTTPPostXML(CString(u"http://h/" + std::u16string(2100, u'a')), body, true));
}

// Keeps the number of calls beside the byte total, so that the size of the pieces can be checked
// and not just their sum.
class CCountingProgress : public IDownloadProgress {
public:
    void OnBytesWritten(int32_t count) override
    {
        total += count;
        ++calls;
    }
    int32_t total = 0;
    int calls = 0;
};

TEST(DownloadURLToFile, WritesTheBodyOrReportsTheFailure)
{
    CScratchDirectory dir;
    CScopedScriptedTransport transport;
    transport->answer.body = std::string(3000, 'z') + "end";
    CCountingProgress progress;
    EXPECT_EQ(DownloadURLToFile("Agent/1", "http://h/file.bin", dir.Of("out.bin").c_str(), &progress), 0u);
    EXPECT_EQ(dir.Read("out.bin"), transport->answer.body);
    // 3,003 bytes arrive as 1023 + 1023 + 957, and each call reports its own piece, not a running
    // total.
    EXPECT_EQ(progress.total, 3003);
    EXPECT_EQ(progress.calls, 3);  // 1023-byte pieces
    EXPECT_EQ(transport->requests.back().userAgent, "Agent/1");

    // Each failure is logged with its code and why it happened.
    CScopedRecordingLog log;
    const std::string target = dir.Of("failed.bin");
    transport->answer.status = 404;
    EXPECT_EQ(DownloadURLToFile("A", "http://h/missing", target.c_str(), nullptr), kErrorGeneric);
    transport->answer.status = 200;
    transport->answer.breaksOff = true;
    EXPECT_EQ(DownloadURLToFile("A", "http://h/broken", target.c_str(), nullptr), kErrorGeneric);
    // Counted before the failures further down. The successful download ran before the log was
    // installed, so it could not add an entry.
    ASSERT_EQ(log.GetEntries().size(), 2u);
    EXPECT_EQ(log.GetEntries()[0].text,
              u"TRANSM: download of http://h/missing failed (0x80045462: the server did not send the file)");
    EXPECT_EQ(log.GetEntries()[1].text,
              u"TRANSM: download of http://h/broken failed (0x80045462: the transfer broke off)");
    transport->answer.breaksOff = false;
    // The transfer itself would succeed again here; what fails is creating the file, because its
    // directories do not exist.
    EXPECT_EQ(DownloadURLToFile("A", "http://h/a", dir.Of("no/such/dir/x").c_str(), nullptr), kErrorGeneric);
    EXPECT_EQ(DownloadURLToFile("A", nullptr, target.c_str(), nullptr), kErrorGeneric);
    // Takes the transport away for the rest of the test, so cases that need an answer belong above
    // this line.
    SetHttpTransport(nullptr);
    EXPECT_EQ(DownloadURLToFile("A", "http://h/a", target.c_str(), nullptr), kErrorGeneric);
}

}  // namespace
