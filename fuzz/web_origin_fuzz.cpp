// Drives the origin rules with arbitrary text: an address's origin, when it
// has one, names a plain host that reads back as the same origin, and a path
// made into a "file" URL turns back into exactly that path or, when the URL
// is too long, into none.
//
// Layout: UTF-8 text; the first line is an address, the rest a path.
#include <cstdint>
#include <string>

#include "foundation/net/OriginPolicy.h"
#include "foundation/net/URL.h"
#include "foundation/text/TextConvert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t newline = text.find('\n');
    const std::string address = text.substr(0, newline);

    if (const std::optional<CWebOrigin> origin = WebOriginOf(address)) {
        if (origin->scheme != "http" && origin->scheme != "https")
            __builtin_trap();
        for (char c : origin->host)
            if (c == '@' || c == '%' || c == '\\' || c == '/' || (c >= 'A' && c <= 'Z'))
                __builtin_trap();
        const std::string again = origin->scheme + "://" + origin->host + ":" + std::to_string(origin->port) + "/";
        const std::optional<CWebOrigin> read = WebOriginOf(again);
        if (!read || !(*read == *origin))
            __builtin_trap();
    }

    if (newline != std::string::npos) {
        const std::string path = text.substr(newline + 1);
        // Real paths: absolute, no NUL, UTF-8 that reads back whole.
        if (!path.empty() && path[0] == '/' && path.find('\0') == std::string::npos &&
            CString(Utf8ToUtf16(path)).ToUtf8() == path) {
            // A URL too long to hold gives no path at all, never another one.
            const std::string back = CURL(FileURLForPath(path)).GetLocalPath().ToUtf8();
            if (back != path && !back.empty())
                __builtin_trap();
        }
    }
    return 0;
}
