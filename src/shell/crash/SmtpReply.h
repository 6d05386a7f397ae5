// Reads SMTP replies from whatever delivers the server's bytes: lines up to
// LF (a CR before it dropped), "250-first" lines continuing a reply and
// "250 last" ending it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

struct CSmtpReply {
    bool received = false;  // false: the bytes stopped before a whole reply
    int32_t code = 0;       // 0 for a line that does not start with three digits
    std::string text;       // the reply's lines joined by blanks
};

class CSmtpReplyReader {
public:
    // Fills the buffer with up to size bytes; 0 or less when no more come.
    using Receive = std::function<int32_t(char* buffer, int32_t size)>;

    explicit CSmtpReplyReader(Receive receive) : m_Receive(std::move(receive)) {}

    CSmtpReply Read();

private:
    bool ReadLine(std::string& line);

    Receive m_Receive;
    std::string m_Pending;  // received bytes not yet taken as lines
};
