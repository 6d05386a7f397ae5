// XML documents of scripts over real HTTP: background loads and posts
// against the loopback server, through the curl transport.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>

#include "dom/xml/XMLScriptObject.h"
#include "dom/xml/XmlScriptTestSupport.h"
#include "foundation/ThreadCount.h"
#include "platform/CurlHttpTransport.h"
#include "platform/LoopbackHttpServer.h"

namespace {

using namespace std::chrono_literals;

using Lines = std::vector<std::u16string>;

class XmlRemoteLoad : public XmlScriptTest {
protected:
    void SetUp() override
    {
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        CCurlTransportOptions options;
        options.connectTimeoutSeconds = 5;
        options.stallTimeoutSeconds = 1;
        SetHttpTransport(CreateCurlHttpTransport(options));
        XmlScriptTest::SetUp();
        ASSERT_EQ(Global(u"function watch(d) { d.async = true;"
                         u" d.onLoadComplete = function () { report('complete ' + this.toString()); };"
                         u" d.onLoadError = function () { report('error ' + this.errorString); };"
                         u" return d; }"),
                  u"");
    }
    void TearDown() override
    {
        server.OpenGate();
        XmlScriptTest::TearDown();
        SetHttpTransport(nullptr);
        CXMLScriptObject::SetLoadLimits({});
    }
    // Starts a background load of the target and delivers its events until
    // one ends it, and a while longer for anything that would follow.
    Lines LoadInBackground(const std::string& target) { return LoadAddressInBackground(server.URL(target)); }
    Lines LoadAddressInBackground(const std::string& address)
    {
        ReportedTexts().clear();
        const std::u16string script = u"var d = watch(new XML()); d.load('" +
                                      CString::FromAnsi(address.c_str()).ToU16String() + u"'); d.nodeCount";
        EXPECT_EQ(Global(script.c_str()), u"0");
        EXPECT_TRUE(services.poster.DeliverUntil([] { return !ReportedTexts().empty(); }));
        std::this_thread::sleep_for(100ms);
        services.poster.Deliver();
        return ReportedTexts();
    }

    CLoopbackHttpServer server;
};

TEST_F(XmlRemoteLoad, ADocumentArrivesOnceWithItsTree)
{
    server.Answer("/doc.xml", 200, "<?xml version=\"1.0\"?>\n<cat><book id=\"7\">\xc3\xa9t\xc3\xa9</book></cat>");
    EXPECT_EQ(LoadInBackground("/doc.xml"), Lines{u"complete <cat><book id=\"7\">\u00e9t\u00e9</book></cat>"});
    EXPECT_EQ(Global(u"[d.error, d.cat, d.book.getAttribute('id')].join()"), u"false,,7");
}

TEST_F(XmlRemoteLoad, FailuresReportOneErrorAndNoCompletion)
{
    CXMLScriptObject::SetLoadLimits({4096, std::chrono::minutes(1)});
    server.Answer("/big.xml", 200, "<a>" + std::string(10000, 'x') + "</a>");
    server.Route("/stall.xml", [&](const CReceivedRequest&, CReplyChannel& reply) {
        reply.SendHead(200, {"Content-Length: 100"});
        reply.Send("<a>");
        server.WaitForGate(10s);
    });
    const struct {
        const char* target;
        const char16_t* report;
    } rows[] = {
        {"/missing.xml", u"error XML Load Error: -2147467259"},  // 404: the generic failure
        {"/big.xml", u"error XML Load Error: -2147205984"},      // over the size cap
        {"/stall.xml", u"error XML Load Error: -1"},             // the connection went silent
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.target);
        EXPECT_EQ(LoadInBackground(row.target), Lines{row.report});
        EXPECT_EQ(Global(u"[d.error, d.nodeCount].join()"), u"true,0");
    }
}

TEST_F(XmlRemoteLoad, ALoadHereFailsTheSameWay)
{
    const std::u16string script = u"var d = watch(new XML()); d.async = false; d.load('" +
                                  CString::FromAnsi(server.URL("/missing.xml").c_str()).ToU16String() +
                                  u"'); d.errorString";
    EXPECT_EQ(Global(script.c_str()), u"XML Load Error: -2147467259");
    EXPECT_EQ(ReportedTexts(), Lines{u"error XML Load Error: -2147467259"});
}

TEST_F(XmlRemoteLoad, ANewLoadEndsOneBlockedOnASilentServer)
{
    std::atomic<bool> stalled{false};
    server.Route("/stall.xml", [&](const CReceivedRequest&, CReplyChannel& reply) {
        reply.SendHead(200, {"Content-Length: 100"});
        reply.Send("<a>");
        stalled = true;
        server.WaitForGate(60s);
    });
    server.Answer("/doc.xml", 200, "<b/>");
    CCurlTransportOptions patient;
    patient.stallTimeoutSeconds = 30;
    SetHttpTransport(CreateCurlHttpTransport(patient));
    const std::u16string stall = CString::FromAnsi(server.URL("/stall.xml").c_str()).ToU16String();
    const std::u16string doc = CString::FromAnsi(server.URL("/doc.xml").c_str()).ToU16String();
    EXPECT_EQ(Global((u"var d = watch(new XML()); d.load('" + stall + u"'); 1").c_str()), u"1");
    while (!stalled)
        std::this_thread::sleep_for(1ms);
    // A load that waited for the stalled one would wait for the transfer's
    // 30 s stall limit at least.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(Global((u"d.load('" + doc + u"'); 1").c_str()), u"1");
    EXPECT_LT(std::chrono::steady_clock::now() - before, 20s);
    server.OpenGate();
    EXPECT_TRUE(services.poster.DeliverUntil([] { return !ReportedTexts().empty(); }));
    std::this_thread::sleep_for(100ms);
    services.poster.Deliver();
    // The aborted load's error belongs to the older load and is dropped.
    EXPECT_EQ(ReportedTexts(), Lines{u"complete <b></b>"});
}

// Four hundred background loads from one presentation share four threads;
// the rest wait their turn, and every one completes once the server answers.
TEST_F(XmlRemoteLoad, ManyBackgroundLoadsShareFourThreadsAndAllComplete)
{
    server.Route("/held.xml", [&](const CReceivedRequest&, CReplyChannel& reply) {
        server.WaitForGate(60s);
        reply.SendHead(200, {"Content-Length: 4"});
        reply.Send("<a/>");
    });
    // The held loads wait as long as the test needs.
    CCurlTransportOptions patient;
    patient.stallTimeoutSeconds = 120;
    SetHttpTransport(CreateCurlHttpTransport(patient));
    ReportedTexts().clear();
    const std::u16string address = CString::FromAnsi(server.URL("/held.xml").c_str()).ToU16String();
    EXPECT_EQ(Global((u"var docs = []; for (var i = 0; i < 400; ++i) { docs.push(watch(new XML()));"
                      u" docs[i].load('" +
                      address + u"'); } docs.length")
                         .c_str()),
              u"400");
    int most = 0;
    EXPECT_TRUE(services.poster.DeliverUntil([&] {
        most = std::max(most, CountThreadsNamed("CDOMAsyncFileLo"));
        return most == 4;
    }));
    std::this_thread::sleep_for(100ms);
    most = std::max(most, CountThreadsNamed("CDOMAsyncFileLo"));
    EXPECT_EQ(most, 4);
    server.OpenGate();
    EXPECT_TRUE(services.poster.DeliverUntil([] { return ReportedTexts().size() >= 400; }, std::chrono::seconds(120)));
    EXPECT_EQ(ReportedTexts().size(), 400u);
    EXPECT_EQ(std::count(ReportedTexts().begin(), ReportedTexts().end(), u"complete <a></a>"), 400);
    EXPECT_LE(CountThreadsNamed("CDOMAsyncFileLo"), 4);
}

// Another name for the same server, a redirect away, a post elsewhere: none
// reaches past the presentation's own origin, and nothing is sent for them.
TEST_F(XmlRemoteLoad, APresentationFromTheNetworkReachesOnlyItsOwnOrigin)
{
    services.baseURL = CString::FromAnsi(server.URL("/shows/p.zm").c_str());
    const std::string elsewhere = "http://localhost:" + std::to_string(server.Port());
    server.Answer("/shows/doc.xml", 200, "<doc/>");
    server.Answer("/here", 302, "", {"Location: /shows/doc.xml"});
    server.Answer("/away", 302, "", {"Location: " + elsewhere + "/shows/doc.xml"});
    server.Answer("/post", 200, "ok");

    EXPECT_EQ(LoadAddressInBackground("doc.xml"), Lines{u"complete <doc></doc>"});
    EXPECT_EQ(LoadInBackground("/here"), Lines{u"complete <doc></doc>"});
    EXPECT_EQ(LoadAddressInBackground(elsewhere + "/shows/doc.xml"), Lines{u"error XML Load Error: 8"});
    EXPECT_EQ(LoadInBackground("/away"), Lines{u"error XML Load Error: -2147467259"});

    const std::u16string own = CString::FromAnsi(server.URL("/post").c_str()).ToU16String();
    EXPECT_EQ(Global((u"d.post('" + own + u"'); d.error").c_str()), u"false");
    const std::u16string away = CString::FromAnsi((elsewhere + "/post").c_str()).ToU16String();
    EXPECT_EQ(Global((u"d.post('" + away + u"'); d.errorString").c_str()), u"XML Load Error: 8");

    std::vector<std::string> targets;
    for (const CReceivedRequest& request : server.Requests())
        targets.push_back(request.target);
    EXPECT_EQ(targets, (std::vector<std::string>{"/shows/doc.xml", "/here", "/shows/doc.xml", "/away", "/post"}));
}

// A redirect whose head holds a line that looks like a status of its own:
// the transport goes by libcurl's reading of the head, which takes the line
// for an ordinary header, so the redirect to another origin is refused like
// any other. The document there is never asked for, nor a post sent there
// again.
TEST_F(XmlRemoteLoad, ALineLikeAStatusInARedirectsHeadLeadsNowhereElse)
{
    services.baseURL = CString::FromAnsi(server.URL("/shows/p.zm").c_str());
    const std::string elsewhere = "http://localhost:" + std::to_string(server.Port());
    server.Answer("/secret.xml", 200, "<s>SECRET-OF-B</s>");
    server.Answer("/inbox", 200, "ok");
    const std::u16string trick = CString::FromAnsi(server.URL("/post-trick").c_str()).ToU16String();
    for (const std::string fake : {"HTTP/1.1 150 x: y", "HTTP/1.0 200 x: y", "http/2 404 x: y"}) {
        SCOPED_TRACE(fake);
        auto redirect = [fake](int status, const std::string& to) {
            return [fake, status, to](const CReceivedRequest&, CReplyChannel& reply) {
                reply.Send("HTTP/1.1 " + std::to_string(status) + " Moved\r\n" + fake + "\r\nLocation: " + to +
                           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            };
        };
        server.Route("/trick", redirect(302, elsewhere + "/secret.xml"));
        server.Route("/post-trick", redirect(307, elsewhere + "/inbox"));
        EXPECT_EQ(LoadInBackground("/trick"), Lines{u"error XML Load Error: -2147467259"});
        EXPECT_EQ(Global((u"var p = new XML('<a>mine</a>'); p.post('" + trick + u"'); p.errorString").c_str()),
                  u"XML Post Error");
    }
    for (const CReceivedRequest& request : server.Requests()) {
        EXPECT_NE(request.target, "/secret.xml");
        EXPECT_NE(request.target, "/inbox");
    }
    EXPECT_EQ(server.Requests().size(), 6u);
}

// A post answered by a redirect within its origin: 307 and 308 send it
// again as it was, 303 goes on as a GET.
TEST_F(XmlRemoteLoad, APostRedirectedWithinItsOriginArrives)
{
    services.baseURL = CString::FromAnsi(server.URL("/shows/p.zm").c_str());
    server.Answer("/inbox", 200, "ok");
    server.Answer("/moved", 307, "", {"Location: /inbox"});
    server.Answer("/moved-for-good", 308, "", {"Location: " + server.URL("/inbox")});
    server.Answer("/see-other", 303, "", {"Location: /inbox"});
    for (const char* target : {"/moved", "/moved-for-good", "/see-other"}) {
        const std::u16string address = CString::FromAnsi(server.URL(target).c_str()).ToU16String();
        EXPECT_EQ(Global((u"var p = new XML('<a>mine</a>'); p.post('" + address + u"'); p.error").c_str()), u"false")
            << target;
    }
    std::vector<std::string> seen;
    for (const CReceivedRequest& request : server.Requests())
        seen.push_back(request.method + " " + request.target + " " + request.body);
    EXPECT_EQ(seen, (std::vector<std::string>{"POST /moved <a>mine</a>", "POST /inbox <a>mine</a>",
                                              "POST /moved-for-good <a>mine</a>", "POST /inbox <a>mine</a>",
                                              "POST /see-other <a>mine</a>", "GET /inbox "}));
}

// A post takes the same way out as a load: through the proxy when one is set.
TEST_F(XmlRemoteLoad, PostsGoThroughTheProxyLikeLoads)
{
    setenv("http_proxy", server.URL("").c_str(), 1);
    server.Answer("http://post.example/in", 200, "ok");
    EXPECT_EQ(Global(u"var d = watch(new XML('<a/>')); d.post('http://post.example/in'); d.error"), u"false");
    unsetenv("http_proxy");
    const std::vector<CReceivedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "http://post.example/in");
}

TEST_F(XmlRemoteLoad, APostSendsTheEscapedTextAsUtf8)
{
    server.Answer("/post", 200, "ok");
    const std::u16string script =
        u"var d = watch(new XML('<r a=\"&quot;1&quot;\">x &amp; \u00e9\u20ac &lt;</r>')); d.post('" +
        CString::FromAnsi(server.URL("/post").c_str()).ToU16String() + u"'); d.error";
    EXPECT_EQ(Global(script.c_str()), u"false");
    const std::vector<CReceivedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].Header("content-type"), "text/xml");
    EXPECT_EQ(requests[0].body, "<r a=\"&quot;1&quot;\">x &amp; \xc3\xa9\xe2\x82\xac &lt;</r>");

    // A server that is not there: an error, and no handler.
    EXPECT_EQ(Global(u"d.post('http://127.0.0.1:1/post'); [d.error, d.errorString].join()"), u"true,XML Post Error");
    EXPECT_EQ(ReportedTexts(), Lines{});
}

}  // namespace
