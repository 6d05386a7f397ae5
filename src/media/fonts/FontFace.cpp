/*
 * Opens a FreeType face, gives it a size and turns a text into glyphs with images and pixel
 * metrics. The steps build on each other: opening picks the charmap, SetSize sets the scale and
 * starts the metrics box, and SetText then builds the glyphs and widens that box. SetSize does not
 * rebuild glyphs already made, so a new size reaches the text at the next SetText. Extents are
 * checked against the image limits for the face as a whole and again glyph by glyph.
 */
#include "media/fonts/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_TRUETYPE_IDS_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "foundation/errors/ZVException.h"
#include "foundation/math/FloatToInt.h"
#include "media/fonts/CodePages.h"
#include "media/fonts/FontLibrary.h"
#include "zmfile/image/ImagePixelFormat.h"

namespace {

constexpr int32_t kDotsPerInch = 96;
// FreeType draws no bitmap wider or taller than this.
constexpr int64_t kMaxGlyphExtent = 0x7FFF;

// The sides are tested before the product, so sides of 0 to 32767 keep it far inside int64_t. A
// box 40000 wide and 1 high is refused by its width, however few pixels it has.
bool IsGlyphShapeAllowed(int64_t width, int64_t height)
{
    return width <= kMaxGlyphExtent && height <= kMaxGlyphExtent && width * height <= kMaxImageBytes;
}

// What a text's glyph images may take together.
constexpr int64_t kMaxGlyphImageBytes = kMaxImageBytes;

// Estimates the memory of a glyph image: its record plus, for an outline, a vector and a tag byte
// per point and an end index per contour, or, for a bitmap, its rows.
int64_t ImageBytesOf(FT_Glyph image)
{
    if (image->format == FT_GLYPH_FORMAT_OUTLINE) {
        const FT_Outline& outline = reinterpret_cast<FT_OutlineGlyph>(image)->outline;
        return int64_t{sizeof(FT_OutlineGlyphRec)} + int64_t{outline.n_points} * (sizeof(FT_Vector) + 1) +
               int64_t{outline.n_contours} * sizeof(outline.contours[0]);
    }
    if (image->format == FT_GLYPH_FORMAT_BITMAP) {
        const FT_Bitmap& bitmap = reinterpret_cast<FT_BitmapGlyph>(image)->bitmap;
        // The pitch is negative when the rows are stored bottom up, hence the absolute value.
        return int64_t{sizeof(FT_BitmapGlyphRec)} + std::abs(int64_t{bitmap.pitch}) * bitmap.rows;
    }
    return sizeof(FT_GlyphRec);
}

// 0 means no conversion: BuildGlyphs then looks the character up as it is.
int32_t CodePageOf(FT_Encoding encoding)
{
    switch (encoding) {
        case FT_ENCODING_BIG5:
            return kCodePageBig5;
        case FT_ENCODING_PRC:
            return kCodePageGbk;
        case FT_ENCODING_MS_SYMBOL:
            return kCodePageSymbol;
        default:
            return 0;
    }
}

}  // namespace

CFontFace::~CFontFace()
{
    // CGlyphList does not own its glyphs, so they are deleted here. The font bytes are a member
    // and go after this body, once the face that reads them has closed.
    m_Glyphs.DeleteAll();
    Close();
}

// Also drops the size, so a newly opened face builds no glyphs until SetSize succeeds again. The
// text and its glyphs stay.
void CFontFace::Close()
{
    if (m_Face)
        CFontLibrary::Get().CloseFace(m_Face);
    m_Face = nullptr;
    m_Sized = false;
    m_CharSize = 0;
}

bool CFontFace::OpenFromMemory(const uint8_t* bytes, int32_t count, int32_t faceIndex)
{
    // The face reads the copy until it closes, so it closes first.
    Close();
    m_Bytes.reset();
    m_ByteCount = 0;
    m_FaceIndex = faceIndex;
    if (!bytes || count <= 0)
        return false;
    // FreeType does not copy the bytes of a memory face, so this copy must live as long as the
    // face; the caller may free its own.
    m_Bytes.reset(new uint8_t[static_cast<size_t>(count)]);
    std::memcpy(m_Bytes.get(), bytes, static_cast<size_t>(count));
    m_ByteCount = count;
    m_Face = CFontLibrary::Get().OpenFace(m_Bytes.get(), m_ByteCount, faceIndex);
    // Close sets m_Face to null, so the branch below also releases the bytes of a face that opened
    // but has no Unicode map.
    if (m_Face && !SelectCharmap(false))
        Close();
    if (!m_Face) {
        m_Bytes.reset();
        m_ByteCount = 0;
    }
    return IsOpen();
}

bool CFontFace::OpenFromFile(const CString& path, int32_t faceIndex)
{
    Close();
    m_Path = path;
    m_FaceIndex = faceIndex;
    m_Face = CFontLibrary::Get().OpenFace(path, faceIndex);
    if (m_Face && !SelectCharmap(true))
        Close();
    return IsOpen();
}

bool CFontFace::SelectCharmap(bool windowsMaps)
{
    if (FT_Select_Charmap(m_Face, FT_ENCODING_UNICODE) == 0)
        return true;
    if (!windowsMaps)
        return false;
    // The outer loop runs over the encodings, so Big5 wins even when the font lists its GBK map
    // first. The first match decides: if it cannot be set, no other map is tried.
    for (FT_Encoding wanted : {FT_ENCODING_BIG5, FT_ENCODING_PRC, FT_ENCODING_MS_SYMBOL}) {
        for (FT_Int i = 0; i < m_Face->num_charmaps; ++i) {
            FT_CharMap map = m_Face->charmaps[i];
            if (map->encoding == wanted && map->platform_id == TT_PLATFORM_MICROSOFT)
                return FT_Set_Charmap(m_Face, map) == 0;
        }
    }
    return false;
}

bool CFontFace::SetSize(float points)
{
    // Cleared first, so that every refusal below leaves the face without a size.
    m_Sized = false;
    m_CharSize = 0;
    if (!m_Face)
        return false;
    // In 1/64 points: 12 points give 768, while 0.01 points give 0 and are refused.
    const int32_t charSize = FloatToInt(static_cast<double>(points) * 64.0);
    if (charSize < 1)
        return false;
    if (FT_IS_SCALABLE(m_Face) && m_Face->units_per_EM > 0) {
        // The face's box at this size bounds its glyphs (each is checked again
        // when built, since a hostile font may understate it).
        const double pixelsPerUnit = charSize / 64.0 * kDotsPerInch / 72.0 / m_Face->units_per_EM;
        // At 12 points and 2048 units per em the factor is 16 / 2048, so a box 4096 units wide
        // becomes 32 pixels.
        const double width = (static_cast<double>(m_Face->bbox.xMax) - m_Face->bbox.xMin) * pixelsPerUnit;
        const double height = (static_cast<double>(m_Face->bbox.yMax) - m_Face->bbox.yMin) * pixelsPerUnit;
        // The doubles are tested first, so nothing above 32767 reaches FloatToInt.
        if (!(width <= kMaxGlyphExtent && height <= kMaxGlyphExtent) ||
            !IsGlyphShapeAllowed(FloatToInt(width), FloatToInt(height)))
            return false;
    }
    if (FT_Set_Char_Size(m_Face, charSize, charSize, kDotsPerInch, kDotsPerInch) != 0)
        return false;
    const FT_Size_Metrics& metrics = m_Face->size->metrics;
    // FreeType gives these in 1/64 pixels and the shift rounds down: a descender of -200 becomes
    // -4. The assignment also drops the widening left by glyphs of earlier texts.
    m_Metrics = {0, static_cast<int32_t>(metrics.descender >> 6), static_cast<int32_t>(metrics.max_advance >> 6),
                 static_cast<int32_t>(metrics.ascender >> 6)};
    m_CharSize = charSize;
    m_Sized = true;
    return true;
}

void CFontFace::SetText(const CString& text)
{
    m_Glyphs.DeleteAll();
    std::u16string expanded;
    expanded.reserve(static_cast<size_t>(text.GetLength()));
    for (int32_t i = 0, n = text.GetLength(); i < n; ++i) {
        const char16_t c = text.GetText()[i];
        if (c == u'\t')
            expanded.append(4, u' ');
        else
            expanded.push_back(c);
        // Tested on the expanded text as it grows: 8192 tabs make 32768 spaces and pass, one more
        // tab is refused.
        if (expanded.size() > static_cast<size_t>(kMaxTextLength)) {
            m_Text = CString();
            ZV_THROW(kErrorGeneric, "text too long");
        }
    }
    m_Text = CString(expanded);
    try {
        BuildGlyphs();
    } catch (...) {
        // Glyphs appended before the failure go too; the face and its size stay set for another
        // text.
        m_Glyphs.DeleteAll();
        m_Text = CString();
        throw;
    }
}

void CFontFace::BuildGlyphs()
{
    m_Glyphs.DeleteAll();
    if (!m_Face || !m_Sized)
        return;
    std::optional<CCodePageEncoder> encoder;
    if (const int32_t codePage = m_Face->charmap ? CodePageOf(m_Face->charmap->encoding) : 0)
        encoder.emplace(codePage);
    int64_t imageBytes = 0;
    const char16_t* text = m_Text.GetText();
    for (int32_t i = 0, n = m_Text.GetLength(); i < n; ++i) {
        const char16_t c = text[i];
        // Control characters other than line feed and carriage return get no glyph, so positions
        // in the glyph list can differ from positions in the text.
        if (c < 32 && c != 10 && c != 13)
            continue;
        // Without an encoder the character itself is looked up. With one, two bytes are joined
        // high byte first, so 0xA4 and 0x40 make 0xA440; under a symbol map a character without
        // bytes moves up by 0xF000, as 0x41 to 0xF041.
        uint16_t code = c;
        if (encoder) {
            uint8_t bytes[2];
            const int32_t count = encoder->Encode(c, bytes);
            if (count == 1)
                code = bytes[0];
            else if (count == 2)
                code = static_cast<uint16_t>(bytes[0] * 256 + bytes[1]);
            else if (m_Face->charmap->encoding == FT_ENCODING_MS_SYMBOL)
                code = static_cast<uint16_t>(c + 0xF000);
            else
                code = '?';  // what the code page writes for a character it lacks
        }
        m_Glyphs.Append(BuildGlyph(code, imageBytes));
    }
}

CGlyph* CFontFace::BuildGlyph(uint16_t charCode, int64_t& imageBytes)
{
    // A character the charmap lacks gives index 0, the font's glyph for missing characters, so it
    // still takes a place in the text.
    const FT_UInt index = FT_Get_Char_Index(m_Face, charCode);
    // Outlines are kept and drawn when the text is rendered: a glyph's memory
    // then does not grow with its size.
    ZV_CHECK(FT_Load_Glyph(m_Face, index, FT_LOAD_DEFAULT) == 0, kErrorGeneric, "glyph does not load");
    FT_Glyph image = nullptr;
    ZV_CHECK(FT_Get_Glyph(m_Face->glyph, &image) == 0, kErrorGeneric, "glyph image not copied");
    auto glyph = std::make_unique<CGlyph>();
    // From here the CGlyph owns the image, so a check that raises below releases it.
    glyph->SetImage(image);
    // A small embedded font can give every character an outline of the
    // largest size (composites of one huge glyph): the images of a text are
    // capped together.
    imageBytes += ImageBytesOf(image);
    ZV_CHECK(imageBytes <= kMaxGlyphImageBytes, kErrorGeneric, "glyphs too large");
    // This is the code looked up, which under a map other than Unicode may differ from the
    // character in the text.
    glyph->SetCharCode(charCode);
    glyph->SetGlyphIndex(static_cast<int32_t>(index));
    FT_BBox box;
    FT_Glyph_Get_CBox(image, FT_GLYPH_BBOX_PIXELS, &box);
    const int64_t advance = m_Face->glyph->advance.x >> 6;
    // FreeType's positions can be wider than 32 bits, so the ranges are checked before the casts
    // below.
    ZV_CHECK(IsGlyphShapeAllowed(int64_t{box.xMax} - box.xMin, int64_t{box.yMax} - box.yMin) && box.xMin >= INT32_MIN &&
                 box.xMax <= INT32_MAX && box.yMin >= INT32_MIN && box.yMax <= INT32_MAX && advance >= INT32_MIN &&
                 advance <= INT32_MAX,
             kErrorGeneric, "glyph too large");
    const CGlyphBox pixels{static_cast<int32_t>(box.xMin), static_cast<int32_t>(box.yMin),
                           static_cast<int32_t>(box.xMax), static_cast<int32_t>(box.yMax)};
    glyph->SetBox(pixels);
    glyph->SetAdvance(static_cast<int32_t>(advance));
    // Reached only after every check, so a refused glyph does not widen the box.
    m_Metrics.xMin = std::min(m_Metrics.xMin, pixels.xMin);
    m_Metrics.yMin = std::min(m_Metrics.yMin, pixels.yMin);
    m_Metrics.xMax = std::max(m_Metrics.xMax, pixels.xMax);
    m_Metrics.yMax = std::max(m_Metrics.yMax, pixels.yMax);
    return glyph.release();
}

bool CFontFace::HasKerning() const
{
    return m_Face && FT_HAS_KERNING(m_Face);
}

// Takes glyph indexes, not character codes. FreeType answers in 1/64 pixels, so -128 gives -2.
int32_t CFontFace::GetKerning(int32_t leftIndex, int32_t rightIndex) const
{
    FT_Vector delta{0, 0};
    if (!HasKerning() || !m_Sized ||
        FT_Get_Kerning(m_Face, static_cast<FT_UInt>(leftIndex), static_cast<FT_UInt>(rightIndex), FT_KERNING_DEFAULT,
                       &delta) != 0)
        return 0;
    return static_cast<int32_t>(std::clamp<FT_Pos>(delta.x >> 6, INT32_MIN, INT32_MAX));
}
