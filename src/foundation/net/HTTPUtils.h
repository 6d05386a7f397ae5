// Small HTTP services beside the web input stream: posting an XML text,
// downloading an address into a file, whether the computer is on a network,
// and the request with which a script asks the host to open an address in a
// browser.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"

// Posts body as UTF-8 to url with "Content-Type: text/xml" and the user agent
// "ZevroClient", through the same transport settings as every load (proxy
// included); with keepWithinOrigin no redirect leaves the url's origin. True
// when the server answered, whatever its status; false when enabled is false
// (nothing is sent) or on any failure. Never raises.
bool HTTPPostXML(const CString& url, const CString& body, bool enabled, bool keepWithinOrigin = false);

// Told the number of bytes just written, after each write of a download.
class IDownloadProgress {
public:
    virtual ~IDownloadProgress() = default;
    virtual void OnBytesWritten(int32_t count) = 0;
};

// Fetches url (UTF-8) into fileName, created or truncated, with the given
// user agent. 0 on success; the generic failure code when the address cannot
// be fetched, answers with a status of 300 or more, breaks off, or the file
// cannot be written. Never raises.
uint32_t DownloadURLToFile(const char* userAgent, const char* url, const char* fileName, IDownloadProgress* progress);

// Sets connected to whether a network interface other than loopback is up
// with an address. Always returns 0.
int32_t IsInternetConnected(bool& connected);

struct CHostRequest {
    CString url;
    CString target;      // browser window or frame name; empty for the default
    CString postData;    // empty: nothing to post
    CString headers;     // extra request headers separated by ";"
    int32_t value1 = 0;  // passed along by the script, not read by the navigation
    int32_t value2 = 0;
};
