/*
 * Checks a stream that can jump about in a body fetched over HTTP, using the real curl transport
 * against a loopback server. Most tests open the stream, move it with Seek and compare what Read
 * gives with the same slice of a known body. The server's list of requests then shows whether a
 * jump cost a new request or was served by the transfer already open. Other routes answer wrongly,
 * stop early or fall silent, to tell a failure, which throws, from the end of the body, where Read
 * returns 0.
 */
#include "foundation/net/SeekableInetStream.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "WaitUntil.h"
#include "foundation/errors/ZVException.h"
#include "foundation/net/HttpTransport.h"
#include "platform/CurlHttpTransport.h"
#include "platform/LoopbackHttpServer.h"

namespace {

using namespace std::chrono_literals;

// Bytes that tell every offset apart.
std::string Numbered(size_t size)
{
    // The seed is fixed, so each call gives the same bytes, and a longer result begins with the
    // shorter one.
    std::string bytes(size, '\0');
    uint32_t state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        // Takes bits 23 to 30, since the low bits of such a generator repeat after short cycles.
        byte = static_cast<char>(state >> 23);
    }
    return bytes;
}

// Returns fewer bytes than asked when the body ends first, so a caller can compare with a
// shortened slice.
std::string ReadAt(CSeekableInetStream& stream, int64_t at, size_t count)
{
    EXPECT_TRUE(stream.Seek(at)) << at;
    std::string out(count, '\0');
    size_t got = 0;
    // One Read may give only part of what was asked, so it is repeated until the count is reached
    // or the body ends.
    while (got < count) {
        const int32_t n = stream.Read(out.data() + got, static_cast<int32_t>(count - got));
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    out.resize(got);
    return out;
}

class SeekableInetStream : public testing::Test {
protected:
    SeekableInetStream()
    {
        // Keeps a proxy set in the environment from taking the requests to the loopback server.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        SetHttpTransport(CreateCurlHttpTransport());
    }
    ~SeekableInetStream() override { SetHttpTransport(nullptr); }

    CURL Address(const std::string& target) const { return CURL(CString::FromAnsi(server.URL(target).c_str())); }
    // Gives an empty string for a request that had no range header.
    std::string RangeAsked(size_t request) const { return server.Requests().at(request).Header("range"); }

    // Declared before the server, and so destroyed after it, because the handlers below read the
    // body through a reference.
    const std::string body = Numbered(300000);
    CLoopbackHttpServer server;
    CSeekableInetStream stream;
};

TEST_F(SeekableInetStream, AServerTakingRangesIsAskedFromEachOffsetAJumpNeeds)
{
    server.AnswerWithRanges("/body", body);
    stream.Open(Address("/body"));
    EXPECT_TRUE(stream.TakesRanges());
    EXPECT_EQ(stream.GetSize(), 300000);
    // Opening already asks for a range, though it wants the whole body: the answer tells whether
    // the server takes ranges.
    EXPECT_EQ(RangeAsked(0), "bytes=0-");

    EXPECT_EQ(ReadAt(stream, 0, 100), body.substr(0, 100));
    // Near the end, back near the start, and a short jump forward read on.
    EXPECT_EQ(ReadAt(stream, 250000, 5000), body.substr(250000, 5000));
    EXPECT_EQ(ReadAt(stream, 17, 1000), body.substr(17, 1000));
    // The last read ended at 1017, so 18983 bytes are read and dropped on the open transfer
    // instead of asking again.
    EXPECT_EQ(ReadAt(stream, 20000, 1000), body.substr(20000, 1000));
    ASSERT_EQ(server.Requests().size(), 3u);
    EXPECT_EQ(RangeAsked(1), "bytes=250000-");
    EXPECT_EQ(RangeAsked(2), "bytes=17-");
    // The last byte, then the end without asking past it.
    EXPECT_EQ(ReadAt(stream, 299999, 10), body.substr(299999));
    // The size itself is a valid place to seek to, where nothing is left to read. One further is
    // refused.
    EXPECT_EQ(ReadAt(stream, 300000, 10), "");
    EXPECT_FALSE(stream.Seek(300001));
    EXPECT_FALSE(stream.Seek(-1));
    // The fourth request was for the jump from 21000 to the last byte. The seeks after it cost
    // none.
    EXPECT_EQ(server.Requests().size(), 4u);
    EXPECT_EQ(stream.GetRequests(), 4);
}

TEST_F(SeekableInetStream, AServerIgnoringRangesIsReadInOrderAndAgainFromTheStartForAJumpBack)
{
    // The false makes the server ignore the range and send the whole body.
    server.AnswerWithRanges("/body", body, false);
    stream.Open(Address("/body"));
    EXPECT_FALSE(stream.TakesRanges());
    EXPECT_EQ(stream.GetSize(), 300000);

    // Forward, however far, reads on.
    EXPECT_EQ(ReadAt(stream, 10, 100), body.substr(10, 100));
    EXPECT_EQ(ReadAt(stream, 200000, 100), body.substr(200000, 100));
    EXPECT_EQ(server.Requests().size(), 1u);
    // Back: the whole body again, without a range.
    EXPECT_EQ(ReadAt(stream, 5, 100), body.substr(5, 100));
    ASSERT_EQ(server.Requests().size(), 2u);
    // Having learned that ranges are ignored, the stream no longer asks for one.
    EXPECT_EQ(RangeAsked(1), "");
}

TEST_F(SeekableInetStream, EveryRequestFollowsTheRedirectsAgainWithItsRange)
{
    server.AnswerWithRanges("/body", body);
    server.Answer("/moved", 302, "", {"Location: /body"});
    stream.Open(Address("/moved"));
    EXPECT_EQ(ReadAt(stream, 250000, 100), body.substr(250000, 100));
    const std::vector<CReceivedRequest> requests = server.Requests();
    // Two requests for the opening and two for the jump: the stream goes back to the first address
    // and doesn't keep the one it was sent on to.
    ASSERT_EQ(requests.size(), 4u);
    const char* expected[][2] = {
        {"/moved", "bytes=0-"}, {"/body", "bytes=0-"}, {"/moved", "bytes=250000-"}, {"/body", "bytes=250000-"}};
    for (size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].target, expected[i][0]) << i;
        EXPECT_EQ(requests[i].Header("range"), expected[i][1]) << i;
    }
}

TEST_F(SeekableInetStream, AnswersThatDoNotFitTogetherRefuseTheServerRatherThanGiveOtherBytes)
{
    struct Case {
        const char* name;
        std::string contentRange;  // of the answer to the jump
    };
    // The jump goes to 150000 in a body of 300000 bytes. Each case breaks one thing in the header
    // while the bytes sent are the right ones, so the refusal must come from the header alone.
    const Case cases[] = {
        {"another start", "bytes 1000-299999/300000"},
        {"another size", "bytes 150000-299999/300001"},
        {"no range", ""},
        {"a range that does not parse", "bytes 150000-x/300000"},
    };
    for (const Case& c : cases) {
        server.Route("/body", [&](const CReceivedRequest& request, CReplyChannel& reply) {
            // Only the opening asks from 0, and it gets a correct answer. The case applies to the
            // jump.
            const bool first = request.Header("range") == "bytes=0-";
            const std::string range = first ? "bytes 0-299999/300000" : c.contentRange;
            const std::string part = body.substr(first ? 0 : 150000);
            std::vector<std::string> head = {"Content-Length: " + std::to_string(part.size())};
            if (!range.empty())
                head.push_back("Content-Range: " + range);
            if (reply.SendHead(206, head))
                reply.Send(part);
        });
        // A stream of its own for each case, since a refusal lasts as long as the stream.
        CSeekableInetStream jumped;
        jumped.Open(Address("/body"));
        ASSERT_TRUE(jumped.Seek(150000)) << c.name;
        char byte = 0;
        EXPECT_THROW(jumped.Read(&byte, 1), CZevroException) << c.name;
        // Refused for good: nothing more is asked of that server.
        const size_t asked = server.Requests().size();
        // Even offset 0, which the first answer had covered correctly, can't be read any more.
        ASSERT_TRUE(jumped.Seek(0)) << c.name;
        EXPECT_THROW(jumped.Read(&byte, 1), CZevroException) << c.name;
        // The server's list grows over all the cases, so the count is compared with the one just
        // before.
        EXPECT_EQ(server.Requests().size(), asked) << c.name;
    }
}

// A transfer that stops short of the end its answer announced broke off:
// that is a failure, never the end of the body, whether the transport sees
// it (a length not reached) or only the stream (a range not reached). A
// body that announced no end ends where it stops.
TEST_F(SeekableInetStream, ABodyThatStopsShortOfWhatItsAnswerAnnouncedFailsRatherThanEnds)
{
    struct Case {
        const char* name;
        int status;
        bool range;   // Content-Range: bytes 0-299999/300000
        bool length;  // Content-Length: 300000
        bool fails;
    };
    // The server sends 100000 bytes in each case. In the last one nothing announced 300000, so the
    // closed connection is an ordinary end.
    const Case cases[] = {
        {"a part with its length", 206, true, true, true},
        {"a part without a length", 206, true, false, true},
        {"the whole body with its length", 200, false, true, true},
        {"the whole body without a length", 200, false, false, false},
    };
    for (const Case& c : cases) {
        server.Route("/body", [&](const CReceivedRequest&, CReplyChannel& reply) {
            std::vector<std::string> head;
            if (c.range)
                head.push_back("Content-Range: bytes 0-299999/300000");
            if (c.length)
                head.push_back("Content-Length: 300000");
            if (reply.SendHead(c.status, head))
                reply.Send(body.substr(0, 100000));
        });
        CSeekableInetStream cut;
        cut.Open(Address("/body"));
        std::string got;
        bool failed = false;
        try {
            char buffer[20000];
            while (const int32_t n = cut.Read(buffer, sizeof buffer))
                got.append(buffer, static_cast<size_t>(n));
        } catch (const CZevroException&) {
            failed = true;
        }
        EXPECT_EQ(failed, c.fails) << c.name;
        // The bytes that came before the break are still handed out. The failure follows only
        // after them.
        EXPECT_EQ(got, body.substr(0, 100000)) << c.name;
    }
}

// A server may answer a range with less than the rest: the next part is
// asked for where it ended, and nothing a part sends past its range or the
// size is taken.
TEST_F(SeekableInetStream, APartShortOfTheRestIsFollowedByTheRestAndNothingPastItIsTaken)
{
    server.Route("/body", [this](const CReceivedRequest& request, CReplyChannel& reply) {
        // Skips the six characters of "bytes=", and the number ends at the dash.
        const size_t first = std::strtoull(request.Header("range").c_str() + 6, nullptr, 10);
        // At most 100000 bytes a part: a request from 100000 gets 100000 to 199999.
        const size_t last = std::min<size_t>(first + 99999, 299999);
        // No length: the part runs on until the connection closes.
        if (reply.SendHead(206,
                           {"Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/300000"}))
            reply.Send(Numbered(310000).substr(first, last - first + 1001));
    });
    stream.Open(Address("/body"));
    // Each part sends 1000 bytes more than its range says. Taken as data, they would shift the
    // next part, or run past the size after the last one. Of the 300010 bytes asked for, exactly
    // 300000 come.
    EXPECT_EQ(ReadAt(stream, 0, 300010), body);
    ASSERT_EQ(server.Requests().size(), 3u);
    EXPECT_EQ(RangeAsked(1), "bytes=100000-");
    EXPECT_EQ(RangeAsked(2), "bytes=200000-");
}

// One thread blocks in Read while another calls Abort. The read must throw soon, and the stream
// must stay unusable afterwards.
TEST_F(SeekableInetStream, AbortEndsABlockedReadAfterAJumpAndEveryLaterOne)
{
    // Shared with the server's thread, which may still be in the handler when the test ends.
    auto released = std::make_shared<std::atomic<bool>>(false);
    server.Route("/body", [this, released](const CReceivedRequest& request, CReplyChannel& reply) {
        if (request.Header("range") == "bytes=0-") {
            if (reply.SendHead(206, {"Content-Length: 300000", "Content-Range: bytes 0-299999/300000"}))
                reply.Send(body);
            return;
        }
        // The jump's answer starts, then nothing more comes.
        reply.SendHead(206, {"Content-Length: 150000", "Content-Range: bytes 150000-299999/300000"});
        reply.Send(body.substr(150000, 10));
        // Holds the connection open in silence, but for a minute at most, so the handler ends even
        // if the test stops before releasing it.
        for (int i = 0; i < 6000 && !*released; ++i)
            std::this_thread::sleep_for(10ms);
    });
    stream.Open(Address("/body"));
    // Takes exactly the ten bytes the server sends, so that the next read has to wait.
    EXPECT_EQ(ReadAt(stream, 150000, 10), body.substr(150000, 10));
    std::atomic<bool> failed{false};
    std::thread reader([&] {
        char buffer[100];
        try {
            stream.Read(buffer, sizeof buffer);
        } catch (const CZevroException&) {
            failed = true;
        }
    });
    // Gives the reader time to block. Should it be late, its read still throws, as reads after an
    // abort do.
    std::this_thread::sleep_for(200ms);
    const auto start = std::chrono::steady_clock::now();
    stream.Abort();
    reader.join();
    // Far below the minute the server stays silent, so it is the abort that ended the read.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_TRUE(failed);
    char byte = 0;
    stream.Seek(0);
    EXPECT_THROW(stream.Read(&byte, 1), CZevroException);
    // The opening and the jump only: after the abort, a read fails without asking the server.
    EXPECT_EQ(server.Requests().size(), 2u);
    *released = true;
}

}  // namespace
