// Another presentation opened (here through the frame's socket, as another
// program of the user's asks) while the one playing waits: in a script's
// box, or in a load on its script's own thread from a server that never
// answers. The old one ends as the frame's close would end it: its box
// cancelled, its load aborted, its script going no further. The new one
// plays without waiting for the old one's control thread, which is never
// given up. Every wait is by deadline; the time to the new title is logged.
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

namespace {

using namespace std::chrono_literals;

class MainFrameReplacing : public MainFrameTest {
protected:
    MainFrameReplacing()
    {
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        SetHttpTransport(CreateCurlHttpTransport({}));
        InstallXmlScriptClasses();
        CDOMManager::InstallAsScriptManager();
        server.Route("/silent.xml", [&](const CReceivedRequest&, CReplyChannel&) { server.WaitForGate(600s); });
        server.Route("/after", [&](const CReceivedRequest&, CReplyChannel& reply) { reply.SendHead(404, {}); });
    }
    ~MainFrameReplacing() override
    {
        server.OpenGate();
        SetHttpTransport(nullptr);
    }

    std::string Presentation(const std::string& name, const std::u16string& script)
    {
        const std::vector<uint8_t> bytes = tracetest::ScriptedPresentation({script.c_str()});
        const std::string path = m_Files.Of(name);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::u16string Address(const std::string& target)
    {
        return CString::FromAnsi(server.URL(target).c_str()).ToU16String();
    }
    bool RequestedAfter()
    {
        for (const auto& request : server.Requests())
            if (request.target == "/after")
                return true;
        return false;
    }

    CLoopbackHttpServer server;
};

bool LoggedGiveUp(const CScopedRecordingLog& log)
{
    for (const CLoggedEntry& entry : log.GetEntries())
        if (entry.text.find(u"given up") != std::u16string::npos)
            return true;
    return false;
}

TEST_F(MainFrameReplacing, TheOldPresentationEndsAsAtACloseAndTheNewOneDoesNotWaitForIt)
{
    m_Backend.SetDefaultDialogAnswer(Backend::kHoldUntilCancelled);
    // What the old script would do once its wait ended: ask for "/after".
    const std::u16string after = u"; var a = new XML(); a.load('" + Address("/after") + u"');";
    const struct {
        const char* what;
        std::u16string script;
        std::function<bool()> waiting;
    } rows[] = {
        {"a box", u"confirm('stay?')" + after, [&] { return !m_Backend.GetMessageBoxes().empty(); }},
        {"a load on the script's thread", u"var d = new XML(); d.load('" + Address("/silent.xml") + u"')" + after,
         [&] { return !server.Requests().empty(); }},
    };
    const CString next = Fixture("next.zm");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const CScopedRecordingLog log;
        // On its first frame, as a playing presentation would.
        const std::string old =
            Presentation("old.zm", u"var once = false;\nfunction onUpdate() { if (once) return; once = true; " +
                                       row.script + u" }\n");
        RunWith(old + " -i", [&] {
            const FrameWindowId window = LiveWindow();
            ASSERT_TRUE(Backend::WaitUntil(row.waiting, 60000)) << "the old presentation never waited";
            const auto asked = std::chrono::steady_clock::now();
            int32_t result = -1;
            ASSERT_TRUE(SendLoadRequest(FrameSocket(), {CLoadRequest::kOpen, 0, next}, result));
            EXPECT_EQ(result, 1);
            EXPECT_TRUE(WaitForTitle(window, "next.zm - Zevro Player 3")) << TitleOf(window).ToUtf8();
            std::fprintf(stderr, "%s: open request to the new title %lld ms\n", row.what,
                         static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                    std::chrono::steady_clock::now() - asked)
                                                    .count()));
        });
        // Whatever its wait was, the old script went no further, and its
        // control thread ended rather than being given up.
        EXPECT_FALSE(RequestedAfter());
        EXPECT_FALSE(LoggedGiveUp(log));
        for (const auto& box : m_Backend.GetMessageBoxes())
            EXPECT_EQ(box.answer, kIdCancel);
    }
}

}  // namespace
