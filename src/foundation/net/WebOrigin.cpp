/*
 * Cuts an address into scheme, authority and rest, and reduces the authority to a lower-case host
 * and a numeric port, so that two origins compare field by field. WebOriginOf does the parsing and
 * gives up at the first part it cannot accept; IsSameWebOrigin runs it on both addresses. Nothing
 * is kept between calls.
 */
#include "foundation/net/WebOrigin.h"

#include <cctype>

namespace {

bool IsHostCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

std::optional<int32_t> PortOf(const std::string& digits)
{
    // Five digits at most keep the sum within 99999, so it cannot overflow before the range check;
    // "00080" still gives 80.
    if (digits.empty() || digits.size() > 5)
        return std::nullopt;
    int32_t port = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port == 0 || port > 65535)
        return std::nullopt;
    return port;
}

}  // namespace

std::string LowerAscii(std::string text)
{
    // A negative char passed to tolower is undefined, hence the cast.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool IsWebScheme(std::string_view scheme)
{
    const std::string lower = LowerAscii(std::string(scheme));
    return lower == "http" || lower == "https";
}

bool IsWebAddress(std::string_view url)
{
    // Looks no further than the colon: "http:x" passes here yet has no origin, for want of "://".
    const size_t colon = url.find(':');
    return colon != std::string_view::npos && IsWebScheme(url.substr(0, colon));
}

bool IsSameWebOrigin(const std::string& first, const std::string& second)
{
    const std::optional<CWebOrigin> one = WebOriginOf(first);
    const std::optional<CWebOrigin> other = WebOriginOf(second);
    // Two empty results would compare equal, so both must hold an origin first.
    return one && other && *one == *other;
}

std::optional<CWebOrigin> WebOriginOf(const std::string& url)
{
    const size_t separator = url.find("://");
    if (separator == std::string::npos)
        return std::nullopt;
    CWebOrigin origin;
    origin.scheme = LowerAscii(url.substr(0, separator));
    if (!IsWebScheme(origin.scheme))
        return std::nullopt;
    const size_t start = separator + 3;
    const size_t end = url.find_first_of("/?#", start);
    const std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string host = authority;
    std::string port;
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        // The brackets stay in the host: "[::1]:8080" gives "[::1]" and "8080".
        host = authority.substr(0, close + 1);
        for (char c : host.substr(1, host.size() - 2))
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
                return std::nullopt;
        const std::string rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':')
                return std::nullopt;
            port = rest.substr(1);
        }
    } else {
        // Splits at the first colon, so "a:b:80" leaves "b:80", which PortOf refuses.
        const size_t colon = authority.find(':');
        if (colon != std::string::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
        }
        for (char c : host)
            if (!IsHostCharacter(c))
                return std::nullopt;
    }
    if (host.empty())
        return std::nullopt;
    origin.host = LowerAscii(host);
    if (port.empty()) {
        origin.port = origin.scheme == "https" ? 443 : 80;
    } else {
        std::optional<int32_t> number = PortOf(port);
        if (!number)
            return std::nullopt;
        origin.port = *number;
    }
    return origin;
}
