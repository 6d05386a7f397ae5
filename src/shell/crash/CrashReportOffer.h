// Offering a crash report: the dialog shows the whole document as it would be
// sent; Submit mails it (or, without a mail server, or when sending fails,
// tells the user and offers to save it), Save writes it to a file the user
// names, and nothing leaves the machine otherwise.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/text/CString.h"
#include "shell/app/WindowBackend.h"
#include "shell/crash/CrashFolder.h"
#include "shell/crash/SystemInfo.h"

// Settings key and values of the report's mail (the values' defaults are ours).
inline constexpr const char16_t* kCrashReportKey = u"Software\\Zevro\\ZMPlayer\\CrashReport";
inline constexpr const char16_t* kSmtpServerValue = u"SmtpServer";  // "host" or "host:port"
inline constexpr const char16_t* kSmtpSenderValue = u"Sender";
inline constexpr const char16_t* kSmtpRecipientValue = u"Recipient";
inline constexpr const char16_t* kSmtpTimeoutValue = u"SmtpTimeoutMs";

struct CCrashMailSettings {
    // No server of our own runs for reports, so none is set until the user sets one.
    CString server;
    CString sender = CString(u"zmplayer@localhost");
    CString recipient = CString(u"crash-reports@localhost");
    int32_t timeoutMs = 30000;

    bool IsComplete() const { return !server.IsEmpty() && !sender.IsEmpty() && !recipient.IsEmpty(); }
};

// The defaults above, replaced by whatever the settings store holds.
CCrashMailSettings ReadCrashMailSettings();

// Mails the document; false with the reason when any step fails.
bool SendCrashReport(const CCrashMailSettings& settings, const CString& subject, const CString& document,
                     CString& failure);

// Shows the report of one failure and acts on the user's choice.
void OfferCrashReport(IWindowBackend& backend, const CString& errorText, const CString& stackText,
                      const GLStringsSource& glStrings, const CCrashMailSettings& settings);

// At start, once a window can be shown: offers a report for each crash dump
// that an earlier run left in folder, and removes each dump once the user has
// answered for it. Cancelled blocking calls (shutdown) stop the offers and
// keep the dump in hand. Returns how many were answered.
int32_t OfferPendingCrashReports(const std::string& folder, IWindowBackend& backend, const GLStringsSource& glStrings,
                                 const CCrashMailSettings& settings);
