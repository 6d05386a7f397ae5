/*
 * Turns the server's bytes into whole replies: Read() asks ReadLine() for line after line, and
 * bytes received beyond a line stay in m_Pending for the next line or the next Read().
 */
#include "shell/crash/SmtpReply.h"

bool CSmtpReplyReader::ReadLine(std::string& line)
{
    for (;;) {
        const size_t end = m_Pending.find('\n');
        if (end != std::string::npos) {
            line = m_Pending.substr(0, end);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            m_Pending.erase(0, end + 1);
            return true;
        }
        // A server that sends an endless line is not a mail server.
        if (m_Pending.size() > 64 * 1024)
            return false;
        char chunk[1000];
        const int32_t n = m_Receive(chunk, sizeof chunk);
        if (n <= 0)
            return false;
        m_Pending.append(chunk, static_cast<size_t>(n));
    }
}

CSmtpReply CSmtpReplyReader::Read()
{
    CSmtpReply reply;
    std::string line;
    for (;;) {
        // A reply cut off midway is dropped whole, so received stays false and no partial text is
        // returned.
        if (!ReadLine(line))
            return CSmtpReply{};
        if (!reply.text.empty())
            reply.text += ' ';
        reply.text += line;
        if (line.size() < 3 || line[0] < '0' || line[0] > '9' || line[1] < '0' || line[1] > '9' || line[2] < '0' ||
            line[2] > '9') {
            reply.code = 0;
            break;
        }
        // Every line sets the code anew, so the last one counts: "550" gives 5 * 100 + 5 * 10 + 0.
        reply.code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
        if (line.size() == 3 || line[3] != '-')
            break;
    }
    reply.received = true;
    return reply;
}
