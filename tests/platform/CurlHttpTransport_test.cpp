/*
 * Runs the libcurl transport against HTTP and TLS servers on loopback, through the layers the
 * program uses: connections, input streams, posts and downloads. The fixture installs a transport
 * for the whole process before each test and removes it afterwards. Routes run their handlers on
 * the server's side while the test reads, so a gate, which the test opens, decides when a held
 * reply goes on. Failures to open show as a thrown generic code, and breaks during reading as
 * CIOException.
 */
#include "platform/CurlHttpTransport.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <atomic>
#include <future>
#include <thread>

#include "WaitUntil.h"
#include "foundation/HeldDescriptors.h"
#include "foundation/PointerTestSupport.h"
#include "foundation/ScratchDirectory.h"
#include "foundation/net/Connection.h"
#include "foundation/net/HTTPUtils.h"
#include "platform/LoopbackHttpServer.h"
#include "platform/SlowLookup.h"
#include "platform/TlsTestServer.h"

namespace {

using namespace std::chrono_literals;

// Relies on Read returning 0 at the end of the body. A transfer that breaks throws out of Read, so
// a partial body is not returned as if it were whole.
std::string ReadAll(CInputStream& in)
{
    std::string out;
    char buffer[5000];
    while (int32_t n = in.Read(buffer, sizeof buffer))
        out.append(buffer, static_cast<size_t>(n));
    return out;
}

std::string ReadExactly(CInputStream& in, size_t count)
{
    std::string out;
    char buffer[512];
    while (out.size() < count) {
        // Asks for no more than is still missing, so the bytes after count stay in the stream for
        // the next read. The result is shorter than count just when the stream ends early.
        int32_t n = in.Read(buffer, static_cast<int32_t>(std::min(sizeof buffer, count - out.size())));
        if (n == 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

CURL URLOf(const std::string& text)
{
    return CURL(CString::FromAnsi(text.c_str()));
}

class CurlHttpTransport : public testing::Test {
protected:
    void SetUp() override
    {
        // Whatever proxy the machine has, loopback is reached directly.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        Install({});
    }
    void TearDown() override { SetHttpTransport(nullptr); }

    // Replaces the installed transport. A test that needs other options calls it before it opens
    // its connections.
    void Install(const CCurlTransportOptions& options) { SetHttpTransport(CreateCurlHttpTransport(options)); }

    // gtest builds a fixture for each test, so routes and recorded requests start empty each time.
    CLoopbackHttpServer server;
};

std::string AllByteValues(size_t size)
{
    std::string bytes(size, '\0');
    // As 7 is odd, each run of 256 bytes holds every value once. The i / 256 term shifts the next
    // run: byte 0 is 0 and byte 256 is 1793 & 0xFF = 1. A block lost or repeated therefore shows
    // in the comparison.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

TEST_F(CurlHttpTransport, ConnectionReadsTheExactBytes)
{
    // Far larger than the 5000-byte buffer of ReadAll, so the body has to be put together from
    // many reads.
    const std::string body = AllByteValues(300 * 1024);
    server.Answer("/media/file.bin", 200, body, {"Content-Type: application/x-zm"});

    auto connection = CConnection::Create(URLOf(server.URL("/media/file.bin")));
    CInputStream* in = connection->GetInputStream();
    EXPECT_EQ(in->GetContentType().ToUtf8(), "application/x-zm");
    EXPECT_EQ(ReadAll(*in), body);

    std::vector<CReceivedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/media/file.bin");
    EXPECT_EQ(requests[0].Header("user-agent"), "X");
}

// The program does without libcurl until it first reaches the web.
TEST_F(CurlHttpTransport, TheLibraryIsLoadedByTheFirstExchangeNotByTheTransport)
{
    auto isLoaded = [] {
        // RTLD_NOLOAD gives a handle only if the library is already in the process, so asking does
        // not load it. The handle still counts as a reference, which is why it is closed again.
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
        if (library != nullptr)
            dlclose(library);
        return library != nullptr;
    };
    // Once loaded, the library may stay for the life of the process, so the test says something
    // only where no test before it reached the web.
    if (isLoaded())
        GTEST_SKIP() << "an earlier test of this process loaded it";
    Install({});
    // Installing a transport must not be what loads the library; the exchange below is.
    EXPECT_FALSE(isLoaded());

    server.Answer("/first", 200, "reached");
    auto connection = CConnection::Create(URLOf(server.URL("/first")));
    EXPECT_EQ(ReadAll(*connection->GetInputStream()), "reached");
    EXPECT_TRUE(isLoaded());
}

TEST_F(CurlHttpTransport, EscapedAddressesReachTheServer)
{
    server.Answer("/my%20docs/caf%C3%A9.zm?x=1", 200, "found");
    // The space and the two UTF-8 bytes of the accented letter go out as %20 and %C3%A9, while the
    // slashes and the query keep their meaning.
    auto connection = CConnection::Create(URLOf(server.URL("/my docs/caf\xC3\xA9.zm?x=1")));
    EXPECT_EQ(ReadAll(*connection->GetInputStream()), "found");
}

TEST_F(CurlHttpTransport, MissingPathsAndRefusedConnectionsFailWithTheGenericCode)
{
    auto missing = CConnection::Create(URLOf(server.URL("/missing.zm")));
    EXPECT_EQ(ThrownCode([&] { missing->GetInputStream(); }), kErrorGeneric);

    server.Answer("/error", 500, "boom");
    auto failing = CConnection::Create(URLOf(server.URL("/error")));
    EXPECT_EQ(ThrownCode([&] { failing->GetInputStream(); }), kErrorGeneric);

    // A server is started and ended to get a port on which nobody listens any more, so the
    // connection is refused.
    uint16_t closedPort;
    {
        CLoopbackHttpServer gone;
        closedPort = gone.Port();
    }
    auto refused = CConnection::Create(URLOf("http://127.0.0.1:" + std::to_string(closedPort) + "/a"));
    EXPECT_EQ(ThrownCode([&] { refused->GetInputStream(); }), kErrorGeneric);
}

TEST_F(CurlHttpTransport, RedirectsAreFollowedOnlyToTheWeb)
{
    server.Answer("/target", 200, "arrived");
    server.Answer("/to-target", 302, "", {"Location: " + server.URL("/target")});
    server.Answer("/to-file", 302, "", {"Location: file:///etc/hostname"});
    // Points at this server's own port, where something does listen, so the failure does not come
    // from a dead address.
    server.Answer("/to-ftp", 301, "", {"Location: ftp://127.0.0.1:" + std::to_string(server.Port()) + "/x"});
    // Redirects to itself for ever, so only a limit on the number of redirects can end it.
    server.Answer("/loop", 302, "", {"Location: /loop"});

    auto followed = CConnection::Create(URLOf(server.URL("/to-target")));
    EXPECT_EQ(ReadAll(*followed->GetInputStream()), "arrived");
    // The bytes came from where the redirects ended, also at another origin;
    // without a redirect, from the address itself.
    EXPECT_EQ(followed->GetFinalURL().GetURL().ToUtf8(), server.URL("/target"));
    CLoopbackHttpServer other;
    other.Answer("/there", 200, "elsewhere");
    server.Answer("/away", 302, "", {"Location: " + other.URL("/there")});
    auto away = CConnection::Create(URLOf(server.URL("/away")));
    // The comma runs GetInputStream first, which opens the connection, and then takes the stream
    // out of it. The final address must still be known to the connection afterwards.
    std::unique_ptr<CInputStream> taken = (away->GetInputStream(), away->DetachInputStream());
    EXPECT_EQ(ReadAll(*taken), "elsewhere");
    EXPECT_EQ(away->GetFinalURL().GetURL().ToUtf8(), other.URL("/there"));
    auto direct = CConnection::Create(URLOf(server.URL("/target")));
    EXPECT_EQ(ReadAll(*direct->GetInputStream()), "arrived");
    EXPECT_EQ(direct->GetFinalURL().GetURL().ToUtf8(), server.URL("/target"));
    for (const char* target : {"/to-file", "/to-ftp", "/loop"}) {
        auto refused = CConnection::Create(URLOf(server.URL(target)));
        EXPECT_EQ(ThrownCode([&] { refused->GetInputStream(); }), kErrorGeneric) << target;
    }
}

// What a head says is libcurl's reading of it: a line in it that looks like
// a status is an ordinary header, and the redirect is the head's own.
TEST_F(CurlHttpTransport, ALineLikeAStatusInAHeadIsAnOrdinaryHeader)
{
    server.Answer("/target", 200, "arrived");
    // The three lines imitate an interim, a successful and a failing status. Read as a status, the
    // 200 could hide the redirect and the 404 could fail the plain answer.
    for (const std::string fake : {"HTTP/1.1 150 x: y", "HTTP/1.0 200 x: y", "http/2 404 x: y"}) {
        server.Route("/trick", [fake](const CReceivedRequest&, CReplyChannel& reply) {
            // Written as raw bytes, so that the odd line stands in the head exactly as given.
            reply.Send("HTTP/1.1 302 Found\r\n" + fake +
                       "\r\nLocation: /target\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        });
        server.Route("/plain", [fake](const CReceivedRequest&, CReplyChannel& reply) {
            reply.Send("HTTP/1.1 200 OK\r\n" + fake + "\r\nContent-Length: 4\r\nConnection: close\r\n\r\nbody");
        });
        auto followed = CConnection::Create(URLOf(server.URL("/trick")));
        EXPECT_EQ(ReadAll(*followed->GetInputStream()), "arrived") << fake;
        EXPECT_EQ(followed->GetFinalURL().GetURL().ToUtf8(), server.URL("/target"));
        auto plain = CConnection::Create(URLOf(server.URL("/plain")));
        EXPECT_EQ(ReadAll(*plain->GetInputStream()), "body") << fake;
    }
}

// Whatever presentation posts, its body goes again only to the origin it
// was sent to: a 307 or 308 elsewhere ends the post, and the other server
// hears nothing. Redirected with 302 or 303 it goes on as a GET.
TEST_F(CurlHttpTransport, APostIsNeverSentAgainToAnotherOrigin)
{
    CLoopbackHttpServer other;
    other.Answer("/inbox", 200, "ok");
    // 307 and 308 ask for the same method and body at the new address, which is the case the post
    // must refuse when the origin changes.
    server.Answer("/temporary", 307, "", {"Location: " + other.URL("/inbox")});
    server.Answer("/permanent", 308, "", {"Location: " + other.URL("/inbox")});
    server.Answer("/found", 302, "", {"Location: " + other.URL("/inbox")});
    const CString body(u"<a>mine</a>");
    EXPECT_FALSE(HTTPPostXML(CString::FromAnsi(server.URL("/temporary").c_str()), body, true));
    EXPECT_FALSE(HTTPPostXML(CString::FromAnsi(server.URL("/permanent").c_str()), body, true));
    // Checked before the 302 below, which does reach the other server and would hide a wrong
    // request among its own.
    EXPECT_TRUE(other.Requests().empty());
    EXPECT_TRUE(HTTPPostXML(CString::FromAnsi(server.URL("/found").c_str()), body, true));
    const std::vector<CReceivedRequest> requests = other.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The redirected request arrives as a GET with an empty body, so the posted text does not
    // leave its origin this way either.
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].body, "");
}

// An exchange ended while its host's name is still being looked up goes at
// once: nothing waits for the lookup, which here would take minutes.
TEST_F(CurlHttpTransport, AnExchangeEndedDuringASlowLookupGoesAtOnce)
{
    // The host is no loopback name, so every proxy is switched off; otherwise a proxy could do the
    // lookup in place of this process. SetUp sets the variable again for the next test.
    setenv("no_proxy", "*", 1);
    CSlowLookups lookups;
    for (const char* method : {"GET", "POST"}) {
        SCOPED_TRACE(method);
        CHttpRequest request;
        request.method = method;
        request.url = std::string("http://") + CSlowLookups::kHost + "/doc.xml";
        std::unique_ptr<IHttpExchange> exchange = CreateHttpExchange(request);
        // The count goes on over both methods, so the wait below looks for an increase, not a
        // fixed number.
        const int before = lookups.Started();
        // Start blocks during the lookup, so it runs on another thread while this one aborts it.
        std::future<bool> started = std::async(std::launch::async, [&] { return exchange->Start(); });
        // Aborting earlier could end the exchange before the lookup, which would prove nothing
        // about waiting for it.
        ASSERT_TRUE(WaitUntil([&] { return lookups.Started() > before; })) << "the lookup never began";
        exchange->Abort();
        ASSERT_EQ(started.wait_for(kTestPatience), std::future_status::ready) << "Start waited for the lookup";
        EXPECT_FALSE(started.get());
        // The destructor gets its own thread too, so that one which waits for the lookup is seen
        // as a timeout.
        std::future<void> ended = std::async(std::launch::async, [&] { exchange.reset(); });
        ASSERT_EQ(ended.wait_for(kTestPatience), std::future_status::ready) << "the end waited for the lookup";
    }
    // One lookup for GET and one for POST.
    EXPECT_EQ(CSlowLookups::Waiting(), 2);  // still looking: nobody waited for them
}

TEST_F(CurlHttpTransport, SlowBodyIsReadAsItArrives)
{
    const std::string first = AllByteValues(100 * 1024);
    const std::string second = "and the rest";
    std::atomic<bool> gateOpened{false};
    server.Route("/slow", [&](const CReceivedRequest&, CReplyChannel& reply) {
        // The length covers both parts, so the stream does not end after the first one.
        reply.SendHead(200, {"Content-Length: " + std::to_string(first.size() + second.size())});
        reply.Send(first);
        // Held back until the reader has had the first part: a reader that
        // waited for the whole body would wait here until the limit.
        gateOpened = server.WaitForGate(20s);
        reply.Send(second);
    });
    auto connection = CConnection::Create(URLOf(server.URL("/slow")));
    CInputStream* in = connection->GetInputStream();
    EXPECT_EQ(ReadExactly(*in, first.size()), first);
    server.OpenGate();
    EXPECT_EQ(ReadAll(*in), second);
    // True means that the gate was opened by the reader, not that the 20 s ran out.
    EXPECT_TRUE(gateOpened);
}

// The network connections this process holds that a program started now
// would inherit.
std::vector<int> InheritedConnections()
{
    std::vector<int> inherited;
    for (const CHeldDescriptor& held : HeldDescriptors()) {
        int domain = 0;
        socklen_t size = sizeof domain;
        // getsockopt fails on a descriptor that is not a socket, which leaves out files and pipes.
        // The domain then leaves out local sockets and keeps IPv4 and IPv6.
        if (!held.closeOnExec && ::getsockopt(held.fd, SOL_SOCKET, SO_DOMAIN, &domain, &size) == 0 &&
            (domain == AF_INET || domain == AF_INET6))
            inherited.push_back(held.fd);
    }
    return inherited;
}

// While a transfer is open, a program the player starts would not inherit
// its connection.
TEST_F(CurlHttpTransport, AnOpenConnectionIsClosedOnExec)
{
    server.Route("/held", [&](const CReceivedRequest&, CReplyChannel& reply) {
        reply.SendHead(200, {"Content-Length: 20"});
        reply.Send("0123456789");
        server.WaitForGate(30s);
        reply.Send("0123456789");
    });
    auto connection = CConnection::Create(URLOf(server.URL("/held")));
    CInputStream* in = connection->GetInputStream();
    // Reading the first half proves that the transfer is open when the descriptors are listed.
    EXPECT_EQ(ReadExactly(*in, 10), "0123456789");
    // The test server's sockets are in this process as well, so they too have to be close-on-exec
    // for the list to be empty.
    EXPECT_EQ(InheritedConnections(), std::vector<int>{});
    server.OpenGate();
    EXPECT_EQ(ReadAll(*in), "0123456789");
}

TEST_F(CurlHttpTransport, AbortFromAnotherThreadEndsABlockedRead)
{
    server.Route("/stall", [&](const CReceivedRequest&, CReplyChannel& reply) {
        reply.SendHead(200, {"Content-Length: 1000"});
        reply.Send("0123456789");
        server.WaitForGate(30s);
    });
    CInetInputStream stream;
    stream.Open(URLOf(server.URL("/stall")));
    EXPECT_EQ(ReadExactly(stream, 10), "0123456789");

    std::future<bool> reader = std::async(std::launch::async, [&] {
        char buffer[16];
        // The abort has to show as an exception. A read that returned normally, even with 0, would
        // look like the end of the body and gives false.
        try {
            stream.Read(buffer, sizeof buffer);
        } catch (const CIOException&) {
            return true;
        }
        return false;
    });
    std::this_thread::sleep_for(100ms);  // most likely blocked by now; raising is required either way
    // Called here while the other thread reads from the same stream, so Abort must not wait for
    // that read to finish.
    stream.Abort();
    ASSERT_EQ(reader.wait_for(60s), std::future_status::ready);
    EXPECT_TRUE(reader.get());
    // Releases the handler, which would otherwise hold its connection until its limit.
    server.OpenGate();
}

// An answer whose connection drops before its open has returned (its head,
// a few bytes and the close in one piece) has answered all the same: the
// bytes are read, and the read after them tells the break. Sent in one
// piece only while the kernel held it: tried until it was.
TEST_F(CurlHttpTransport, ABreakThatComesWithTheHeadIsToldAfterTheBytesThatCame)
{
    const std::string body = AllByteValues(12000);
    std::atomic<int> answered{0};
    std::atomic<bool> inOnePiece{false};
    server.Route("/cut", [&](const CReceivedRequest&, CReplyChannel& reply) {
        // The head promises 50000 bytes and 12000 come, so the close is a break and not an end.
        // The call returns true when head, bytes and close went out together.
        if (reply.SendWithTheEnd(CReplyChannel::Head(200, {"Content-Length: 50000"}) + body))
            inOnePiece = true;
        ++answered;
    });
    // Up to five attempts; the loop ends after the first one that was sent in one piece. An
    // attempt that was not still has to pass the same checks.
    for (int attempt = 1; attempt <= 5 && !inOnePiece; ++attempt) {
        CInetInputStream stream;
        ASSERT_NO_THROW(stream.Open(URLOf(server.URL("/cut"))));
        EXPECT_EQ(stream.GetStatus(), 200);
        EXPECT_EQ(ReadExactly(stream, body.size()), body);
        char buffer[16];
        EXPECT_THROW(stream.Read(buffer, sizeof buffer), CIOException);
        // The handler raises the count after it has set inOnePiece, so waiting for it makes the
        // loop condition read a settled value.
        ASSERT_TRUE(WaitUntil([&] { return answered == attempt; }));
    }
    EXPECT_TRUE(inOnePiece) << "the kernel never held the answer for its close";
}

TEST_F(CurlHttpTransport, StalledTransferEndsAfterTheStallTime)
{
    CCurlTransportOptions options;
    // Far below the 30 s for which the server holds the reply, so the transport's own limit ends
    // the read.
    options.stallTimeoutSeconds = 1;
    Install(options);
    server.Route("/stall", [&](const CReceivedRequest&, CReplyChannel& reply) {
        reply.SendHead(200, {"Content-Length: 1000"});
        reply.Send("abc");
        server.WaitForGate(30s);
    });
    auto connection = CConnection::Create(URLOf(server.URL("/stall")));
    CInputStream* in = connection->GetInputStream();
    EXPECT_EQ(ReadExactly(*in, 3), "abc");
    char buffer[16];
    // The bytes that came are delivered first; the stall then throws, so it cannot pass for the
    // end of the body.
    EXPECT_THROW(in->Read(buffer, sizeof buffer), CIOException);
    server.OpenGate();
}

TEST_F(CurlHttpTransport, PostReachesTheServerAsUtf8Xml)
{
    server.Answer("/submit", 500, "server trouble");
    const CString body(u"<score name=\"caf\u00e9\">\u20ac \U0001F600</score>");
    // The server answers 500 and the post still returns true: the result says that an answer came,
    // not that the server was content.
    EXPECT_TRUE(HTTPPostXML(CString::FromAnsi(server.URL("/submit").c_str()), body, true));

    std::vector<CReceivedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const CReceivedRequest& post = requests[0];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.target, "/submit");
    EXPECT_EQ(post.Header("content-type"), "text/xml");
    EXPECT_EQ(post.Header("user-agent"), "ZevroClient");
    // The accented letter takes two bytes, the euro sign three and the emoji four; the emoji is a
    // surrogate pair in UTF-16 and must come out as one character.
    EXPECT_EQ(post.body, "<score name=\"caf\xC3\xA9\">\xE2\x82\xAC \xF0\x9F\x98\x80</score>");
    EXPECT_EQ(post.Header("content-length"), std::to_string(post.body.size()));
    // With an Expect header the body could be held back until the server agreed to receive it.
    EXPECT_EQ(post.Header("expect"), "");

    EXPECT_FALSE(HTTPPostXML(CString::FromAnsi(server.URL("/submit").c_str()), body, false));
    // The count is still 1: with false as the last argument the post returns false and nothing is
    // sent.
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(CurlHttpTransport, DownloadWritesTheFile)
{
    CScratchDirectory dir;
    const std::string body = AllByteValues(5000);
    server.Answer("/file.bin", 200, body);
    int32_t progressTotal = 0;
    struct CProgress : IDownloadProgress {
        int32_t& total;
        explicit CProgress(int32_t& t) : total(t) {}
        // Called with the size of each piece, so the sum has to come to the length of the file.
        void OnBytesWritten(int32_t count) override { total += count; }
    } progress(progressTotal);

    EXPECT_EQ(DownloadURLToFile("Downloader", server.URL("/file.bin").c_str(), dir.Of("got.bin").c_str(), &progress),
              0u);
    EXPECT_EQ(dir.Read("got.bin"), body);
    EXPECT_EQ(progressTotal, 5000);
    EXPECT_EQ(server.Requests().back().Header("user-agent"), "Downloader");
    // The progress pointer may be null.
    EXPECT_EQ(DownloadURLToFile("D", server.URL("/missing").c_str(), dir.Of("none.bin").c_str(), nullptr),
              kErrorGeneric);
}

TEST_F(CurlHttpTransport, HttpsVerifiesTheCertificateAndTheHostName)
{
    CScratchDirectory dir;
    std::filesystem::create_directory(dir.Of("right"));
    std::filesystem::create_directory(dir.Of("wrong"));
    // Each server has its own directory, so that the certificate files of the two do not overwrite
    // one another.
    CTlsTestServer rightName(dir.Of("right"), "IP:127.0.0.1");
    CTlsTestServer wrongName(dir.Of("wrong"), "DNS:elsewhere.invalid");
    // A server that did not start would also make the opens below fail, and the refusals would
    // then prove nothing.
    ASSERT_TRUE(rightName.Started());
    ASSERT_TRUE(wrongName.Started());

    // Self-signed and not trusted by the system: refused.
    CInetInputStream untrusted;
    EXPECT_EQ(ThrownCode([&] { untrusted.Open(URLOf(rightName.URL("/"))); }), kErrorGeneric);

    // Trusted, with the name that was asked for: real bytes over TLS.
    CCurlTransportOptions trusting;
    trusting.trustFile = rightName.CertificateFile();
    Install(trusting);
    CInetInputStream trusted;
    trusted.Open(URLOf(rightName.URL("/")));
    EXPECT_NE(ReadAll(trusted).find("<HTML>"), std::string::npos);

    // Trusted, but issued for another name: refused.
    trusting.trustFile = wrongName.CertificateFile();
    Install(trusting);
    CInetInputStream misnamed;
    EXPECT_EQ(ThrownCode([&] { misnamed.Open(URLOf(wrongName.URL("/"))); }), kErrorGeneric);
}

}  // namespace
