/*
 * Drives CSmtpClient against the scripted loopback server and checks both sides: what the server
 * received, and which reply code and error text the client kept. One test goes through a whole
 * session, one meets a server that falls silent, and a parameterised one has a single step
 * refused. The last two call the body encoder and the date formatter directly, without a
 * connection.
 */
#include "shell/crash/SmtpClient.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "shell/crash/LoopbackSmtpServer.h"

namespace {

ZevroComm::CSocketAddress Loopback(uint16_t port)
{
    return ZevroComm::CSocketAddress::Resolve("127.0.0.1", port);
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(SmtpClient, FullSessionSendsHeadersAndADotStuffedBody)
{
    // Multi-line replies must be read whole, or the next step reads their tail.
    CLoopbackSmtpServer server({{"GREETING", "220-test.invalid\r\n220 ready\r\n"},
                                {"HELO", "250-test.invalid\r\n250-SIZE 1000\r\n250 HELP\r\n"}});
    CSmtpClient client(5000);
    ASSERT_TRUE(client.Connect(Loopback(server.GetPort()))) << client.GetLastError().ToUtf8();
    EXPECT_TRUE(client.MailFrom(CString(u"player@test.invalid")));
    EXPECT_TRUE(client.RcptTo(CString(u"support@test.invalid")));
    EXPECT_TRUE(
        client.Data(CString(u"Crash\r\nBcc: someone@test.invalid"), CString(u"first line\n.\n..two\r\nstra\u00dfe")));
    EXPECT_TRUE(client.Quit());
    // The server thread ends after QUIT; from here on both recorded lists are complete.
    server.Join();

    // The zeroed buffer and the size less one keep the name terminated even if gethostname cuts
    // it.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    const std::vector<std::string> commands = server.GetCommands();
    ASSERT_EQ(5u, commands.size());
    EXPECT_EQ(std::string("HELO ") + host, commands[0]);
    EXPECT_EQ("MAIL FROM:<player@test.invalid>", commands[1]);
    EXPECT_EQ("RCPT TO:<support@test.invalid>", commands[2]);
    EXPECT_EQ("DATA", commands[3]);
    EXPECT_EQ("QUIT", commands[4]);

    const std::vector<std::string> message = server.GetMessageLines();
    ASSERT_FALSE(message.empty());
    // rfind with position 0 matches only at the start of the line. The rest of the header is the
    // current time and is not compared.
    EXPECT_EQ(0u, message[0].rfind("Date: ", 0));
    EXPECT_TRUE(HasLine(message, "From: <player@test.invalid>"));
    EXPECT_TRUE(HasLine(message, "To: <support@test.invalid>"));
    // The subject's line break is gone: no header can be slipped in.
    EXPECT_TRUE(HasLine(message, "Subject: CrashBcc: someone@test.invalid"));
    EXPECT_TRUE(HasLine(message, "Content-Type: text/plain; charset=UTF-8"));
    EXPECT_TRUE(HasLine(message, "Content-Transfer-Encoding: quoted-printable"));
    EXPECT_TRUE(HasLine(message, ""));
    EXPECT_TRUE(HasLine(message, "first line"));
    EXPECT_TRUE(HasLine(message, ".."));
    EXPECT_TRUE(HasLine(message, "...two"));
    EXPECT_TRUE(HasLine(message, "stra=C3=9Fe"));
}

TEST(SmtpClient, ServerThatStopsAnsweringTimesOut)
{
    // The greeting is still answered with 220, so the code of 0 expected below shows that a
    // missing reply does not leave the earlier code standing.
    CLoopbackSmtpServer server(std::map<std::string, std::string>{{"HELO", ""}});
    // Declared after the server and so destroyed before it, which matters because the server's
    // destructor waits for the connection to end.
    CSmtpClient client(200);
    EXPECT_FALSE(client.Connect(Loopback(server.GetPort())));
    EXPECT_EQ("No reply from the mail server", client.GetLastError().ToUtf8());
    EXPECT_EQ(0, client.GetLastReplyCode());
}

struct RefusalCase {
    const char* verb;
    const char* reply;
    int32_t code;
};

class SmtpRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SmtpRefusal, ReplyOtherThanTheExpectedIsReported)
{
    const RefusalCase& c = GetParam();
    CLoopbackSmtpServer server(std::map<std::string, std::string>{{c.verb, c.reply}});
    CSmtpClient client(5000);
    // The chain stops at the first step that fails, so the code and the text checked below belong
    // to the refused command. Steps before it get the usual positive replies.
    const bool sent = client.Connect(Loopback(server.GetPort())) && client.MailFrom(CString(u"a@test.invalid")) &&
                      client.RcptTo(CString(u"b@test.invalid")) && client.Data(CString(u"s"), CString(u"b"));
    EXPECT_FALSE(sent);
    EXPECT_EQ(c.code, client.GetLastReplyCode());
    // The client reports the reply line without its line end: "554 no service\r\n" is expected as
    // "554 no service".
    std::string expected = c.reply;
    expected.resize(expected.size() - 2);
    EXPECT_EQ(expected, client.GetLastError().ToUtf8());
}

// The END case is refused only after the whole message has been sent, so Data has to wait for that
// reply as well before it reports success.
INSTANTIATE_TEST_SUITE_P(Replies, SmtpRefusal,
                         ::testing::Values(RefusalCase{"GREETING", "554 no service\r\n", 554},
                                           RefusalCase{"RCPT", "550 5.1.1 No such user\r\n", 550},
                                           RefusalCase{"DATA", "451 try again later\r\n", 451},
                                           RefusalCase{"END", "552 too big\r\n", 552}));

TEST(SmtpBody, EncodingKeepsLinesShortAndEscapesWhatNeedsIt)
{
    // 75 characters and the "=" of the soft break fill the 76 that quoted-printable allows, which
    // leaves 25 for the next line. A space before a line end becomes =20, "=" becomes =3D, each LF
    // becomes CR LF, and the last line gets a line end that the input lacks.
    const std::string encoded = EncodeSmtpBody(std::string(100, 'x') + "\nend \na=b");
    EXPECT_EQ(std::string(75, 'x') + "=\r\n" + std::string(25, 'x') + "\r\nend=20\r\na=3Db\r\n", encoded);
}

TEST(SmtpBody, MailDateIsRfc5322)
{
    EXPECT_EQ("Thu, 01 Jan 1970 00:00:00 +0000", FormatMailDate(0));
    // 1797163200 seconds are 20800 days and a half, hence noon; 20800 days are 2971 weeks and 3
    // days, which leads from Thursday to Sunday.
    EXPECT_EQ("Sun, 13 Dec 2026 12:00:00 +0000", FormatMailDate(1797163200));
}

}  // namespace
