// A small HTTP/1.1 server for tests, on 127.0.0.1 and a port the system picks.
// It serves one connection at a time on its own thread (or, made concurrent,
// each connection on a thread of its own), records every request and answers
// by route; unknown routes get 404. Every answer closes its connection. A
// gate lets a handler hold its answer until the test opens it. Stopping the
// server ends the connections still open, so a handler blocked in a send to
// a client that does not read ends too.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct CReceivedRequest {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    std::string Header(const std::string& lowerName) const
    {
        auto it = headers.find(lowerName);
        return it == headers.end() ? std::string() : it->second;
    }
};

class CReplyChannel {
public:
    explicit CReplyChannel(int socket) : m_Socket(socket) {}
    // Status line, the given headers and "Connection: close".
    static std::string Head(int status, const std::vector<std::string>& headers);
    bool SendHead(int status, const std::vector<std::string>& headers) { return Send(Head(status, headers)); }
    // False once the client has gone.
    bool Send(std::string_view bytes);
    // Sends the bytes and ends the answer with them: they leave in one
    // piece with the close, so the client meets the bytes and the end in
    // one read. True when they did (a kernel that let the bytes go ahead of
    // the close, after its cork time, answers false).
    bool SendWithTheEnd(std::string_view bytes);

private:
    int m_Socket;
};

class CLoopbackHttpServer {
public:
    using Handler = std::function<void(const CReceivedRequest&, CReplyChannel&)>;

    explicit CLoopbackHttpServer(bool concurrent = false);
    ~CLoopbackHttpServer();
    CLoopbackHttpServer(const CLoopbackHttpServer&) = delete;
    CLoopbackHttpServer& operator=(const CLoopbackHttpServer&) = delete;

    void Route(const std::string& target, Handler handler);
    // A whole answer with Content-Length.
    void Answer(const std::string& target, int status, const std::string& body, std::vector<std::string> headers = {});
    // The body from the first byte a "Range: bytes=N-" asks for, with 206 and
    // its Content-Range (416 past the end); without ranges, 200 and the
    // whole body whatever was asked.
    void AnswerWithRanges(const std::string& target, const std::string& body, bool takesRanges = true);

    uint16_t Port() const { return m_Port; }
    std::string URL(const std::string& target) const;
    std::vector<CReceivedRequest> Requests() const;

    // For handlers: waits until the test opens the gate (true) or the limit
    // passes or the server stops (false).
    bool WaitForGate(std::chrono::seconds limit);
    void OpenGate();

private:
    void Serve();
    void HandleConnection(int client);
    // Handles the connection, then closes it.
    void ServeConnection(int client);

    const bool m_Concurrent;
    int m_Listener = -1;
    uint16_t m_Port = 0;
    std::set<int> m_Clients;                   // open connections
    std::vector<std::thread> m_ClientThreads;  // concurrent ones
    std::atomic<bool> m_Stopping{false};
    mutable std::mutex m_Lock;
    std::condition_variable m_GateChanged;
    bool m_GateOpen = false;
    std::map<std::string, Handler> m_Routes;
    std::vector<CReceivedRequest> m_Requests;
    std::thread m_Thread;
};
