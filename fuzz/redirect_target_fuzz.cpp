// Drives the web transport's redirect rule with arbitrary Location values:
// the target is resolved as the transport resolves it, and whenever the rule
// lets a request kept within its origin follow it, libcurl's own reading of
// that very text (as it reads an address it is handed) names the same
// scheme, host and port, with no user name; whenever the rule lets any
// request follow it, libcurl reads it as an http(s) address.
//
// Layout: the first byte picks the address that answered; the rest is the
// Location value, as libcurl hands it on (no line breaks, no NUL).
#include <cstdint>
#include <string>

#include "foundation/net/HttpTransport.h"
#include "foundation/net/WebOrigin.h"
#include "platform/CurlLibrary.h"
#include "platform/CurlRedirectTarget.h"

namespace {

struct CCurlReading {
    bool parsed = false;
    bool hasUser = false;
    std::string scheme;
    std::string host;
    std::string port;
};

// The parts of the address as libcurl reads an address it is handed.
CCurlReading ReadAsCurl(const CCurlFunctions& curl, const std::string& address)
{
    CCurlReading reading;
    CURLU* url = curl.url();
    if (!url)
        return reading;
    if (curl.urlSet(url, CURLUPART_URL, address.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        char* parts[3] = {};
        const CURLUPart which[3] = {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT};
        reading.parsed = true;
        for (int i = 0; i < 3; ++i)
            reading.parsed = curl.urlGet(url, which[i], &parts[i], CURLU_DEFAULT_PORT) == CURLUE_OK && reading.parsed;
        if (reading.parsed) {
            reading.scheme = LowerAscii(parts[0]);
            reading.host = LowerAscii(parts[1]);
            reading.port = parts[2];
        }
        for (char* part : parts)
            curl.free(part);
        char* user = nullptr;
        reading.hasUser = curl.urlGet(url, CURLUPART_USER, &user, 0) == CURLUE_OK;
        curl.free(user);
    }
    curl.urlCleanup(url);
    return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const struct {
        const char* address;
        const char* scheme;
        const char* host;
        const char* port;
    } kBases[] = {
        {"http://a.example:8080/dir/doc.xml?q=1", "http", "a.example", "8080"},
        {"https://shows.example/p.zm", "https", "shows.example", "443"},
        {"http://[::1]/in", "http", "[::1]", "80"},
        {"http://127.0.0.1:5000/", "http", "127.0.0.1", "5000"},
    };
    const CCurlFunctions* curl = Curl();
    if (!curl || size == 0 || size > 4096)
        return 0;
    const auto& base = kBases[data[0] % (sizeof kBases / sizeof kBases[0])];
    const std::string location(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (location.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        return 0;

    const std::string target = ResolveRedirectTarget(*curl, base.address, location.c_str());
    if (target.empty())
        return 0;
    CHttpRequest request;
    request.url = base.address;
    request.keepWithinOrigin = true;
    const CCurlReading reading = ReadAsCurl(*curl, target);
    if (MayFollowRedirect(request, base.address, target, false) &&
        (!reading.parsed || reading.hasUser || reading.scheme != base.scheme || reading.host != base.host ||
         reading.port != base.port))
        __builtin_trap();
    request.keepWithinOrigin = false;
    if (MayFollowRedirect(request, base.address, target, false) &&
        (!reading.parsed || (reading.scheme != "http" && reading.scheme != "https")))
        __builtin_trap();
    return 0;
}
