/*
 * Runs two kinds of transfer over CreateHttpExchange, an XML post and a download to disk, and
 * looks through the local network interfaces. Each transfer fills a CHttpRequest, starts the
 * exchange and turns failures into its return value. The download alternates reads and writes
 * through one small buffer, so its memory use does not grow with the file.
 */
#include "foundation/net/HTTPUtils.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include "foundation/bytes/FileStream.h"
#include "foundation/errors/Log.h"
#include "foundation/net/HttpTransport.h"
#include "foundation/net/URLText.h"
#include "foundation/text/TextConvert.h"

namespace {

constexpr size_t kPostURLChars = 2048;    // longest address, terminator included
constexpr int32_t kDownloadChunk = 1023;  // bytes per read of a download

// Internal failure codes of a download; callers see the generic one.
constexpr uint32_t kDownloadNoTransport = ModuleErrorCode(21601);
constexpr uint32_t kDownloadOpenFailed = ModuleErrorCode(21602);
constexpr uint32_t kDownloadCreateFailed = ModuleErrorCode(21603);
constexpr uint32_t kDownloadWriteFailed = ModuleErrorCode(21604);

// Escapes while the text is still UTF-16, then converts, which gives the escaped UTF-8 that
// CHttpRequest::url expects.
std::string EscapedUtf8(const std::u16string& text)
{
    return Utf16ToUtf8(EscapeURLText(text));
}

}  // namespace

bool HTTPPostXML(const CString& url, const CString& body, bool enabled, bool keepWithinOrigin)
{
    if (!enabled)
        return false;
    try {
        // Measured before escaping, which can lengthen the address: 2047 passes, 2048 is refused.
        if (static_cast<size_t>(url.GetLength()) >= kPostURLChars)
            return false;
        CHttpRequest request;
        request.method = "POST";
        request.url = EscapedUtf8(url.ToU16String());
        request.userAgent = "ZevroClient";
        request.headers.push_back("Content-Type: text/xml");
        // The whole text as UTF-8: cutting each character to its low byte
        // would garble everything past Latin-1.
        request.body = body.ToUtf8();
        request.keepWithinOrigin = keepWithinOrigin;
        std::unique_ptr<IHttpExchange> exchange = CreateHttpExchange(request);
        if (!exchange)
            return false;
        if (!exchange->Start()) {
            ZV_LOG(LOG_LOADER, u"TRANSM: post to %s failed (%S)", url, exchange->GetFailureText().c_str());
            return false;
        }
        // The answer's body is left unread; the exchange is freed on return.
        return true;
    } catch (...) {
        return false;
    }
}

uint32_t DownloadURLToFile(const char* userAgent, const char* url, const char* fileName, IDownloadProgress* progress)
{
    try {
        if (!url || !fileName)
            ZV_THROW(kDownloadNoTransport, "no address or file name");
        CHttpRequest request;
        request.url = EscapedUtf8(Utf8ToUtf16(url));
        request.userAgent = userAgent ? userAgent : "";
        std::unique_ptr<IHttpExchange> exchange = CreateHttpExchange(request);
        if (!exchange)
            ZV_THROW(kDownloadNoTransport, "no transport");
        // An error page saved in place of the file would pass for the file.
        if (!exchange->Start() || exchange->GetStatus() >= 300)
            ZV_THROW(kDownloadOpenFailed, "the server did not send the file");

        // Made only after the status was accepted, so a refused download leaves an existing file
        // as it was. The name goes through FromAnsi, while the url is read as UTF-8.
        std::unique_ptr<CFileOutputStream> file;
        try {
            file = std::make_unique<CFileOutputStream>(CString::FromAnsi(fileName), false);
        } catch (const CIOException&) {
            ZV_THROW(kDownloadCreateFailed, "the file could not be made");
        }
        char buffer[kDownloadChunk];
        // A body of 2500 bytes takes at least three reads: 1023, 1023 and 454 when each brings all
        // it can.
        while (true) {
            int32_t n = exchange->Read(buffer, kDownloadChunk);
            // A transfer that breaks off leaves a short file: not a success.
            if (n < 0)
                ZV_THROW(kDownloadOpenFailed, "the transfer broke off");
            if (n == 0)
                break;
            try {
                // Write may take less than it is offered: if it takes 600 of 1000 bytes, the next
                // call gets the remaining 400 from buffer + 600.
                int32_t done = 0;
                while (done < n)
                    done += file->Write(buffer + done, n - done);
            } catch (const CIOException&) {
                ZV_THROW(kDownloadWriteFailed, "the file could not be written");
            }
            if (progress)
                progress->OnBytesWritten(n);
        }
        // Closed before success is reported, so that an exception raised here still ends in the
        // generic code.
        file->Close();
        return 0;
    } catch (const CZVExceptionClass& e) {
        // The specific code goes to the log only. A null url also ends up here, hence the empty
        // text in its place.
        ZV_LOG(LOG_LOADER, u"TRANSM: download of %S failed (0x%08lX%S%S)", url ? url : "",
               static_cast<unsigned long>(e.GetCode()), e.GetReason()[0] ? ": " : "", e.GetReason());
        return kErrorGeneric;
    } catch (...) {
        return kErrorGeneric;
    }
}

int32_t IsInternetConnected(bool& connected)
{
    // Set first, so that a failed getifaddrs reports no connection.
    connected = false;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return 0;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An entry may have no address at all, so the pointer is tested before its family is read
        // below.
        if (!entry->ifa_addr || (entry->ifa_flags & IFF_LOOPBACK) || !(entry->ifa_flags & IFF_UP) ||
            !(entry->ifa_flags & IFF_RUNNING))
            continue;
        int family = entry->ifa_addr->sa_family;
        // Entries of other families, such as link-layer ones, do not count. A link-local IPv6
        // address does, so true does not mean that the internet can be reached.
        if (family == AF_INET || family == AF_INET6) {
            connected = true;
            // Leaves the loop instead of returning, so that the list is still freed.
            break;
        }
    }
    ::freeifaddrs(list);
    return 0;
}
