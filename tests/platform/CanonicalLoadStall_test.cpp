// A load on its thread reading a web stream whose server goes silent mid-body:
// Stop must end the blocked read, and the load its error report.
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/net/HttpTransport.h"
#include "foundation/net/InetInputStream.h"
#include "foundation/net/URL.h"
#include "loading/CanonicalLoadThread.h"
#include "loading/LoadEventSink.h"
#include "loading/LoadFixtures.h"
#include "platform/CurlHttpTransport.h"
#include "platform/LoopbackHttpServer.h"
#include "properties/events/Event.h"

namespace {

using namespace std::chrono_literals;

// Writes a tree of the given size into memory, so the server can send a real file in two halves.
std::string PresentationFile(int32_t groups)
{
    const std::vector<uint8_t> bytes = loadtest::WriteFile(*loadtest::PresentationTree(groups));
    return std::string(bytes.begin(), bytes.end());
}

// Posts come from the load while the test reads, hence the lock. The ids stay in the order they
// were posted; the second argument is ignored.
class CIdSink : public ILoadEventSink {
public:
    void PostLoadEvent(const CEvent& event, int32_t) override
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Ids.push_back(event.GetId());
    }
    std::vector<int32_t> Ids()
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_Ids;
    }

private:
    std::mutex m_Lock;
    std::vector<int32_t> m_Ids;
};

}  // namespace

TEST(CanonicalLoadStall, StopEndsALoadBlockedOnASilentServer)
{
    // Loopback has to be reached directly, whatever proxy the environment names.
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    SetHttpTransport(CreateCurlHttpTransport({}));
    {
        CLoopbackHttpServer server;
        // Large, so that the loader still needs more when the first half has been sent.
        const std::string file = PresentationFile(20000);
        std::atomic<bool> halfSent{false};
        server.Route("/stall.zm", [&](const CReceivedRequest&, CReplyChannel& reply) {
            reply.SendHead(200, {"Content-Length: " + std::to_string(file.size())});
            reply.Send(std::string_view(file).substr(0, file.size() / 2));
            halfSent = true;
            // Holds the connection open without a byte: the head promised the whole file, so the
            // reader goes on waiting.
            server.WaitForGate(60s);
        });
        CInetInputStream stream;
        stream.Open(CURL(CString::FromAnsi(server.URL("/stall.zm").c_str())));

        CCanonicalLoader loader;
        CIdSink sink;
        CCanonicalLoadThread thread(&stream, &loader, CEvent());
        // Of the three ids, the stopped load must post 11, once and last, and must not post 12.
        thread.SetCallbackIds(&sink, 1, 10, 11, 12);
        thread.Start();
        while (!halfSent)
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(200ms);  // most likely blocked in a read by now; either way the stop ends it
        const auto before = std::chrono::steady_clock::now();
        thread.Stop();
        // Well below the 60 s for which the server stays silent, so a stop that merely waited for
        // the server would fail here.
        EXPECT_LT(std::chrono::steady_clock::now() - before, 20s);

        const std::vector<int32_t> ids = sink.Ids();
        ASSERT_FALSE(ids.empty());
        EXPECT_EQ(ids.back(), 11);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 11), 1);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 12), 0);
        EXPECT_EQ(loader.GetLastError(), kErrorParseUnknown);
        // Lets the handler return before the server it runs in is destroyed.
        server.OpenGate();
    }
    // The transport is shared by the whole process, so it is taken out again for the tests that
    // follow.
    SetHttpTransport(nullptr);
}
