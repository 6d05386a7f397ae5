/*
 * Runs an accept loop on m_Thread that gives each connection to ServeConnection, either inline or
 * on a new thread. There one request is read and recorded, the handler of its route is copied out
 * under m_Lock, and the handler then runs without the lock and writes through a CReplyChannel. The
 * same lock guards the routes, the recorded requests, the gate and the set of open sockets, so
 * tests can add routes and read requests while the server runs.
 */
#include "platform/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace {

// Tested before each chunk is appended, so the data can exceed this by up to one 4096-byte read.
constexpr size_t kMaxHead = 64 * 1024;
// A longer announced body is refused before the rest is read: the request is not recorded and the
// connection closes without an answer.
constexpr size_t kMaxBody = 4 * 1024 * 1024;

std::string Lower(std::string text)
{
    // The cast to unsigned char matters because tolower is undefined for negative char values.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text)
{
    size_t start = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t\r");
    return start == std::string::npos ? std::string() : text.substr(start, end - start + 1);
}

// Reads one request; false when the client sent nothing usable in time.
bool ReadRequest(int client, CReceivedRequest& request)
{
    std::string data;
    char buffer[4096];
    size_t headEnd;
    // The head may arrive in pieces, and the blank line itself may be split between two reads, so
    // the search covers all the data each time.
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        // Zero means that the client closed; a negative value includes the receive timeout set in
        // HandleConnection.
        if (n <= 0 || data.size() > kMaxHead)
            return false;
        data.append(buffer, static_cast<size_t>(n));
    }
    std::string head = data.substr(0, headEnd);
    // The last read may have brought the start of the body along with the head; the 4 skips the
    // blank line's "\r\n\r\n".
    std::string body = data.substr(headEnd + 4);
    size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the two characters from 4,
    // "/a".
    size_t space1 = requestLine.find(' ');
    size_t space2 = requestLine.find(' ', space1 + 1);
    if (space1 == std::string::npos || space2 == std::string::npos)
        return false;
    request.method = requestLine.substr(0, space1);
    request.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
    // lineEnd is the break that ends the previous line. The head was cut before its final break,
    // so the last header finds none and takes the rest of the text; a request without headers
    // skips the loop.
    while (lineEnd != std::string::npos) {
        size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        size_t colon = line.find(':');
        if (colon != std::string::npos)
            request.headers[Lower(line.substr(0, colon))] = Trim(line.substr(colon + 1));
    }
    // A missing header reads as an empty string, which converts to 0, so the request has no body.
    size_t length = std::strtoul(request.Header("content-length").c_str(), nullptr, 10);
    if (length > kMaxBody)
        return false;
    while (body.size() < length) {
        ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        body.append(buffer, static_cast<size_t>(n));
    }
    request.body = body.substr(0, length);
    return true;
}

}  // namespace

std::string CReplyChannel::Head(int status, const std::vector<std::string>& headers)
{
    std::string head = "HTTP/1.1 " + std::to_string(status) + " Status\r\n";
    for (const std::string& header : headers)
        head += header + "\r\n";
    return head + "Connection: close\r\n\r\n";
}

bool CReplyChannel::Send(std::string_view bytes)
{
    while (!bytes.empty()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished
        // client into an error return instead of a SIGPIPE that would end the test process.
        ssize_t n = ::send(m_Socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool CReplyChannel::SendWithTheEnd(std::string_view bytes)
{
    // Corked, nothing leaves until the close, which then rides on the last
    // of the bytes.
    const int on = 1;
    if (::setsockopt(m_Socket, IPPROTO_TCP, TCP_CORK, &on, sizeof on) != 0 || !Send(bytes))
        return false;
    int unsent = 0;
    // Counts the queued bytes not yet sent, which equal the full size only if none have left. It
    // has to be read before the shutdown, which lets them go.
    const bool held = ::ioctl(m_Socket, SIOCOUTQNSD, &unsent) == 0 && unsent == static_cast<int>(bytes.size());
    ::shutdown(m_Socket, SHUT_WR);
    return held;
}

CLoopbackHttpServer::CLoopbackHttpServer(bool concurrent) : m_Concurrent(concurrent)
{
    m_Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // Port 0 lets the system choose, and getsockname reads the choice back. Once listening, the
    // kernel queues connections, so a test may connect before the thread first accepts.
    if (m_Listener < 0 || ::bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_Listener, 8) != 0 || ::getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    m_Port = ntohs(address.sin_port);
    m_Thread = std::thread([this] { Serve(); });
}

CLoopbackHttpServer::~CLoopbackHttpServer()
{
    m_Stopping.store(true);
    {
        // The flag is set before this lock is taken, so a handler in WaitForGate either sees it
        // when it tests its condition or is already waiting and gets the wake-up.
        std::lock_guard<std::mutex> lock(m_Lock);
        m_GateChanged.notify_all();
    }
    m_Thread.join();
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (int client : m_Clients)
            ::shutdown(client, SHUT_RDWR);
    }
    // Needs no lock: only Serve adds to this vector, and its thread has ended.
    for (std::thread& thread : m_ClientThreads)
        thread.join();
    ::close(m_Listener);
}

void CLoopbackHttpServer::Route(const std::string& target, Handler handler)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // A second route for the same target replaces the first. Targets match exactly, including any
    // query.
    m_Routes[target] = std::move(handler);
}

void CLoopbackHttpServer::Answer(const std::string& target, int status, const std::string& body,
                                 std::vector<std::string> headers)
{
    headers.push_back("Content-Length: " + std::to_string(body.size()));
    Route(target, [status, body, headers](const CReceivedRequest&, CReplyChannel& reply) {
        if (reply.SendHead(status, headers))
            reply.Send(body);
    });
}

void CLoopbackHttpServer::AnswerWithRanges(const std::string& target, const std::string& body, bool takesRanges)
{
    Route(target, [body, takesRanges](const CReceivedRequest& request, CReplyChannel& reply) {
        const std::string range = request.Header("range");
        const std::string prefix = "bytes=";
        // A request without the header compares an empty string with the prefix, which differs, so
        // it gets the whole body.
        if (!takesRanges || range.compare(0, prefix.size(), prefix) != 0) {
            if (reply.SendHead(200, {"Content-Length: " + std::to_string(body.size())}))
                reply.Send(body);
            return;
        }
        // Parsing stops at the dash, so an end position in the request is ignored.
        const size_t first = std::strtoull(range.c_str() + prefix.size(), nullptr, 10);
        const std::string size = std::to_string(body.size());
        if (first >= body.size()) {
            reply.SendHead(416, {"Content-Range: bytes */" + size, "Content-Length: 0"});
            return;
        }
        const std::string part = body.substr(first);
        // For a 10-byte body, "bytes=4-" gives 6 bytes and "bytes 4-9/10". An empty body has
        // already been answered with 416, so size - 1 cannot wrap.
        const std::string last = std::to_string(body.size() - 1);
        if (reply.SendHead(206, {"Content-Length: " + std::to_string(part.size()), "Accept-Ranges: bytes",
                                 "Content-Range: bytes " + std::to_string(first) + "-" + last + "/" + size}))
            reply.Send(part);
    });
}

std::string CLoopbackHttpServer::URL(const std::string& target) const
{
    return "http://127.0.0.1:" + std::to_string(m_Port) + target;
}

std::vector<CReceivedRequest> CLoopbackHttpServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Requests;
}

bool CLoopbackHttpServer::WaitForGate(std::chrono::seconds limit)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    // The wait also ends when the server stops, so the gate is tested again to tell the two apart.
    // Nothing shuts the gate again; later waits return at once.
    return m_GateChanged.wait_for(lock, limit, [this] { return m_GateOpen || m_Stopping.load(); }) && m_GateOpen;
}

void CLoopbackHttpServer::OpenGate()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_GateOpen = true;
    m_GateChanged.notify_all();
}

void CLoopbackHttpServer::Serve()
{
    while (!m_Stopping.load()) {
        pollfd waiting{m_Listener, POLLIN, 0};
        // The 50 ms limit bounds how long an idle loop takes to notice m_Stopping.
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        int client = ::accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Clients.insert(client);
        }
        if (m_Concurrent)
            m_ClientThreads.emplace_back([this, client] { ServeConnection(client); });
        else
            ServeConnection(client);
    }
}

void CLoopbackHttpServer::ServeConnection(int client)
{
    HandleConnection(client);
    // Erasing and closing under one lock keeps the destructor from shutting down a descriptor
    // number that was closed here and reused elsewhere.
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Clients.erase(client);
    ::close(client);
}

void CLoopbackHttpServer::HandleConnection(int client)
{
    // Limits each single recv to five seconds, not the request as a whole.
    timeval limit{5, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    CReceivedRequest request;
    if (!ReadRequest(client, request))
        return;
    // Copied out so that it runs without m_Lock: a handler may call WaitForGate, which takes the
    // same non-recursive mutex.
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Recorded before any answer is sent, so a client that has its answer will find its
        // request in Requests(). Requests without a route are recorded too.
        m_Requests.push_back(request);
        auto it = m_Routes.find(request.target);
        if (it != m_Routes.end())
            handler = it->second;
    }
    CReplyChannel reply(client);
    if (handler) {
        handler(request, reply);
    } else if (reply.SendHead(404, {"Content-Length: 9", "Content-Type: text/plain"})) {
        reply.Send("not found");
    }
    ::shutdown(client, SHUT_WR);
}
