// The origin of a web address: its scheme, host and port, as the origin
// policy and every hop of a web exchange compare them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct CWebOrigin {
    std::string scheme;  // "http" or "https"
    std::string host;    // in lower case
    int32_t port = 0;    // the scheme's default when none is written
    bool operator==(const CWebOrigin&) const = default;
};

// Nothing for an address that is not http(s), or whose authority holds
// anything but a host name (or bracketed IPv6 address) and a port: user
// names, escapes and back-slashes can be read two ways.
std::optional<CWebOrigin> WebOriginOf(const std::string& url);

// "http" or "https", written in any case.
bool IsWebScheme(std::string_view scheme);
// Whether the address text is an http(s) one: its scheme, up to the first
// colon, is a web scheme.
bool IsWebAddress(std::string_view url);
// Whether both addresses have an origin, the same one.
bool IsSameWebOrigin(const std::string& first, const std::string& second);

// The text in lower case (ASCII letters only).
std::string LowerAscii(std::string text);
