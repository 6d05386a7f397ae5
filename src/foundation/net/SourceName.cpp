#include "foundation/net/SourceName.h"

#include <optional>

#include "foundation/net/URLText.h"
#include "foundation/text/TextConvert.h"

namespace {

// A path as it stands, a relative one taken from the base.
std::u16string AbsolutePath(std::u16string path, const std::u16string& base)
{
    if (!path.starts_with(u'/'))
        path.insert(0, base);
    // Only an odd base could make it so; a path stays a path.
    if (IsWrittenAsAddress(path))
        path.insert(0, u"./");
    return path;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
        return (c | 0x20) - 'a' + 10;
    return -1;
}

// A "file" address's path, its escapes decoded as the bytes they stand for
// ("%FF" the byte 0xFF, as a byte that is not UTF-8 in a path is), so that
// it names the file the address names, never the one called with U+00FF or
// U+FFFD. "%00" stays as written: no file's name holds a zero byte, and one
// would cut the name short, to another file's.
std::u16string DecodeFileURLPath(const std::u16string& path)
{
    const std::string text = Utf16ToUtf8(path);
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const int high = text[i] == '%' && i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
        if (low < 0 || (high == 0 && low == 0)) {
            bytes += text[i];
            continue;
        }
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return Utf8ToUtf16KeepingBytes(bytes);
}

std::u16string WebAddress(const std::u16string& address)
{
    // Against itself: an absolute reference only loses its "." and ".."
    // segments (and has "\" read as "/", as every web address does).
    const std::optional<std::u16string> resolved = ResolveURLReference(address, address);
    return EscapeURLText(resolved ? *resolved : address);
}

}  // namespace

bool IsWrittenAsAddress(std::u16string_view text)
{
    const std::u16string_view scheme = URLSchemeOf(text);
    return !scheme.empty() && text.substr(scheme.size()).starts_with(u"://");
}

CString CanonicalSourceName(const CString& given, const CString& base)
{
    const std::u16string text = given.ToU16String();
    if (text.empty())
        return CString();
    if (!IsWrittenAsAddress(text))
        return CString(AbsolutePath(text, base.ToU16String()));
    const std::u16string_view scheme = URLSchemeOf(text);
    if (EqualsAsciiNoCase(scheme, u"file")) {
        const std::optional<std::u16string> path = FileURLToPath(text);
        return CString(AbsolutePath(DecodeFileURLPath(path ? *path : std::u16string()), base.ToU16String()));
    }
    if (EqualsAsciiNoCase(scheme, u"http") || EqualsAsciiNoCase(scheme, u"https"))
        return CString(WebAddress(text));
    return given;
}

CURL SourceNameURL(const CString& name)
{
    if (IsWrittenAsAddress(name.ToU16String()))
        return CURL(name);
    // A relative path starting "localhost/" would lose that part as a URL.
    const std::string path = name.ToUtf8();
    return CURL(FileURLForPath(path.starts_with('/') ? path : "./" + path));
}

std::string SourceLocalPath(const CString& name)
{
    const std::u16string text = name.ToU16String();
    if (!IsWrittenAsAddress(text))
        return name.ToUtf8();
    if (!EqualsAsciiNoCase(URLSchemeOf(text), u"file"))
        return std::string();
    return CURL(name).GetLocalPath().ToUtf8();
}

CString FileURLForPath(const std::string& path)
{
    std::string text = "file://";
    for (char c : path) {
        if (c == '%')
            text += "%25";
        else if (c == '#')
            text += "%23";
        else if (c == '?')
            text += "%3F";
        else
            text += c;
    }
    return CString(Utf8ToUtf16KeepingBytes(text));
}
