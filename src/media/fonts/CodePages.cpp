/*
 * Converts text between UTF-16 and two double-byte code pages through iconv, and handles the
 * symbol page by plain arithmetic. IconvName chooses the iconv name for both directions. An
 * encoder opens its converter once, uses it for character after character and closes it when
 * destroyed, while DecodeCodePage opens and closes one per call.
 */
#include "media/fonts/CodePages.h"

#include <iconv.h>

#include <cstdint>

namespace {

const char* IconvName(uint32_t codePage)
{
    switch (codePage) {
        case kCodePageBig5:
            return "CP950";
        case kCodePageGbk:
            return "CP936";
        default:
            return nullptr;
    }
}

// iconv_open reports failure as -1, not null. The constructor leaves m_Converter null in that
// case, so the other methods need only a null test.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1));

}  // namespace

CCodePageEncoder::CCodePageEncoder(uint32_t codePage) : m_CodePage(codePage)
{
    if (const char* name = IconvName(codePage)) {
        iconv_t converter = iconv_open(name, "UTF-16LE");
        if (converter != kNoConverter)
            m_Converter = converter;
    }
}

CCodePageEncoder::~CCodePageEncoder()
{
    if (m_Converter)
        iconv_close(static_cast<iconv_t>(m_Converter));
}

int32_t CCodePageEncoder::Encode(char16_t c, uint8_t bytes[2])
{
    if (m_CodePage == kCodePageSymbol) {
        if (c < 0x20) {
            bytes[0] = static_cast<uint8_t>(c);
            return 1;
        }
        // U+F041 gives byte 0x41, while a plain U+0041 has no byte here and returns 0.
        if (c >= 0xF020 && c <= 0xF0FF) {
            bytes[0] = static_cast<uint8_t>(c - 0xF000);
            return 1;
        }
        return 0;
    }
    if (!m_Converter)
        return 0;
    iconv_t converter = static_cast<iconv_t>(m_Converter);
    // Low byte first, to match the UTF-16LE the converter was opened with: U+4E2D goes in as 2D
    // 4E.
    char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    char out[8];
    char* inPointer = in;
    char* outPointer = out;
    size_t inLeft = sizeof(in);
    size_t outLeft = sizeof(out);
    // The call without buffers puts the converter back in its initial state, so a character that
    // failed before cannot affect this one.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    size_t result = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
    size_t written = sizeof(out) - outLeft;
    // Half of a surrogate pair ends here too, since one unit alone is no complete character.
    if (result == static_cast<size_t>(-1) || inLeft != 0 || written == 0 || written > 2)
        return 0;
    bytes[0] = static_cast<uint8_t>(out[0]);
    bytes[1] = static_cast<uint8_t>(out[1]);
    return static_cast<int32_t>(written);
}

bool DecodeCodePage(const std::string& bytes, uint32_t codePage, std::u16string& text)
{
    text.clear();
    const char* name = IconvName(codePage);
    if (!name)
        return false;
    iconv_t converter = iconv_open("UTF-16LE", name);
    if (converter == kNoConverter)
        return false;
    // iconv takes a pointer to non-const input, hence the copy.
    std::string in = bytes;
    std::string out(in.size() * 4 + 4, '\0');  // every byte gives at most one UTF-16 unit (two with surrogates)
    char* inPointer = in.data();
    char* outPointer = out.data();
    size_t inLeft = in.size();
    size_t outLeft = out.size();
    size_t result = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
    iconv_close(converter);
    if (result == static_cast<size_t>(-1) || inLeft != 0)
        return false;
    size_t written = out.size() - outLeft;
    // The casts to uint8_t stop a negative char from spreading its sign bit into the upper byte:
    // 2D 4E becomes 0x4E2D.
    for (size_t i = 0; i + 1 < written; i += 2)
        text.push_back(static_cast<char16_t>(static_cast<uint8_t>(out[i]) | (static_cast<uint8_t>(out[i + 1]) << 8)));
    return true;
}
