// Drives the ranged web stream (what a video reads a web address through)
// with a server whose answers come from the input: the status, the
// Content-Range and Content-Length it says, a body that ends early, runs on
// past what it announced or breaks off, redirects refused or followed, all
// through a transport in memory. Seeks and reads come from the input too.
// Every outcome must be bytes of the body at the offsets asked for, the
// end, or the system's own exception; never other bytes, bytes past a
// size once announced, a request without end, a crash or a hang.
//
// Layout: a byte of flags (bit 0: keep within the origin; bits 1-3: the
// most a transport read hands out), two bytes of body size (in units of
// 4 bytes), then operations; each request the stream makes takes its
// answer from the bytes at that point (see CScript::Answer).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/errors/ZVException.h"
#include "foundation/net/HttpTransport.h"
#include "foundation/net/SeekableInetStream.h"

namespace {

constexpr const char* kAddress = "http://media.test/clip.mp4";

uint8_t BodyByte(int64_t offset)
{
    return static_cast<uint8_t>(offset * 131 + (offset >> 8) * 7 + 0x5a);
}

// The input, read in order by the operations and the server alike.
class CScript {
public:
    CScript(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool Empty() const { return m_At >= m_Size; }
    uint8_t Byte() { return m_At < m_Size ? m_Data[m_At++] : 0; }
    uint32_t Number(int bytes)
    {
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | Byte();
        return value;
    }
    std::string Text()
    {
        const size_t length = std::min<size_t>(Byte() % 48, m_Size - std::min(m_At, m_Size));
        std::string text(reinterpret_cast<const char*>(m_Data + m_At), length);
        m_At += length;
        return text;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

struct CAnswer {
    bool starts = true;
    std::string failure;
    int32_t status = 200;
    std::string redirectedTo;
    std::string contentRange;
    std::string contentLength;
    int64_t bodyFrom = 0;  // the body's bytes are those of the file from here
    int64_t bodyLength = 0;
    bool breaksOff = false;
};

class CExchange : public IHttpExchange {
public:
    CExchange(CAnswer answer, int32_t most) : m_Answer(std::move(answer)), m_Most(most) {}
    bool Start() override { return m_Answer.starts && !m_Aborted; }
    int32_t GetStatus() const override { return m_Answer.starts ? m_Answer.status : 0; }
    std::string GetContentType() const override { return "video/mp4"; }
    int32_t Read(void* buffer, int32_t count) override
    {
        if (m_Aborted || count < 0)
            return -1;
        const int64_t n = std::min<int64_t>({count, m_Most, m_Answer.bodyLength - m_At});
        if (n <= 0)
            return m_Answer.breaksOff ? -1 : 0;
        auto* bytes = static_cast<uint8_t*>(buffer);
        for (int64_t i = 0; i < n; ++i)
            bytes[i] = BodyByte(m_Answer.bodyFrom + m_At + i);
        m_At += n;
        return static_cast<int32_t>(n);
    }
    void Abort() override { m_Aborted = true; }
    std::string GetFailureText() const override { return m_Answer.failure; }
    std::string GetRedirectedURL() const override { return m_Answer.redirectedTo; }
    std::string GetHeader(const std::string& name) const override
    {
        if (name == "Content-Range")
            return m_Answer.contentRange;
        if (name == "Content-Length")
            return m_Answer.contentLength;
        return std::string();
    }

private:
    CAnswer m_Answer;
    int32_t m_Most;
    int64_t m_At = 0;
    bool m_Aborted = false;
};

// A number near the truth, or far from it.
int64_t Skewed(CScript& script, int64_t truth)
{
    const uint8_t how = script.Byte();
    switch (how % 6) {
        case 0:
            return truth + 1 + how / 6;
        case 1:
            return truth - 1 - how / 6;
        case 2:
            return static_cast<int64_t>(script.Number(4));
        case 3:
            return int64_t{1} << 53;
        case 4:
            return -1;
        default:
            return truth;
    }
}

std::string Count(int64_t value)
{
    return value < 0 ? std::string("-") + std::to_string(-value) : std::to_string(value);
}

// The server: one answer per request, from the script at that point.
class CServer : public IHttpTransport {
public:
    CServer(CScript& script, int64_t size, int32_t most) : m_Script(script), m_Size(size), m_Most(most) {}

    std::unique_ptr<IHttpExchange> CreateExchange(const CHttpRequest& request) override
    {
        ++m_Requests;
        return std::make_unique<CExchange>(Answer(request), m_Most);
    }
    int32_t GetRequests() const { return m_Requests; }

private:
    CAnswer Answer(const CHttpRequest& request)
    {
        CAnswer answer;
        const uint8_t kind = m_Script.Byte();
        switch (kind % 8) {
            case 0:
                answer.starts = false;
                answer.failure = "nobody answered";
                return answer;
            case 1:
                answer.starts = false;
                answer.failure = "too many redirects";
                return answer;
            case 2: {
                static const int32_t kStatuses[] = {404, 416, 500, 301, 204, 299, 100, 0, -1, 207};
                answer.status = kStatuses[m_Script.Byte() % (sizeof kStatuses / sizeof kStatuses[0])];
                answer.contentLength = Count(m_Size);
                answer.bodyLength = m_Size;
                return answer;
            }
            default:
                break;
        }
        if (kind & 0x08)
            answer.redirectedTo = (kind & 0x10) ? "http://elsewhere.test/clip.mp4" : "http://media.test/moved.mp4";
        const bool ranged = request.firstByte >= 0 && (kind & 0x20) == 0;
        const uint8_t lies = m_Script.Byte();
        int64_t first = 0;
        int64_t length = m_Size;
        if (ranged) {
            answer.status = 206;
            first = std::min(request.firstByte, m_Size);
            // Some servers send a part, not the rest.
            const int64_t last = (lies & 0x40) ? std::min<int64_t>(m_Size - 1, first + m_Script.Number(2)) : m_Size - 1;
            int64_t claimedFirst = first;
            int64_t claimedLast = last;
            int64_t claimedSize = m_Size;
            if (lies & 0x01)
                claimedFirst = Skewed(m_Script, first);
            if (lies & 0x02)
                claimedLast = Skewed(m_Script, last);
            if (lies & 0x04)
                claimedSize = Skewed(m_Script, m_Size);
            if ((lies & 0x38) == 0x38)
                answer.contentRange = m_Script.Text();
            else if ((lies & 0x38) == 0x30)
                answer.contentRange = "bytes " + Count(claimedFirst) + "-" + Count(claimedLast) + "/*";
            else if ((lies & 0x38) != 0x28)
                answer.contentRange =
                    "bytes " + Count(claimedFirst) + "-" + Count(claimedLast) + "/" + Count(claimedSize);
            // The body is always the file's from where the answer says it starts.
            first = std::max<int64_t>(claimedFirst, 0);
            length = std::max<int64_t>(claimedLast - claimedFirst + 1, 0);
        } else {
            answer.status = (kind & 0x40) ? 203 : 200;
            if (lies & 0x04)
                answer.contentLength = Count(Skewed(m_Script, m_Size));
            else if ((lies & 0x38) == 0x38)
                answer.contentLength = m_Script.Text();
            else if ((lies & 0x38) != 0x28)
                answer.contentLength = Count(m_Size);
        }
        answer.bodyFrom = first;
        answer.bodyLength = std::min<int64_t>(length, int64_t{1} << 20);
        // Ends early, runs on, breaks off.
        const uint8_t end = m_Script.Byte();
        if (end & 0x01)
            answer.bodyLength = std::max<int64_t>(answer.bodyLength - 1 - m_Script.Number(2), 0);
        if (end & 0x02)
            answer.bodyLength += 1 + m_Script.Number(2);
        answer.breaksOff = (end & 0x04) != 0;
        answer.failure = "the connection broke off";
        return answer;
    }

    CScript& m_Script;
    const int64_t m_Size;
    const int32_t m_Most;
    int32_t m_Requests = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    CScript script(data, size);
    const uint8_t flags = script.Byte();
    const int64_t bodySize = int64_t{script.Number(2)} * 4;
    static const int32_t kMost[] = {1, 7, 100, 1000, 4096, 16384, 65536, 1 << 20};
    auto server = std::make_shared<CServer>(script, bodySize, kMost[(flags >> 1) & 7]);
    SetHttpTransport(server);

    CSeekableInetStream stream;
    if (flags & 1)
        stream.KeepWithinOrigin();
    int32_t reads = 0;
    try {
        stream.Open(CURL(CString::FromAnsi(kAddress)));
    } catch (const CZevroException&) {
    }
    std::string buffer;
    bool aborted = false;
    for (int steps = 0; steps < 64 && !script.Empty(); ++steps) {
        const uint8_t op = script.Byte();
        try {
            if (op % 4 == 0) {
                int64_t to = 0;
                switch (op / 4 % 4) {
                    case 0:
                        to = script.Number(3);
                        break;
                    case 1:
                        to = std::max<int64_t>(stream.GetSize(), 0) - script.Byte();
                        break;
                    case 2:
                        to = stream.Tell() + script.Number(2);
                        break;
                    default:
                        to = static_cast<int64_t>(script.Number(4)) << (script.Byte() % 24);
                        break;
                }
                const bool moved = stream.Seek(to);
                if (moved != (to >= 0 && to <= (int64_t{1} << 53) && (stream.GetSize() < 0 || to <= stream.GetSize())))
                    __builtin_trap();
                if (moved && stream.Tell() != to)
                    __builtin_trap();
            } else if (op == 0xff) {
                stream.Abort();
                aborted = true;
            } else {
                const int32_t count = op % 4 == 1 ? script.Byte() : static_cast<int32_t>(script.Number(2)) * 4;
                buffer.assign(static_cast<size_t>(count), '\0');
                const int64_t at = stream.Tell();
                const int64_t sizeBefore = stream.GetSize();
                ++reads;
                const int32_t read = stream.Read(buffer.data(), count);
                if (aborted || read < 0 || read > count || stream.Tell() != at + read)
                    __builtin_trap();
                // Never past a size announced before or with this read.
                const int64_t known = stream.GetSize();
                if ((sizeBefore >= 0 && known != sizeBefore) || (known >= 0 && read > 0 && at + read > known))
                    __builtin_trap();
                for (int32_t i = 0; i < read; ++i)
                    if (static_cast<uint8_t>(buffer[static_cast<size_t>(i)]) != BodyByte(at + i))
                        __builtin_trap();
            }
        } catch (const CZevroException&) {
        }
        // The open, then at most two requests a read: a jump's, and one for
        // the rest after a part.
        if (server->GetRequests() > 1 + 2 * reads)
            __builtin_trap();
    }
    SetHttpTransport(nullptr);
    return 0;
}
