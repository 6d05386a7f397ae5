// Sends one mail over plain SMTP: greeting, HELO, MAIL, RCPT, DATA, QUIT,
// each answered by one (possibly multi-line) reply. Every wait is bounded by
// the time-out; the message carries Date, From, To and Subject headers and a
// UTF-8 body, dot-stuffed. No credentials, no encryption.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/net/Socket.h"
#include "foundation/text/CString.h"
#include "shell/crash/SmtpReply.h"

class CSmtpClient {
public:
    static constexpr uint16_t kDefaultPort = 25;

    explicit CSmtpClient(int32_t timeoutMs = ZevroComm::CSocket::kDefaultTimeoutMs);
    virtual ~CSmtpClient();
    CSmtpClient(const CSmtpClient&) = delete;
    CSmtpClient& operator=(const CSmtpClient&) = delete;

    // Connects (port 0 means 25), reads the greeting and greets with this
    // machine's name. Connection failures raise the socket's exceptions.
    bool Connect(const ZevroComm::CSocketAddress& server);
    bool MailFrom(const CString& sender);
    bool RcptTo(const CString& recipient);
    // The headers and the body; subject and addresses lose any CR and LF.
    bool Data(const CString& subject, const CString& body);
    bool Quit();

    // The last reply that was not the one expected ("550 No such user"), or
    // what went wrong while waiting for one.
    const CString& GetLastError() const { return m_LastError; }
    int32_t GetLastReplyCode() const { return m_LastCode; }

private:
    bool Command(const std::string& line, int32_t expected);
    bool CheckReply(int32_t expected);
    void SendText(const std::string& text);

    ZevroComm::CSocket m_Socket;
    CSmtpReplyReader m_Replies;  // reads from m_Socket
    std::string m_Sender;
    std::string m_Recipient;
    CString m_LastError;
    int32_t m_LastCode = 0;
};

// The body as SMTP carries it: CR LF line ends, quoted-printable UTF-8 (lines
// of at most 76 characters) and a "." doubled at the start of a line.
std::string EncodeSmtpBody(const std::string& utf8);
// An RFC 5322 date ("Sun, 13 Dec 2026 12:00:00 +0000") for the given time.
std::string FormatMailDate(int64_t secondsSinceEpoch);
