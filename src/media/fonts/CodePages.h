// The Windows code pages that font names and the characters of faces without
// a Unicode map come in: 950 (Big5) and 936 (GBK) through iconv, and 42, the
// symbol page, which maps bytes 0x20 to 0xFF to U+F020 to U+F0FF.
#pragma once

#include <cstdint>
#include <string>

constexpr uint32_t kCodePageBig5 = 950;
constexpr uint32_t kCodePageGbk = 936;
constexpr uint32_t kCodePageSymbol = 42;

class CCodePageEncoder {
public:
    explicit CCodePageEncoder(uint32_t codePage);
    CCodePageEncoder(const CCodePageEncoder&) = delete;
    CCodePageEncoder& operator=(const CCodePageEncoder&) = delete;
    ~CCodePageEncoder();

    // The bytes of c in the code page, one or two, and their count; 0 when
    // the page has no bytes for c.
    int32_t Encode(char16_t c, uint8_t bytes[2]);

private:
    uint32_t m_CodePage;
    void* m_Converter = nullptr;  // iconv_t; null for the symbol page or when iconv lacks the page
};

// Multibyte text of code page 950 or 936 as UTF-16; false when the bytes are
// not valid text of the page.
bool DecodeCodePage(const std::string& bytes, uint32_t codePage, std::u16string& text);
