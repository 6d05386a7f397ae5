/*
 * Runs a small SMTP server on a thread of its own so that tests can talk to it over a real socket.
 * The constructor opens the listener and starts Serve, which takes one client, cuts the incoming
 * bytes into lines, records them and answers from the script or the usual replies. The recorded
 * lists are shared with the test thread under a mutex; a test calls Join before reading them to be
 * sure that they are complete.
 */
#include "shell/crash/LoopbackSmtpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>

namespace {

const std::map<std::string, std::string> kUsualReplies = {{"GREETING", "220 test.invalid ready\r\n"},
                                                          {"HELO", "250 hello\r\n"},
                                                          {"MAIL", "250 ok\r\n"},
                                                          {"RCPT", "250 ok\r\n"},
                                                          {"DATA", "354 go ahead\r\n"},
                                                          {"END", "250 queued\r\n"},
                                                          {"QUIT", "221 bye\r\n"}};

}  // namespace

CLoopbackSmtpServer::CLoopbackSmtpServer(std::map<std::string, std::string> replies) : m_Replies(std::move(replies))
{
    m_Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0 here, which lets the system choose one; getsockname reads the choice back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_Listener, 1);
    socklen_t length = sizeof address;
    ::getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_Port = ntohs(address.sin_port);
    // Started last: the listener is open by then, so a client may connect as soon as the
    // constructor returns, even before accept is reached.
    m_Thread = std::thread([this] { Serve(); });
}

// The shutdown wakes an accept that no client ever answered. A client that is still connected is
// waited for, so it has to hang up first.
CLoopbackSmtpServer::~CLoopbackSmtpServer()
{
    ::shutdown(m_Listener, SHUT_RDWR);
    Join();
    ::close(m_Listener);
}

void CLoopbackSmtpServer::Join()
{
    // Lets the destructor call this again after a test has already joined.
    if (m_Thread.joinable())
        m_Thread.join();
}

std::string CLoopbackSmtpServer::ReplyFor(const std::string& verb) const
{
    // The script comes first, even with an empty reply, then the usual replies; a verb in neither
    // gets a 500.
    auto found = m_Replies.find(verb);
    if (found != m_Replies.end())
        return found->second;
    found = kUsualReplies.find(verb);
    return found != kUsualReplies.end() ? found->second : std::string("500 what?\r\n");
}

std::vector<std::string> CLoopbackSmtpServer::GetCommands() const
{
    std::lock_guard lock(m_Mutex);
    return m_Commands;
}

std::vector<std::string> CLoopbackSmtpServer::GetMessageLines() const
{
    std::lock_guard lock(m_Mutex);
    return m_MessageLines;
}

void CLoopbackSmtpServer::Serve()
{
    const int client = ::accept(m_Listener, nullptr, nullptr);
    if (client < 0)
        return;
    bool silent = false;
    // Once silent, the server stays silent but keeps reading, so the client sees a missing reply
    // and not a closed connection.
    auto reply = [&](const std::string& verb) {
        const std::string text = ReplyFor(verb);
        silent = silent || text.empty();
        if (!silent)
            ::send(client, text.data(), text.size(), MSG_NOSIGNAL);
    };
    reply("GREETING");
    std::string pending;
    bool inMessage = false;
    char chunk[4096];
    for (;;) {
        // A read may bring half a line or several at once; what is left over waits in pending.
        const size_t end = pending.find("\r\n");
        if (end == std::string::npos) {
            const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            pending.append(chunk, static_cast<size_t>(n));
            continue;
        }
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 2);
        // Taken only after a whole line is there, so a getter never waits for the network. Each
        // line is recorded before its reply goes out.
        std::lock_guard lock(m_Mutex);
        if (inMessage) {
            // A body line of one dot arrives stuffed as "..", so only the real end matches.
            if (line == ".") {
                inMessage = false;
                reply("END");
            } else {
                m_MessageLines.push_back(line);
            }
            continue;
        }
        m_Commands.push_back(line);
        std::string verb = line.substr(0, line.find(' '));
        for (char& c : verb)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        reply(verb);
        // After a refusal such as 451 no message follows, and the next line is read as a command
        // again.
        if (verb == "DATA" && !silent && ReplyFor("DATA").rfind("354", 0) == 0)
            inMessage = true;
        if (verb == "QUIT")
            break;
    }
    ::close(client);
}
