// Drives the decision of what a presentation's name is with arbitrary text.
// A name decided once comes back unchanged when it is decided again (the
// recent list's entries, a second frame's request); a name not written as an
// address is never one afterwards, so it is never fetched and its policy is
// a local file's; and a path is opened as exactly that path, byte for byte,
// whether its bytes are UTF-8 or not.
//
// Layout: bytes as the host gives them (UTF-8 or not); the first line is the
// base folder, the rest the name.
#include <cstdint>
#include <string>

#include "foundation/net/OriginPolicy.h"
#include "foundation/net/SourceName.h"
#include "foundation/text/TextConvert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t newline = text.find('\n');
    if (newline == std::string::npos)
        return 0;
    const std::string baseBytes = text.substr(0, newline);
    const std::string givenBytes = text.substr(newline + 1);
    // The host's bytes come back from their text unchanged.
    if (Utf16ToUtf8(Utf8ToUtf16KeepingBytes(text)) != text)
        __builtin_trap();
    const CString base(Utf8ToUtf16KeepingBytes(baseBytes));
    const CString given(Utf8ToUtf16KeepingBytes(givenBytes));

    const CString decided = CanonicalSourceName(given, base);
    const std::u16string form = decided.ToU16String();
    // The frame's base is a folder's absolute path.
    if (base.IsEmpty() || base.GetText()[0] == u'/') {
        if (CanonicalSourceName(decided, base) != decided)
            __builtin_trap();
        if (CanonicalSourceName(decided, CString(u"/elsewhere/")) != decided && !form.empty() &&
            (form[0] == u'/' || IsWrittenAsAddress(form)))
            __builtin_trap();
    }
    const bool address = IsWrittenAsAddress(given.ToU16String());
    // A path given as bytes is opened as those bytes, from the base when relative.
    if (!address && !givenBytes.empty() && (baseBytes.starts_with('/') || givenBytes.starts_with('/')) &&
        text.find('\0') == std::string::npos) {
        const std::string expected = givenBytes.starts_with('/') ? givenBytes : baseBytes + givenBytes;
        if (SourceLocalPath(decided) != expected)
            __builtin_trap();
    }
    if (!address &&
        (IsWrittenAsAddress(form) ||
         (!decided.IsEmpty() && COriginPolicy::ForSource(decided)->GetOrigin() != EContentOrigin::kLocalFile)))
        __builtin_trap();

    if (!IsWrittenAsAddress(form) && !form.empty() && form[0] == u'/' && form.find(u'\0') == std::u16string::npos) {
        const CURL url = SourceNameURL(decided);
        if (url.GetScheme() != CString(u"file"))
            __builtin_trap();
        // A URL too long to hold gives no path at all, never another one.
        const std::string back = url.GetLocalPath().ToUtf8();
        if (back != decided.ToUtf8() && !back.empty())
            __builtin_trap();
        if (!back.empty() && SourceLocalPath(url.GetURL()) != SourceLocalPath(decided))
            __builtin_trap();
    }
    return 0;
}
