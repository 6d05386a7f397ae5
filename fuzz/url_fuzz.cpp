// Drives URL canonicalisation, combination, escaping and the local-path
// conversions with arbitrary text: every outcome must be a text, and the
// results keep their promises (a combined URL always has a scheme; escaping
// then unescaping gives the text back).
//
// Layout: UTF-8 text; the first line is the base, the rest the reference.
#include <cstdint>
#include <string>

#include "foundation/files/FilePath.h"
#include "foundation/net/URL.h"
#include "foundation/net/URLText.h"
#include "foundation/text/TextConvert.h"

namespace {

bool HasSurrogate(const std::u16string& text)
{
    for (char16_t c : text)
        if (c >= 0xD800 && c <= 0xDFFF)
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384)
        return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t newline = text.find('\n');
    std::u16string base = Utf8ToUtf16(text.substr(0, newline));
    std::u16string reference = newline == std::string::npos ? std::u16string() : Utf8ToUtf16(text.substr(newline + 1));

    CString combined = CombineURL(CString(base), CString(reference));
    CURL url(combined);
    if (url.GetScheme().IsEmpty())
        __builtin_trap();
    url.GetPath();
    url.GetBase();
    url.GetFragment();
    url.GetLocalPath();
    url.GetEscapedLocalPath();
    url.IsValid();
    CURL(CString(reference)).GetLocalPath();
    CFilePath::Combine(CString(base), CString(reference));
    NormalizeURLText(CString(reference), false);

    if (reference.find(u'%') == std::u16string::npos && !HasSurrogate(reference) &&
        UnescapeURLText(EscapeURLText(reference)) != reference)
        __builtin_trap();
    return 0;
}
