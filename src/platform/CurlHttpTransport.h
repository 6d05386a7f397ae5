// The HTTP transport of this platform, over libcurl: http and https only
// (redirects too), TLS peers and host names always verified, bounded connect
// and stall times, and bodies pulled from the connection as the reader asks.
#pragma once

#include <memory>
#include <string>

#include "foundation/net/HttpTransport.h"

struct CCurlTransportOptions {
    // Certificates to trust instead of the system's (tests); empty: the system's.
    std::string trustFile;
    long connectTimeoutSeconds = 30;
    // A transfer slower than one byte per second for this long is ended.
    long stallTimeoutSeconds = 60;
    long maxRedirects = 10;
};

std::shared_ptr<IHttpTransport> CreateCurlHttpTransport(const CCurlTransportOptions& options = {});
