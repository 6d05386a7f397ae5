// A scripted SMTP server for tests on 127.0.0.1 and a port the system picks.
// It takes one connection, answers each command with the reply the script
// gives for its verb (an empty reply: it falls silent from there on), and
// records the command lines and the message lines as they arrived.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CLoopbackSmtpServer {
public:
    // Verbs: "GREETING", "HELO", "MAIL", "RCPT", "DATA", "END" (the end of the
    // message), "QUIT". Missing ones get the usual positive reply.
    explicit CLoopbackSmtpServer(std::map<std::string, std::string> replies = {});
    ~CLoopbackSmtpServer();

    uint16_t GetPort() const { return m_Port; }
    // Waits for the connection to end.
    void Join();
    std::vector<std::string> GetCommands() const;
    // The lines between DATA and the final ".", as sent (dot-stuffing kept).
    std::vector<std::string> GetMessageLines() const;

private:
    void Serve();
    std::string ReplyFor(const std::string& verb) const;

    std::map<std::string, std::string> m_Replies;
    int m_Listener = -1;
    uint16_t m_Port = 0;
    std::thread m_Thread;
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Commands;
    std::vector<std::string> m_MessageLines;
};
