/*
 * Takes the dumps of earlier runs, shows a report for each and carries out the user's choice.
 * OfferPendingCrashReports claims a dump by renaming it, then OfferCrashReport builds the report,
 * runs the dialog and either saves the document or hands it to SendCrashReport. The mail settings
 * are checked only after the user has chosen to submit, and a missing server or a failed mail
 * leads to an offer to save instead. A dump is deleted once its offer has returned without a
 * shutdown.
 */
#include "shell/crash/CrashReportOffer.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>

#include "foundation/files/WholeFile.h"
#include "foundation/settings/RegistrySettings.h"
#include "shell/crash/CrashDump.h"
#include "shell/crash/CrashDumpFormat.h"
#include "shell/crash/CrashReport.h"
#include "shell/crash/SmtpClient.h"

namespace {

constexpr const char16_t* kDialogTitle = u"Zevro Reporting Service";
constexpr const char16_t* kExplanation =
    u"The program met an internal error. A report helps us find and mend it.\n"
    u"Below is the whole report as it would be sent: with system information it names this computer, its "
    u"system and locale, and it holds the e-mail address if you give one. Nothing is sent unless you press "
    u"Submit.";
constexpr const char16_t* kNoServerText =
    u"No mail server is set for crash reports, so the report cannot be sent.\nSave it to a file instead?";
constexpr const char16_t* kSaveFailedText = u"The report could not be written to the file.";

// An empty path from the file dialog ends the save quietly; a failed write is reported once and
// not tried again.
void SaveReport(IWindowBackend& backend, const CString& document)
{
    char name[64];
    std::snprintf(name, sizeof name, "zmplayer-crash-%lld.xml", static_cast<long long>(std::time(nullptr)));
    const CString path = backend.AskSaveFileName(CString(kDialogTitle), CString(name));
    if (path.IsEmpty())
        return;
    if (!WriteWholeFile(path.ToUtf8(), document.ToUtf8()))
        backend.MessageBox(kNoWindow, CString(kSaveFailedText), CString(kDialogTitle), MB_OK | MB_ICONEXCLAMATION);
}

// Splits "host:port" at the last colon: "mail:2525" gives "mail" and 2525. Without a colon the
// port stays 0, which CSmtpClient::Connect replaces with its default.
bool ParseServer(const CString& server, std::string& host, uint16_t& port)
{
    host = server.ToUtf8();
    port = 0;
    const size_t colon = host.rfind(':');
    if (colon != std::string::npos) {
        char* end = nullptr;
        const long value = std::strtol(host.c_str() + colon + 1, &end, 10);
        // Trailing characters, as in "mail:25x", and an empty port, which reads as 0, are refused.
        // The range check also keeps the cast to 16 bits from changing the number.
        if (*end != 0 || value <= 0 || value > 65535)
            return false;
        port = static_cast<uint16_t>(value);
        host.resize(colon);
    }
    return !host.empty();
}

}  // namespace

CCrashMailSettings ReadCrashMailSettings()
{
    CCrashMailSettings settings;
    // One variable serves all three reads; it is copied only after a read succeeds, so a missing
    // value leaves that setting's default in place.
    CString value;
    if (RegistryReadString(CString(kCrashReportKey), CString(kSmtpServerValue), value))
        settings.server = value;
    if (RegistryReadString(CString(kCrashReportKey), CString(kSmtpSenderValue), value))
        settings.sender = value;
    if (RegistryReadString(CString(kCrashReportKey), CString(kSmtpRecipientValue), value))
        settings.recipient = value;
    uint32_t timeout = 0;
    // Accepts 1 to 599999 ms; 0 or 600000 keeps the default of 30000. The upper bound also makes
    // the cast to a signed number safe from overflow.
    if (RegistryReadDWORD(CString(kCrashReportKey), CString(kSmtpTimeoutValue), timeout) && timeout > 0 &&
        timeout < 600000)
        settings.timeoutMs = static_cast<int32_t>(timeout);
    return settings;
}

bool SendCrashReport(const CCrashMailSettings& settings, const CString& subject, const CString& document,
                     CString& failure)
{
    // The failure text is set on the paths that return false and left untouched on success.
    std::string host;
    uint16_t port = 0;
    if (!ParseServer(settings.server, host, port)) {
        failure = CString(u"The mail server setting is not a host name.");
        return false;
    }
    ZevroComm::CSocketAddress server;
    // Resolving has its own handler so that the message can name the host; later exceptions are
    // reported with their own text.
    try {
        server = ZevroComm::CSocketAddress::Resolve(host, port);
    } catch (const std::exception&) {
        failure = CString::FromAnsi(("Unable to find host " + host).c_str());
        return false;
    }
    try {
        CSmtpClient client(settings.timeoutMs);
        // The order is that of the SMTP dialogue, and && stops at the first refused step, so no
        // later command follows a refusal and the client's last error belongs to that step.
        const bool sent = client.Connect(server) && client.MailFrom(settings.sender) &&
                          client.RcptTo(settings.recipient) && client.Data(subject, document);
        if (!sent) {
            failure = client.GetLastError();
            return false;
        }
        client.Quit();  // the mail is accepted; a rude goodbye changes nothing
        return true;
    } catch (const std::exception& error) {
        failure = CString::FromAnsi(error.what());
        return false;
    }
}

void OfferCrashReport(IWindowBackend& backend, const CString& errorText, const CString& stackText,
                      const GLStringsSource& glStrings, const CCrashMailSettings& settings)
{
    // Shared because makeDocument is copied into the dialog request: each copy keeps the report
    // alive and works on the same one.
    auto report = std::make_shared<CCrashReport>();
    report->errorText = errorText;
    report->stackText = stackText;
    report->instance = std::make_unique<CReportInstance>(CreateReportInstance(kReportContainerName, kReportModuleName));
    report->systemInfo = std::make_unique<CSystemInfo>();
    report->systemInfo->Collect(backend.GetScreens(), glStrings);
    // Each call overwrites the three user fields and builds the whole document again, so the
    // dialog can show the text for whatever is entered at that moment.
    auto makeDocument = [report](const CReportDialogFields& fields) {
        report->description = fields.description;
        report->email = fields.email;
        report->includeSystemInfo = fields.includeSystemInfo;
        return report->BuildDocument();
    };

    CReportDialogRequest request;
    request.title = CString(kDialogTitle);
    request.explanation = CString(kExplanation);
    request.makeDocument = makeDocument;
    const CReportDialogAnswer answer = backend.ShowReportDialog(request);
    if (answer.choice == EReportChoice::DontSend)
        return;
    // Built from the final answer with the same function the dialog was given, so the preview and
    // the saved or mailed text come from one place.
    const CString document = makeDocument(answer.fields);
    if (answer.choice == EReportChoice::Save) {
        SaveReport(backend, document);
        return;
    }
    CString failure;
    // Incomplete settings mean no connection is tried. Declining to save here drops the report,
    // and the caller still counts it as answered.
    if (!settings.IsComplete()) {
        if (backend.MessageBox(kNoWindow, CString(kNoServerText), CString(kDialogTitle), MB_YESNO | MB_ICONQUESTION) ==
            kIdYes)
            SaveReport(backend, document);
        return;
    }
    // The error sentence serves as the mail's subject.
    if (SendCrashReport(settings, errorText, document, failure))
        return;
    const CString text =
        CString(u"The report could not be sent:\n") + failure + CString(u"\n\nSave it to a file instead?");
    if (backend.MessageBox(kNoWindow, text, CString(kDialogTitle), MB_YESNO | MB_ICONEXCLAMATION) == kIdYes)
        SaveReport(backend, document);
}

int32_t OfferPendingCrashReports(const std::string& folder, IWindowBackend& backend, const GLStringsSource& glStrings,
                                 const CCrashMailSettings& settings)
{
    int32_t offered = 0;
    for (const CCrashDump& dump : FindCrashDumps(folder)) {
        // Set aside while it is offered: another start does not offer it too,
        // and an offer that crashes does not come back at every start.
        const std::string offering = OfferingName(dump.path);
        // The rename is the claim: "crash-41.dump" becomes "crash-41.dump.offering-77" for process
        // 77. When it fails, for example because another start has already moved the dump, this
        // one is passed over and not counted.
        if (std::rename(dump.path.c_str(), offering.c_str()) != 0)
            continue;
        OfferCrashReport(backend, CString::FromAnsi(DescribeCrash(dump).c_str()),
                         CString::FromAnsi(MakeCrashStackText(dump).c_str()), glStrings, settings);
        // Only the user's answer ends a dump; an offer cut short by shutdown
        // leaves it for the next start.
        if (backend.AreBlockingCallsCancelled()) {
            // Gives the dump its old name back, so that it is an ordinary pending dump again; it
            // is not counted, and the remaining ones are left untouched.
            std::rename(offering.c_str(), dump.path.c_str());
            break;
        }
        std::remove(offering.c_str());
        ++offered;
    }
    return offered;
}
