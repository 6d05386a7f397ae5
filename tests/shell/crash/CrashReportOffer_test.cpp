/*
 * Plays the user's side of a crash report: the dialog, the answer to it, and the mailing or saving
 * that follows. Answers and file names are queued in a headless window backend before the offer is
 * made, and the dialogs and message boxes it recorded are checked afterwards. Mail goes to a small
 * SMTP server on the loopback address that can be told to refuse a command. The later tests cover
 * how pending dumps are claimed and removed, the texts of sending failures, and the mail settings
 * read from the registry store.
 */
#include "shell/crash/CrashReportOffer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/ScratchDirectory.h"
#include "foundation/settings/MemoryRegistryStore.h"
#include "foundation/settings/RegistrySettings.h"
#include "foundation/settings/RegistryStore.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "shell/crash/LoopbackSmtpServer.h"

namespace {

// Also expected word for word as the subject of the mail.
const CString kError(u"zmplayer Caused an Access Violation at 0x1234");
const CString kStack(u"0x00001234 zmplayer: Crashing + 4 bytes\n");

class CrashReportOffer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run side by side from writing to the same file.
        m_SavePath = std::filesystem::temp_directory_path() / ("zm-report-" + std::to_string(getpid()) + ".xml");
        std::filesystem::remove(m_SavePath);
    }
    void TearDown() override { std::filesystem::remove(m_SavePath); }

    // The port has to come from a running test server. The timeout bounds the wait if that server
    // stops answering.
    CCrashMailSettings MailTo(uint16_t port)
    {
        CCrashMailSettings settings;
        settings.server = CString::FromAnsi(("127.0.0.1:" + std::to_string(port)).c_str());
        settings.timeoutMs = 5000;
        return settings;
    }
    // Gives an empty string when the file does not exist, so a search for expected text then fails
    // instead of the read.
    std::string SavedFile() const
    {
        std::ifstream file(m_SavePath);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Queues the answer for the next report dialog, so it must be called before the offer.
    void Answer(EReportChoice choice)
    {
        CReportDialogAnswer answer;
        answer.choice = choice;
        answer.fields.description = CString(u"I opened a file");
        answer.fields.email = CString(u"me@test.invalid");
        // Off, so the mailed text must differ from the document shown at first, which does hold
        // the machine's data.
        answer.fields.includeSystemInfo = false;
        m_Backend.AddReportAnswer(answer);
    }

    CHeadlessWindowBackend m_Backend;
    std::filesystem::path m_SavePath;
};

TEST_F(CrashReportOffer, DialogShowsTheWholeReportAndDontSendSendsNothing)
{
    CLoopbackSmtpServer server;
    m_Backend.SetScreens({{CString(u"Screen-1"), 800, 600, 24, 60}});
    // With no answer queued the dialog ends as "don't send". A working server is given all the
    // same, so the missing setting cannot be the reason that no message box appears.
    OfferCrashReport(m_Backend, kError, kStack, nullptr, MailTo(server.GetPort()));
    const auto dialogs = m_Backend.GetReportDialogs();
    ASSERT_EQ(1u, dialogs.size());
    const std::string shown = dialogs[0].shownDocument.ToUtf8();
    // What is sent is what is shown: the error, the stack, the machine.
    EXPECT_NE(std::string::npos, shown.find("Caused an Access Violation")) << shown;
    EXPECT_NE(std::string::npos, shown.find("Crashing + 4 bytes"));
    EXPECT_NE(std::string::npos, shown.find("<Config2 Name="));
    // Comes from the width of the screen set above, which shows that the backend's screens reach
    // the report.
    EXPECT_NE(std::string::npos, shown.find("HResolution=\"800\""));
    EXPECT_NE(std::string::npos, dialogs[0].explanation.ToUtf8().find("computer"));
    EXPECT_TRUE(m_Backend.GetMessageBoxes().empty());
    EXPECT_TRUE(m_Backend.GetSavePrompts().empty());
}

TEST_F(CrashReportOffer, SubmitMailsTheDocumentWithTheUsersFields)
{
    CLoopbackSmtpServer server;
    Answer(EReportChoice::Submit);
    OfferCrashReport(m_Backend, kError, kStack, nullptr, MailTo(server.GetPort()));
    // The server has to be finished before its lines are read, or the message could still be
    // incomplete.
    server.Join();
    std::string message;
    for (const std::string& line : server.GetMessageLines())
        message += line + "\n";
    EXPECT_NE(std::string::npos, message.find("Subject: " + kError.ToUtf8())) << message;
    // The body is quoted-printable, where an equals sign is written as =3D, so emailAddress="..."
    // arrives in this form.
    EXPECT_NE(std::string::npos, message.find("emailAddress=3D\"me@test.invalid\"")) << message;
    EXPECT_NE(std::string::npos, message.find("I opened a file"));
    EXPECT_EQ(std::string::npos, message.find("<Config2"));
    EXPECT_TRUE(m_Backend.GetMessageBoxes().empty());
}

TEST_F(CrashReportOffer, FailedSendingTellsTheUserAndOffersToSave)
{
    // The server refuses the recipient, so the failure comes in the middle of the exchange and not
    // while connecting.
    CLoopbackSmtpServer server(std::map<std::string, std::string>{{"RCPT", "550 5.1.1 No such user\r\n"}});
    Answer(EReportChoice::Submit);
    // Yes answers the question whether to save, and the name after it answers the save prompt that
    // follows. Without both the report would not reach the file.
    m_Backend.AddDialogAnswer(kIdYes);
    m_Backend.AddSaveFileName(CString::FromAnsi(m_SavePath.string().c_str()));
    OfferCrashReport(m_Backend, kError, kStack, nullptr, MailTo(server.GetPort()));
    const auto boxes = m_Backend.GetMessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].text.ToUtf8().find("could not be sent"));
    // The server's own reply is passed on to the user, not just the fact that sending failed.
    EXPECT_NE(std::string::npos, boxes[0].text.ToUtf8().find("550 5.1.1 No such user"));
    EXPECT_NE(std::string::npos, SavedFile().find("I opened a file"));
}

TEST_F(CrashReportOffer, WithoutAMailServerSubmitOffersToSave)
{
    Answer(EReportChoice::Submit);
    m_Backend.AddDialogAnswer(kIdYes);
    m_Backend.AddSaveFileName(CString::FromAnsi(m_SavePath.string().c_str()));
    OfferCrashReport(m_Backend, kError, kStack, nullptr, CCrashMailSettings{});
    ASSERT_EQ(1u, m_Backend.GetMessageBoxes().size());
    EXPECT_NE(std::string::npos, m_Backend.GetMessageBoxes()[0].text.ToUtf8().find("No mail server"));
    const std::string saved = SavedFile();
    // A search backwards from position 0 can match there alone, so this tests that the file starts
    // with the XML declaration.
    EXPECT_EQ(0u, saved.rfind("<?xml", 0));
    EXPECT_NE(std::string::npos, saved.find("Crashing + 4 bytes"));
}

TEST_F(CrashReportOffer, SaveWritesTheFileTheUserNames)
{
    Answer(EReportChoice::Save);
    m_Backend.AddSaveFileName(CString::FromAnsi(m_SavePath.string().c_str()));
    OfferCrashReport(m_Backend, kError, kStack, nullptr, CCrashMailSettings{});
    // The fields typed into the dialog must be in the saved file as well, not just in a mailed
    // one.
    EXPECT_NE(std::string::npos, SavedFile().find("me@test.invalid"));
    EXPECT_TRUE(m_Backend.GetMessageBoxes().empty());
}

// A complete dump of a process long gone, and one being offered by another
// process: by a gone one (an offer that crashed) and by this one (in hand).
TEST(PendingCrashReports, ADumpLeavesOnlyOnceTheUserAnsweredForIt)
{
    CScratchDirectory folder;
    // The number in the name is the id of the crashed process. Linux ids stay below 4194304, so
    // 999999999 cannot belong to a running one.
    const std::string dump = folder.Of("crash-999999999.dump");
    // The smallest dump that counts as complete: no frames and no maps, but with the closing line.
    folder.Write("crash-999999999.dump",
                 "ZMCRASH 1\nsignal 11\ncode 1\naddress 0x0\npc 0x10\nexe /x\nframes 0\nmaps\nZMCRASH END\n");
    folder.Write("crash-999999998.dump.offering-999999997", "ZMCRASH 1\n");
    // Same content as the file above, so just the process id at the end of the name can explain
    // why one goes and the other stays.
    const std::string inHand = "crash-999999996.dump.offering-" + std::to_string(getpid());
    folder.Write(inHand, "ZMCRASH 1\n");

    // Shutdown cuts the offer short: the dump stays for the next start.
    {
        CHeadlessWindowBackend backend;
        backend.CancelBlockingCalls();
        // Returns 0 because nobody answered; a dump counts as offered once the dialog has been
        // answered.
        EXPECT_EQ(0, OfferPendingCrashReports(folder.Path().string(), backend, nullptr, CCrashMailSettings{}));
        EXPECT_TRUE(std::filesystem::exists(dump));
    }
    // Answered ("don't send"): gone. The offer that died with its process is
    // not made again; the one in this process's hands is left alone.
    CHeadlessWindowBackend backend;
    EXPECT_EQ(1, OfferPendingCrashReports(folder.Path().string(), backend, nullptr, CCrashMailSettings{}));
    // One dialog for three files: neither of the two claimed dumps is shown.
    EXPECT_EQ(1u, backend.GetReportDialogs().size());
    EXPECT_FALSE(std::filesystem::exists(dump));
    EXPECT_FALSE(std::filesystem::exists(folder.Of("crash-999999998.dump.offering-999999997")));
    EXPECT_TRUE(std::filesystem::exists(folder.Of(inHand)));
}

TEST(CrashReportSending, FailuresSayWhatWentWrong)
{
    CCrashMailSettings settings;
    settings.timeoutMs = 2000;
    CString failure;
    // The .invalid domain is reserved and never resolves, so this fails in the same way on any
    // network.
    settings.server = CString(u"no-such-host.invalid");
    EXPECT_FALSE(SendCrashReport(settings, CString(u"s"), CString(u"d"), failure));
    EXPECT_EQ("Unable to find host no-such-host.invalid", failure.ToUtf8());
    // The host is fine but the port is no number, and the setting as a whole is refused. The text
    // also has to replace the one that the first call left in failure.
    settings.server = CString(u"127.0.0.1:25x");
    EXPECT_FALSE(SendCrashReport(settings, CString(u"s"), CString(u"d"), failure));
    EXPECT_EQ("The mail server setting is not a host name.", failure.ToUtf8());
}

TEST(CrashMailSettings, DefaultsUntilTheStoreSaysOtherwise)
{
    // The store is shared by the process, so a fresh one in memory keeps the machine's real
    // settings out of the test.
    SetRegistryStore(std::make_shared<CMemoryRegistryStore>());
    CCrashMailSettings settings = ReadCrashMailSettings();
    EXPECT_TRUE(settings.server.IsEmpty());
    // The recipient has a default but the server has none, and without a server the settings are
    // not complete.
    EXPECT_FALSE(settings.IsComplete());
    EXPECT_EQ("crash-reports@localhost", settings.recipient.ToUtf8());
    ASSERT_TRUE(RegistryWriteString(CString(kCrashReportKey), CString(kSmtpServerValue), CString(u"mail.test:2525")));
    ASSERT_TRUE(RegistryWriteDWORD(CString(kCrashReportKey), CString(kSmtpTimeoutValue), 250));
    // The settings are a copy taken when they are read, so they have to be read again to see the
    // new values.
    settings = ReadCrashMailSettings();
    EXPECT_EQ("mail.test:2525", settings.server.ToUtf8());
    EXPECT_EQ(250, settings.timeoutMs);
    EXPECT_TRUE(settings.IsComplete());
    // Takes the test's store out again, so that its server and timeout do not reach later tests.
    SetRegistryStore(nullptr);
}

}  // namespace
