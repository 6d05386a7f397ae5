// Ctrl+R while the presentation's script waits in a load on its own thread
// from a server that never answers, or after its box was answered: the
// restart ends the run as a close would (the load aborted, the script going
// no further), and the presentation plays again from its file, its script
// waiting again. The program then closes without giving a thread up.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dom/xml/XmlClasses.h"
#include "foundation/RecordingLog.h"
#include "foundation/net/HttpTransport.h"
#include "platform/CurlHttpTransport.h"
#include "platform/LoopbackHttpServer.h"
#include "presentations/ScriptFixtures.h"
#include "script/dom/DOMManager.h"
#include "shell/app/MainFrameFixture.h"
#include "shell/frame/FrameCommands.h"

namespace {

using namespace std::chrono_literals;

class MainFrameRestarting : public MainFrameTest {
protected:
    MainFrameRestarting()
    {
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        SetHttpTransport(CreateCurlHttpTransport({}));
        InstallXmlScriptClasses();
        CDOMManager::InstallAsScriptManager();
        server.Route("/silent.xml", [&](const CReceivedRequest&, CReplyChannel&) { server.WaitForGate(600s); });
        server.Route("/after", [&](const CReceivedRequest&, CReplyChannel& reply) { reply.SendHead(404, {}); });
    }
    ~MainFrameRestarting() override
    {
        server.OpenGate();
        SetHttpTransport(nullptr);
    }

    std::u16string Address(const std::string& target)
    {
        return CString::FromAnsi(server.URL(target).c_str()).ToU16String();
    }
    size_t Requests(const std::string& target)
    {
        size_t count = 0;
        for (const auto& request : server.Requests())
            count += request.target == target ? 1 : 0;
        return count;
    }

    CLoopbackHttpServer server{true};  // each restart asks again while the last request waits
};

bool LoggedGiveUp(const CScopedRecordingLog& log)
{
    for (const CLoggedEntry& entry : log.GetEntries())
        if (entry.text.find(u"given up") != std::u16string::npos)
            return true;
    return false;
}

TEST_F(MainFrameRestarting, CtrlREndsTheRunWhateverItsScriptWaitsForAndPlaysThePresentationAgain)
{
    const struct {
        const char* what;
        std::u16string wait;            // what the script does on its first frame
        std::function<size_t()> waits;  // how many runs have come to that wait
    } rows[] = {
        {"a load on the script's thread from a silent server",
         u"var d = new XML(); d.load('" + Address("/silent.xml") + u"');", [&] { return Requests("/silent.xml"); }},
        {"a box answered", u"alert('hello');", [&] { return m_Backend.GetMessageBoxes().size(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const CScopedRecordingLog log;
        const size_t before = row.waits();
        const std::u16string script = u"var once = false;\nfunction onUpdate() { if (once) return; once = true; " +
                                      row.wait + u" var a = new XML(); a.load('" + Address("/after") + u"'); }\n";
        const std::vector<uint8_t> bytes = tracetest::ScriptedPresentation({script.c_str()});
        const std::string path = m_Files.Of("waits.zm");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        const size_t afterBefore = Requests("/after");
        RunWith(path + " -i", [&] {
            const FrameWindowId window = LiveWindow();
            ASSERT_TRUE(WaitForTitle(window, "waits.zm - Zevro Player 3"));
            for (size_t restart = 1; restart <= 3; ++restart) {
                ASSERT_TRUE(Backend::WaitUntil([&] { return row.waits() == before + restart; }, 60000))
                    << "run " << restart;
                const auto pressed = std::chrono::steady_clock::now();
                ASSERT_TRUE(m_Backend.PressKey(window, 'R', kAccelControl));
                // The fresh script comes to its wait again, on the first frame of the new run.
                ASSERT_TRUE(Backend::WaitUntil([&] { return row.waits() == before + restart + 1; }, 60000))
                    << "the restarted presentation " << restart;
                std::fprintf(stderr, "%s, restart %zu: Ctrl+R to the fresh script's wait %lld ms\n", row.what, restart,
                             static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                        std::chrono::steady_clock::now() - pressed)
                                                        .count()));
            }
        });
        // A script whose load was aborted went no further (a box's script
        // may, or may not yet, when the restart comes). Nothing was given up,
        // at the restarts or the close.
        if (!row.wait.starts_with(u"alert")) {
            EXPECT_EQ(Requests("/after"), afterBefore);
        }
        EXPECT_FALSE(LoggedGiveUp(log));
    }
}

}  // namespace
