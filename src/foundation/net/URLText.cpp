/*
 * Does the character-level work on URLs: finding schemes, escaping and unescaping, resolving
 * references and taking the path out of a "file" URL. Resolving splits both texts into parts,
 * chooses each part from the base or the reference, cleans the path and joins the result. Escapes
 * are treated as UTF-8 bytes in both directions. The functions share no state, and failure shows
 * in the return value.
 */
#include "foundation/net/URLText.h"

#include <vector>

#include "foundation/text/TextConvert.h"

namespace {

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool IsAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

int HexValue(char16_t c)
{
    if (IsAsciiDigit(c))
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Needs i inside the text. A "%" with fewer than two characters after it, or with a non-hex one,
// is an ordinary character.
bool IsEscapeAt(std::u16string_view text, size_t i)
{
    return text[i] == u'%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0;
}

// Length of the well-formed UTF-8 sequence at the start of bytes, or 0.
size_t Utf8SequenceLength(const std::string& bytes, size_t at)
{
    auto b = [&](size_t k) { return static_cast<unsigned char>(bytes[at + k]); };
    size_t left = bytes.size() - at;
    unsigned char lead = b(0);
    // The lead byte's high bits give the length: 0xC3 starts 2 bytes, 0xE2 starts 3, 0xF0 starts
    // 4. A continuation byte such as 0x80 cannot lead and gives 0.
    size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || n > left)
        return 0;
    for (size_t k = 1; k < n; ++k)
        if ((b(k) & 0xC0) != 0x80)
            return 0;
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (n == 2 && lead < 0xC2)
        return 0;
    // E0 80 80 is an overlong form, and ED A0 80 would be the surrogate U+D800.
    if (n == 3 && ((lead == 0xE0 && b(1) < 0xA0) || (lead == 0xED && b(1) >= 0xA0)))
        return 0;
    // F4 90 80 80 would be U+110000, just past the last character.
    if (n == 4 && ((lead == 0xF0 && b(1) < 0x90) || lead > 0xF4 || (lead == 0xF4 && b(1) >= 0x90)))
        return 0;
    return n;
}

void AppendDecodedBytes(std::u16string& out, const std::string& bytes)
{
    size_t at = 0;
    while (at < bytes.size()) {
        size_t n = Utf8SequenceLength(bytes, at);
        // A byte that starts no valid sequence becomes the character of the same number, so "%E9"
        // alone gives U+00E9, and decoding resumes at the next byte.
        if (n == 0) {
            out += static_cast<char16_t>(static_cast<unsigned char>(bytes[at]));
            ++at;
            continue;
        }
        out += Utf8ToUtf16(bytes.data() + at, n);
        at += n;
    }
}

// Covers ASCII only and leaves out "%", "#", "?" and "\": EscapeURLText treats "%" itself and lets
// the other three through.
bool IsUnsafe(char16_t c)
{
    if (c <= 0x20 || c == 0x7F)
        return true;
    switch (c) {
        case u'"':
        case u'<':
        case u'>':
        case u'^':
        case u'`':
        case u'{':
        case u'|':
        case u'}':
            return true;
        default:
            return false;
    }
}

void AppendPercentByte(std::u16string& out, unsigned char byte)
{
    static const char16_t kHex[] = u"0123456789ABCDEF";
    out += u'%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

// Schemes whose URLs read "\" as "/" before the query.
bool IsSpecialScheme(std::u16string_view scheme)
{
    for (std::u16string_view s : {u"http", u"https", u"file", u"ftp", u"ws", u"wss", u"rfile"})
        if (EqualsAsciiNoCase(scheme, s))
            return true;
    return false;
}

// The flags tell a part that is present but empty from one that is absent, so "a?" keeps its "?"
// when joined again.
struct CURLParts {
    std::u16string scheme;
    bool hasAuthority = false;
    std::u16string authority;
    std::u16string path;
    bool hasQuery = false;
    std::u16string query;
    bool hasFragment = false;
    std::u16string fragment;
};

// Splits a URL or reference; specialness and file-ness come from the scheme
// of the URL itself or, for a reference without one, from its base.
CURLParts SplitURL(std::u16string_view text, std::u16string_view contextScheme)
{
    CURLParts parts;
    std::u16string_view scheme = URLSchemeOf(text);
    // Drops the scheme together with its colon.
    std::u16string rest(text.substr(scheme.empty() ? 0 : scheme.size() + 1));
    parts.scheme = scheme;
    std::u16string_view governing = scheme.empty() ? contextScheme : scheme;
    bool isFile = EqualsAsciiNoCase(governing, u"file") || EqualsAsciiNoCase(governing, u"rfile");

    // The fragment is cut off before the query is looked for, so a "?" after "#" belongs to the
    // fragment.
    size_t hash = rest.find(u'#');
    if (hash != std::u16string::npos) {
        parts.hasFragment = true;
        parts.fragment = rest.substr(hash + 1);
        rest.resize(hash);
    }
    size_t question = rest.find(u'?');
    if (question != std::u16string::npos) {
        parts.hasQuery = true;
        parts.query = rest.substr(question + 1);
        rest.resize(question);
    }
    // By now rest holds neither query nor fragment, so a "\" in those stays as written.
    if (IsSpecialScheme(governing))
        for (char16_t& c : rest)
            if (c == u'\\')
                c = u'/';

    if (rest.starts_with(u"//")) {
        parts.hasAuthority = true;
        if (isFile) {
            parts.path = rest.substr(2);  // a file URL holds a path directly
        } else {
            size_t slash = rest.find(u'/', 2);
            parts.authority = rest.substr(2, slash == std::u16string::npos ? std::u16string::npos : slash - 2);
            if (slash != std::u16string::npos)
                parts.path = rest.substr(slash);
        }
    } else {
        parts.path = rest;
    }
    return parts;
}

// Expects a scheme, since the colon is written regardless; ResolveURLReference makes sure of one
// before calling.
std::u16string JoinURL(const CURLParts& parts)
{
    std::u16string out = parts.scheme + u":";
    if (parts.hasAuthority)
        out += u"//" + parts.authority;
    out += parts.path;
    if (parts.hasQuery)
        out += u"?" + parts.query;
    if (parts.hasFragment)
        out += u"#" + parts.fragment;
    return out;
}

// Removes "." and ".." segments. A relative path keeps the ".." that climb
// above its start; an absolute one stops at its root.
std::u16string RemoveDotSegments(const std::u16string& path)
{
    // The leading slash is taken off before splitting and put back at the end, so it does not
    // count as an empty first segment.
    bool absolute = path.starts_with(u'/');
    std::vector<std::u16string> segments;
    std::u16string_view rest = std::u16string_view(path).substr(absolute ? 1 : 0);
    while (true) {
        size_t slash = rest.find(u'/');
        // Empty segments are kept, so "a//b" keeps both slashes and a trailing "/" survives as an
        // empty last segment.
        segments.emplace_back(rest.substr(0, slash));
        if (slash == std::u16string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    std::vector<std::u16string> out;
    for (size_t i = 0; i < segments.size(); ++i) {
        bool last = i + 1 == segments.size();
        const std::u16string& segment = segments[i];
        if (segment == u"." || segment == u"..") {
            if (segment == u"..") {
                // "/a/b/../c" drops b and gives "/a/c". With nothing left to drop, "/../x" gives
                // "/x" while "../x" stays, and a kept ".." is not itself removed by the next one.
                if (!out.empty() && out.back() != u"..")
                    out.pop_back();
                else if (!absolute)
                    out.emplace_back(u"..");
            }
            if (last)
                out.emplace_back();  // "a/b/.." names the folder a/
            continue;
        }
        out.push_back(segment);
    }
    std::u16string result = absolute ? u"/" : u"";
    for (size_t i = 0; i < out.size(); ++i) {
        if (i)
            result += u'/';
        result += out[i];
    }
    return result;
}

// Replaces what follows the last slash of the base path: "/d/p.zm" with "x" gives "/d/x".
std::u16string MergePaths(const CURLParts& base, const std::u16string& reference, bool isFile)
{
    if (base.hasAuthority && base.path.empty() && !isFile)
        return u"/" + reference;
    size_t slash = base.path.rfind(u'/');
    if (slash == std::u16string::npos)
        return reference;
    return base.path.substr(0, slash + 1) + reference;
}

}  // namespace

// Only text is folded, so lower must already be in lower case.
bool EqualsAsciiNoCase(std::u16string_view text, std::u16string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

std::u16string UnescapeURLText(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (!IsEscapeAt(text, i)) {
            out += text[i++];
            continue;
        }
        std::string bytes;
        // Takes a whole run of escapes before decoding, because one character may span several:
        // "%C3%A9" is the single character U+00E9.
        while (i < text.size() && IsEscapeAt(text, i)) {
            bytes += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 3;
        }
        AppendDecodedBytes(out, bytes);
    }
    return out;
}

// Escaping twice changes nothing more, as valid escapes are kept: "50% a%20b" becomes
// "50%25%20a%20b", and so it stays.
std::u16string EscapeURLText(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == u'%' && !IsEscapeAt(text, i)) {
            out += u"%25";
        } else if (c < 0x80) {
            if (IsUnsafe(c))
                AppendPercentByte(out, static_cast<unsigned char>(c));
            else
                out += c;
        } else {
            // A surrogate pair is one character and must be converted as a unit, giving four
            // escaped bytes; converting its halves separately would not.
            size_t n =
                (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
                    ? 2
                    : 1;
            for (unsigned char byte : Utf16ToUtf8(text.data() + i, n))
                AppendPercentByte(out, byte);
            // The loop's own step accounts for the other unit.
            i += n - 1;
        }
    }
    return out;
}

// The result is a view into text, without the colon, and empty when there is no scheme.
std::u16string_view URLSchemeOf(std::u16string_view text)
{
    if (text.empty() || !IsAsciiLetter(text[0]))
        return {};
    size_t i = 1;
    while (i < text.size() &&
           (IsAsciiLetter(text[i]) || IsAsciiDigit(text[i]) || text[i] == u'+' || text[i] == u'-' || text[i] == u'.'))
        ++i;
    // A scheme needs at least two characters, so "C:\a" has none. The size test must come before
    // text[i] is read.
    if (i < 2 || i >= text.size() || text[i] != u':')
        return {};
    return text.substr(0, i);
}

std::optional<std::u16string> ResolveURLReference(std::u16string_view base, std::u16string_view reference)
{
    CURLParts b = SplitURL(base, {});
    // A base such as "mailto:a" has no "//" and so nothing to resolve against.
    if (b.scheme.empty() || !b.hasAuthority)
        return std::nullopt;
    bool isFile = EqualsAsciiNoCase(b.scheme, u"file") || EqualsAsciiNoCase(b.scheme, u"rfile");
    // The base's scheme decides how a reference without one is read, for instance whether "\"
    // counts as "/".
    CURLParts r = SplitURL(reference, b.scheme);

    CURLParts t;
    // A reference with its own scheme takes nothing from the base.
    if (!r.scheme.empty()) {
        t = r;
        t.path = RemoveDotSegments(r.path);
        return JoinURL(t);
    }
    t.scheme = b.scheme;
    t.hasAuthority = true;
    if (r.hasAuthority) {
        t.authority = r.authority;
        t.path = RemoveDotSegments(r.path);
        t.hasQuery = r.hasQuery;
        t.query = r.query;
    } else {
        t.authority = b.authority;
        if (r.path.empty()) {
            // With no path of its own the reference means the base document, whose query is kept
            // unless the reference brings one, even an empty one.
            t.path = b.path;
            t.hasQuery = r.hasQuery || b.hasQuery;
            t.query = r.hasQuery ? r.query : b.query;
        } else {
            t.path = RemoveDotSegments(r.path.starts_with(u'/') ? r.path : MergePaths(b, r.path, isFile));
            t.hasQuery = r.hasQuery;
            t.query = r.query;
        }
    }
    // The base's fragment is dropped in every case.
    t.hasFragment = r.hasFragment;
    t.fragment = r.fragment;
    return JoinURL(t);
}

// Decodes nothing, so callers unescape or escape the URL themselves.
std::optional<std::u16string> FileURLToPath(std::u16string_view url)
{
    constexpr std::u16string_view kPrefix = u"file://";
    if (url.size() < kPrefix.size() || !EqualsAsciiNoCase(url.substr(0, kPrefix.size()), kPrefix))
        return std::nullopt;
    std::u16string_view path = url.substr(kPrefix.size());
    if (path.size() >= 10 && EqualsAsciiNoCase(path.substr(0, 10), u"localhost/"))
        path.remove_prefix(9);
    return std::u16string(path);
}

bool IsValidURLText(std::u16string_view text)
{
    std::u16string_view scheme = URLSchemeOf(text);
    // A scheme with nothing after its colon, as in "http:", does not count as valid.
    if (scheme.empty() || text.size() == scheme.size() + 1)
        return false;
    // Only control characters are refused here; spaces and characters beyond ASCII pass.
    for (char16_t c : text)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}
