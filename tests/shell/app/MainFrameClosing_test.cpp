// Closing a frame whatever its presentation does: loads pending on a server
// that never answers, a load trickling in on the script's own thread, a large
// typed array, a box raised on every frame, the presentation itself arriving
// two bytes at a time. The close ends what the frame started and the frame
// goes. Every wait is by deadline; how long the close took is only logged.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "dom/xml/XmlClasses.h"
#include "foundation/ThreadCount.h"
#include "foundation/files/DesktopLauncher.h"
#include "foundation/net/HttpTransport.h"
#include "platform/CurlHttpTransport.h"
#include "platform/LoopbackHttpServer.h"
#include "platform/SlowLookup.h"
#include "presentations/ScriptFixtures.h"
#include "script/dom/DOMManager.h"
#include "shell/app/FrameOnLoop.h"
#include "shell/app/MainFrame.h"
#include "shell/app/MainFrameFixture.h"

namespace {

using namespace std::chrono_literals;

class MainFrameClosing : public MainFrameTest {
protected:
    MainFrameClosing()
    {
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        SetHttpTransport(CreateCurlHttpTransport({}));
        InstallXmlScriptClasses();
        CDOMManager::InstallAsScriptManager();
    }
    ~MainFrameClosing() override
    {
        server.OpenGate();
        SetHttpTransport(nullptr);
    }

    // A presentation file whose one behaviour runs the script.
    std::string Presentation(const std::u16string& script)
    {
        const std::vector<uint8_t> bytes = tracetest::ScriptedPresentation({script.c_str()});
        const std::string path = m_Files.Of("show.zm");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::u16string Address(const std::string& target)
    {
        return CString::FromAnsi(server.URL(target).c_str()).ToU16String();
    }
    // Asks the frame to close as its window's close box does, once ready
    // holds; true when the frame then went within the deadline.
    bool CloseOnce(const std::function<bool()>& ready)
    {
        const FrameWindowId window = LiveWindow();
        EXPECT_NE(window, kNoWindow);
        EXPECT_TRUE(Backend::WaitUntil(ready, 60000));
        const auto asked = std::chrono::steady_clock::now();
        m_Backend.RequestClose(window);
        const bool gone = Backend::WaitUntil([&] { return m_Backend.GetLiveWindowCount() == 0; }, 60000);
        std::fprintf(stderr, "closed in %lld ms\n",
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked)
                             .count()));
        return gone;
    }

    // Runs a frame on the command line and closes it once ready holds; how
    // long from the close request to the end of the run, frame and player
    // gone.
    std::chrono::milliseconds CloseAndTime(const std::string& commandLine, const std::function<bool()>& ready)
    {
        std::chrono::steady_clock::time_point asked{};
        RunWith(commandLine, [&] {
            const FrameWindowId window = LiveWindow();
            EXPECT_NE(window, kNoWindow);
            EXPECT_TRUE(Backend::WaitUntil(ready, 60000)) << "never ready to close";
            asked = std::chrono::steady_clock::now();
            m_Backend.RequestClose(window);
        });
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    }

    CLoopbackHttpServer server;
    std::atomic<int> served{0};  // bytes the trickle sent
};

// Fifty loads on a server that never answers, and a script busy on every
// frame: the loads share four threads, and the close ends them all.
TEST_F(MainFrameClosing, PendingLoadsOnASilentServerAndABusyScript)
{
    server.Route("/silent.xml", [&](const CReceivedRequest&, CReplyChannel&) { server.WaitForGate(600s); });
    const std::string show =
        Presentation(u"var docs = []; for (var i = 0; i < 50; ++i) { var d = new XML(); d.async = true; d.load('" +
                     Address("/silent.xml") +
                     u"'); docs.push(d); }\n"
                     u"function onUpdate() { var end = Date.now() + 20; while (Date.now() < end) {} }\n");
    RunWith(show + " -i", [&] {
        int most = 0;
        EXPECT_TRUE(CloseOnce([&] {
            most = std::max(most, CountThreadsNamed("CDOMAsyncFileLo"));
            return most == 4 && !server.Requests().empty();
        }));
        EXPECT_LE(most, 4);
    });
}

// With nothing cancelled first (a player its frame's close does not reach),
// scripting's end stops the loads itself: each document waits for its load
// to end, and nothing the load needs to end is held meanwhile.
TEST_F(MainFrameClosing, PendingLoadsEndWithScriptingWhenNothingCancelledThem)
{
    server.Route("/silent.xml", [&](const CReceivedRequest&, CReplyChannel&) { server.WaitForGate(600s); });
    const std::string show =
        Presentation(u"for (var i = 0; i < 20; ++i) { var d = new XML(); d.async = true; d.load('" +
                     Address("/silent.xml") + u"'); }\n");
    std::atomic<bool> closed{false};
    std::thread owner([&] {
        {
            CFrameOnLoop frame(m_Backend, show + " -i");
            EXPECT_TRUE(Backend::WaitUntil([&] { return !server.Requests().empty(); }, 60000));
        }
        closed = true;
    });
    if (!Backend::WaitUntil([&] { return closed.load(); }, 120000)) {
        std::fprintf(stderr, "the frame never closed\n");
        std::_Exit(1);
    }
    owner.join();
}

// A load on the script's own thread from a server that sends two bytes a
// second: the close ends the transfer and the script.
TEST_F(MainFrameClosing, ALoadTricklingInOnTheScriptsThread)
{
    server.Route("/slow.xml", [&](const CReceivedRequest&, CReplyChannel& reply) {
        reply.SendHead(200, {"Content-Length: 100000"});
        for (int i = 0; i < 50000 && reply.Send("<<"); ++i) {
            served += 2;
            if (server.WaitForGate(1s))
                return;
        }
    });
    const std::string show =
        Presentation(u"var d = new XML(); d.load('" + Address("/slow.xml") + u"'); output('never here');\n");
    RunWith(show + " -i", [&] { EXPECT_TRUE(CloseOnce([&] { return served >= 2; })); });
}

// A typed array of a hundred million elements in the scope that scripting's
// end clears.
TEST_F(MainFrameClosing, ALargeTypedArray)
{
    server.Route("/ready", [&](const CReceivedRequest&, CReplyChannel&) { server.WaitForGate(600s); });
    const std::string show = Presentation(
        u"var big = new Uint8Array(100 << 20);"
        u" var d = new XML(); d.async = true; d.load('" +
        Address("/ready") + u"');\n");
    RunWith(show + " -i", [&] { EXPECT_TRUE(CloseOnce([&] { return !server.Requests().empty(); })); });
}

// A confirm on every frame, the box left unanswered: the close ends it, and
// no other box comes while the frame closes.
TEST_F(MainFrameClosing, AConfirmOnEveryFrame)
{
    m_Backend.SetDefaultDialogAnswer(Backend::kHoldUntilCancelled);
    const std::string show = Presentation(u"function onUpdate() { confirm('again?'); }\n");
    RunWith(show + " -i", [&] { EXPECT_TRUE(CloseOnce([&] { return !m_Backend.GetMessageBoxes().empty(); })); });
    const auto boxes = m_Backend.GetMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.ToUtf8(), "again?");
    EXPECT_EQ(boxes[0].answer, kIdCancel);
}

// The presentation itself from a server that sends two bytes a second: its
// head as slowly as its body (the frame waits in the open, and the close
// reaches it there), or its head at once and its body slowly (the load
// thread waits).
TEST_F(MainFrameClosing, APresentationServedTwoBytesASecond)
{
    for (const bool slowHead : {true, false}) {
        SCOPED_TRACE(slowHead ? "slow head" : "slow body");
        const std::string target = slowHead ? "/head.zm" : "/body.zm";
        served = 0;
        server.Route(target, [&, slowHead](const CReceivedRequest&, CReplyChannel& reply) {
            std::string all = std::string(100000, 'Z');
            if (slowHead)
                all = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + all;
            else
                reply.SendHead(200, {"Content-Length: 100000"});
            for (size_t at = 0; at < all.size() && reply.Send(all.substr(at, 2)); at += 2) {
                served += 2;
                if (server.WaitForGate(1s))
                    return;
            }
        });
        RunWith(server.URL(target) + " -i", [&] { EXPECT_TRUE(CloseOnce([&] { return served >= 4; })); });
    }
}

// Name lookups that take minutes, for loads and a post on the script's
// thread and in the background and for the presentation's own load: the
// close never waits for a lookup. (Music and pictures: the desktop test and
// the image loader's own.) Each lookup here would take two
// minutes; the close must be over well before.
TEST_F(MainFrameClosing, NameLookupsThatTakeMinutes)
{
    setenv("no_proxy", "*", 1);
    const std::u16string slow = u"http://" + CString::FromAnsi(CSlowLookups::kHost).ToU16String();
    const struct {
        const char* what;
        std::u16string script;  // empty: the presentation itself is looked up
    } rows[] = {
        {"a load on the script's thread", u"var d = new XML(); d.load('" + slow + u"/doc.xml');\n"},
        {"background loads",
         u"for (var i = 0; i < 8; ++i) { var d = new XML(); d.async = true; d.load('" + slow + u"/doc.xml'); }\n"},
        {"a post", u"new XML('<a/>').post('" + slow + u"/in');\n"},
        {"the presentation's own load", u""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CSlowLookups lookups;
        const std::string commandLine =
            (row.script.empty() ? CString(slow + u"/show.zm").ToUtf8() : Presentation(row.script)) + " -i";
        const std::chrono::milliseconds took = CloseAndTime(commandLine, [&] { return lookups.Started() > 0; });
        std::fprintf(stderr, "%s: close request to the end %lld ms\n", row.what, static_cast<long long>(took.count()));
        EXPECT_LT(took, std::chrono::seconds(60));
    }
}

// A box raised while the frame closes is not shown; the close's own
// answers are the cancelled ones.
TEST_F(MainFrameClosing, NoScriptBoxShowsOnceTheFrameCloses)
{
    CMainFrame frame(m_Backend);
    frame.BeginClose();
    frame.Alert(CString(u"alert"));
    EXPECT_EQ(frame.Confirm(CString(u"confirm")), 0);
    char16_t answer[16] = u"untouched";
    frame.Prompt(CString(u"prompt"), CString(u"default"), 16, answer);
    EXPECT_EQ(CString(answer).ToUtf8(), "");
    EXPECT_TRUE(m_Backend.GetMessageBoxes().empty());
}

}  // namespace
