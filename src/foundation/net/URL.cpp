/*
 * Answers questions about a URL by searching its text anew each time, and combines URLs with
 * references. The constructors that take text pass it through Canonicalise, so the queries can
 * count on a scheme. Escaping, resolving and path extraction are done by the URLText functions,
 * with length limits added here; a failure comes back as an empty text or, in CombineURL, as the
 * relative text alone.
 */
#include "foundation/net/URL.h"

#include "foundation/net/URLText.h"

namespace {

// The longest results the URL services hand back (characters, terminator
// included); anything longer counts as a failure.
constexpr size_t kURLBufferChars = 2048;
constexpr size_t kEscapedPathBufferChars = 12504;

// The view borrows the characters, so the CString must outlive it and stay unchanged meanwhile.
std::u16string_view ViewOf(const CString& text)
{
    return std::u16string_view(text.GetText(), static_cast<size_t>(text.GetLength()));
}

CString LocalPathOf(const std::u16string& prepared, size_t bufferChars)
{
    // The limits count a terminator: with 2048, a text of 2047 characters passes and one of 2048
    // gives an empty path.
    if (prepared.size() >= bufferChars)
        return CString();
    std::optional<std::u16string> path = FileURLToPath(prepared);
    if (!path || path->size() >= bufferChars)
        return CString();
    return CString(*path);
}

}  // namespace

CURL::CURL(const CString& text) : m_Text(text)
{
    Canonicalise();
}

CURL::CURL(const CString& base, const CString& relative)
    : m_Text(base.IsEmpty() ? relative : CombineURL(base, relative))
{
    Canonicalise();
}

CURL CURL::CreateRelative(const CString& base, const CString& relative)
{
    return CURL(CombineURL(base, relative));
}

void CURL::Canonicalise()
{
    if (GetScheme().IsEmpty())
        m_Text.Insert(0, u"file://");
}

CString CURL::GetScheme() const
{
    int32_t at = m_Text.Find(CString(u"://"));
    if (at != kNotFound && at > 0)
        return m_Text.Mid(0, at);
    if (m_Text.Mid(0, 7).EqualsText(u"mailto:", 7, false))
        return CString(u"mailto");
    return CString();
}

CString CURL::GetPath() const
{
    std::u16string_view text = ViewOf(m_Text);
    size_t separator = text.find(u"://");
    if (separator == std::u16string_view::npos)
        return CString();
    std::u16string_view rest = text.substr(separator + 3);
    size_t slash = rest.find(u'/');
    if (slash == std::u16string_view::npos)
        return CString();
    rest.remove_prefix(slash + 1);
    rest = rest.substr(0, rest.find(u'#'));
    return CString(std::u16string(rest));
}

CString CURL::GetBase() const
{
    std::u16string_view text = ViewOf(m_Text);
    size_t slash = text.rfind(u'/');
    if (slash == std::u16string_view::npos)
        return CString();
    return CString(std::u16string(text.substr(0, slash + 1)));
}

CString CURL::GetFragment() const
{
    std::u16string_view text = ViewOf(m_Text);
    size_t hash = text.find(u'#');
    if (hash == std::u16string_view::npos)
        return CString();
    return CString(std::u16string(text.substr(hash)));
}

CString CURL::GetLocalPath() const
{
    // Tests the text while still escaped, so a long URL fails even if decoding would bring it
    // under the limit.
    if (static_cast<size_t>(m_Text.GetLength()) >= kURLBufferChars)
        return CString();
    return LocalPathOf(UnescapeURLText(ViewOf(m_Text)), kURLBufferChars);
}

CString CURL::GetEscapedLocalPath() const
{
    return LocalPathOf(EscapeURLText(ViewOf(m_Text)), kEscapedPathBufferChars);
}

bool CURL::IsValid() const
{
    return IsValidURLText(ViewOf(m_Text));
}

CString CombineURL(const CString& base, const CString& relative)
{
    CString result = relative;
    if (!base.IsEmpty()) {
        // A plain path as the base is the file URL it stands for.
        CString canonicalBase = CURL(base).GetURL();
        std::optional<std::u16string> combined = ResolveURLReference(ViewOf(canonicalBase), ViewOf(relative));
        // The limit is applied before unescaping; on failure result still holds the relative text.
        if (combined && combined->size() < kURLBufferChars)
            result = CString(UnescapeURLText(*combined));
    }
    return CURL(result).GetURL();
}

// Existing escapes pass through: "a\b c%20d" becomes "a/b%20c%20d". No scheme is added.
CString NormalizeURLText(const CString& text, bool keepSpaces)
{
    std::u16string out;
    for (char16_t c : ViewOf(text)) {
        if (c == u'\\')
            out += u'/';
        else if (c == u' ' && !keepSpaces)
            out += u"%20";
        else
            out += c;
    }
    return CString(out);
}
