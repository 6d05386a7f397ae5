/*
 * Sends one text mail over SMTP, waiting for the reply to each command before the next goes out.
 * Connect, MailFrom, RcptTo and Data must run in that order, because Data writes its From and To
 * headers from the addresses the two calls before it stored. A missing or unexpected reply makes a
 * step return false and records the code and the error text. The body travels as quoted-printable,
 * so UTF-8 text passes as short ASCII lines.
 */
#include "shell/crash/SmtpClient.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace {

// A line break inside an address or subject would end that command or header early and turn the
// rest into a line of its own.
std::string WithoutLineBreaks(const CString& text)
{
    std::string out;
    for (char c : text.ToUtf8())
        if (c != '\r' && c != '\n')
            out += c;
    return out;
}

// RFC 2047: a subject beyond ASCII goes as one UTF-8 base64 word.
std::string EncodeHeaderText(const std::string& utf8)
{
    // Control characters count as not plain too, so they are encoded rather than sent raw.
    bool plain = true;
    for (unsigned char c : utf8)
        plain = plain && c >= 0x20 && c < 0x7F;
    if (plain)
        return utf8;
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = "=?UTF-8?B?";
    // Three bytes become four digits of six bits each, and "=" fills the places of missing bytes:
    // the two bytes C3 A9 give "w6k=".
    for (size_t i = 0; i < utf8.size(); i += 3) {
        uint32_t block = static_cast<uint8_t>(utf8[i]) << 16;
        if (i + 1 < utf8.size())
            block |= static_cast<uint8_t>(utf8[i + 1]) << 8;
        if (i + 2 < utf8.size())
            block |= static_cast<uint8_t>(utf8[i + 2]);
        out += kDigits[(block >> 18) & 63];
        out += kDigits[(block >> 12) & 63];
        out += i + 1 < utf8.size() ? kDigits[(block >> 6) & 63] : '=';
        out += i + 2 < utf8.size() ? kDigits[block & 63] : '=';
    }
    return out + "?=";
}

std::string MachineName()
{
    // The zeroed array and the length of one less keep the name terminated even when it fills the
    // buffer.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == 0)
        return "localhost";
    return name;
}

}  // namespace

// Always UTC with English names, whatever the locale: 0 gives "Thu, 01 Jan 1970 00:00:00 +0000".
std::string FormatMailDate(int64_t seconds)
{
    const time_t time = static_cast<time_t>(seconds);
    tm utc{};
    gmtime_r(&time, &utc);
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[utc.tm_wday], utc.tm_mday,
                  kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

// Quoted-printable encoding and SMTP's dot doubling in one pass. The result is either empty or
// ends with CRLF, which Data relies on for its closing dot.
std::string EncodeSmtpBody(const std::string& utf8)
{
    constexpr size_t kMaxLine = 76;
    std::string out;
    std::string line;
    auto endLine = [&](bool soft) {
        // A trailing "=" marks a break that the receiver removes again when decoding.
        if (soft)
            line += '=';
        // A line holding a single dot ends the mail, so a leading dot is doubled and the server
        // takes one off. This must happen per output line, since a soft break can also put a dot
        // first.
        if (!line.empty() && line[0] == '.')
            out += '.';
        out += line;
        out += "\r\n";
        line.clear();
    };
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c == '\r' || c == '\n') {
            // CRLF, a lone CR and a lone LF each count as one line break and go out as CRLF.
            if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')
                ++i;
            // A blank at a line's end would be dropped on the way: encode it.
            if (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
                char hex[4];
                std::snprintf(hex, sizeof hex, "=%02X", static_cast<unsigned char>(line.back()));
                line.back() = hex[0];
                line += hex + 1;
            }
            endLine(false);
            continue;
        }
        std::string piece;
        // "=" is encoded although it is printable, because it starts an escape. Bytes above 126 go
        // one by one, so C3 A9 becomes "=C3=A9".
        if ((c >= 33 && c <= 126 && c != '=') || c == ' ' || c == '\t') {
            piece = static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "=%02X", c);
            piece = hex;
        }
        // One column is kept for the soft break's "=": at 74 characters a three-character escape
        // would make 77, so it moves whole to the next line and is never split.
        if (line.size() + piece.size() > kMaxLine - 1)
            endLine(true);
        line += piece;
    }
    if (!line.empty())
        endLine(false);
    return out;
}

CSmtpClient::CSmtpClient(int32_t timeoutMs)
    : m_Replies([this](char* buffer, int32_t size) { return m_Socket.ReceiveRaw(buffer, size); })
{
    m_Socket.SetTimeout(timeoutMs);
}

CSmtpClient::~CSmtpClient() = default;

void CSmtpClient::SendText(const std::string& text)
{
    // A failed send shows up as a missing reply.
    size_t sent = 0;
    // A send may take only part of the text; the loop goes on from the first unsent byte.
    while (sent < text.size()) {
        const int32_t n = m_Socket.SendRaw(text.data() + sent, static_cast<int32_t>(text.size() - sent));
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

bool CSmtpClient::CheckReply(int32_t expected)
{
    const CSmtpReply reply = m_Replies.Read();
    if (!reply.received) {
        // Code 0 stands for no reply at all, as distinct from a refusal, which keeps the server's
        // own code and text.
        m_LastCode = 0;
        m_LastError = CString(u"No reply from the mail server");
        return false;
    }
    m_LastCode = reply.code;
    if (reply.code == expected)
        return true;
    m_LastError = CString::FromAnsi(reply.text.c_str());
    return false;
}

bool CSmtpClient::Command(const std::string& line, int32_t expected)
{
    SendText(line + "\r\n");
    return CheckReply(expected);
}

bool CSmtpClient::Connect(const ZevroComm::CSocketAddress& server)
{
    ZevroComm::CSocketAddress address = server;
    // Port 0 means that none was given; only the local copy of the address is changed.
    if (address.GetPort() == 0)
        address.address.sin_port = htons(kDefaultPort);
    m_Socket.Connect(address);
    // The server speaks first: its 220 greeting must be read before HELO, or it would be taken for
    // the answer to HELO.
    if (!CheckReply(220))
        return false;
    return Command("HELO " + MachineName(), 250);
}

bool CSmtpClient::MailFrom(const CString& sender)
{
    m_Sender = WithoutLineBreaks(sender);
    return Command("MAIL FROM:<" + m_Sender + ">", 250);
}

bool CSmtpClient::RcptTo(const CString& recipient)
{
    m_Recipient = WithoutLineBreaks(recipient);
    return Command("RCPT TO:<" + m_Recipient + ">", 250);
}

bool CSmtpClient::Data(const CString& subject, const CString& body)
{
    // 354 is the server's leave to send the text; nothing of the mail goes out before it.
    if (!Command("DATA", 354))
        return false;
    std::string message;
    message += "Date: " + FormatMailDate(static_cast<int64_t>(std::time(nullptr))) + "\r\n";
    message += "From: <" + m_Sender + ">\r\n";
    message += "To: <" + m_Recipient + ">\r\n";
    message += "Subject: " + EncodeHeaderText(WithoutLineBreaks(subject)) + "\r\n";
    message += "MIME-Version: 1.0\r\n";
    message += "Content-Type: text/plain; charset=UTF-8\r\n";
    message += "Content-Transfer-Encoding: quoted-printable\r\n";
    message += "\r\n";
    message += EncodeSmtpBody(body.ToUtf8());
    // The text before this ends with CRLF, even for an empty body, so the dot stands alone on its
    // line and ends the mail. The single reply after it tells whether the mail was accepted.
    message += ".\r\n";
    SendText(message);
    return CheckReply(250);
}

bool CSmtpClient::Quit()
{
    return Command("QUIT", 221);
}
