// Faces of fonts made in code: the maps and names of Chinese and symbol
// fonts, and glyphs a hostile font could hold.
#include <gtest/gtest.h>

#include "foundation/ScratchDirectory.h"
#include "foundation/errors/ZVException.h"
#include "media/fonts/FaceNames.h"
#include "media/fonts/FontFace.h"
#include "media/fonts/FontLibrary.h"
#include "media/fonts/TextLayout.h"
#include "media/fonts/TrueTypeBuilder.h"

namespace {

using ttftest::BuildTrueType;
using ttftest::CFontSpec;

// Each font of a test goes to the same name, made.ttf, so opening the next one overwrites it. The
// tests therefore let a face end with its loop round.
class MadeFacesTest : public ::testing::Test {
protected:
    // Opens the font from a file, as faces without a Unicode map must be.
    bool Open(CFontFace& face, const CFontSpec& spec)
    {
        const std::vector<uint8_t> bytes = BuildTrueType(spec);
        // Building the string from a range keeps the zero bytes of the font, which a C string
        // would cut at.
        folder.Write("made.ttf", std::string(bytes.begin(), bytes.end()));
        return face.OpenFromFile(folder.TextOf("made.ttf"), 0);
    }
    CScratchDirectory folder;
};

TEST_F(MadeFacesTest, CharactersGoThroughTheFacesCodePage)
{
    // Each character is turned into the code of the face's map and then looked up; only mappedCode
    // leads to glyph 1, and the rest get index 0. U+4E2D is A4A4 in Big5 and D6D0 in GBK, while
    // the Thai U+0E01 has no Big5 code and becomes '?'. In the symbol face 'A' (0x41) becomes
    // 0xF041, which is mapped, whereas U+F041 becomes 0x41, which is not. Line ends keep their
    // codes.
    const struct {
        const char* what;
        uint16_t encoding;
        uint16_t mappedCode;
        const char16_t* text;
        std::vector<uint16_t> codes;
        std::vector<int32_t> indexes;
    } cases[] = {
        {"Unicode", 1, 0x4E2D, u"\u4E2DA", {0x4E2D, 'A'}, {1, 0}},
        {"Big5", 4, 0xA4A4, u"\u4E2DA\u0E01", {0xA4A4, 'A', '?'}, {1, 0, 0}},
        {"GBK", 3, 0xD6D0, u"\u4E2D\r", {0xD6D0, '\r'}, {1, 0}},
        {"symbol", 0, 0xF041, u"A\uF041\n", {0xF041, 0x41, '\n'}, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        CFontSpec spec;
        spec.mapEncoding = c.encoding;
        spec.map = {{c.mappedCode, 1}};
        CFontFace face;
        ASSERT_TRUE(Open(face, spec)) << c.what;
        ASSERT_TRUE(face.SetSize(12.0f)) << c.what;
        face.SetText(CString(c.text));
        std::vector<uint16_t> codes;
        std::vector<int32_t> indexes;
        // Characters without a glyph of their own still get an entry, so codes and indexes run
        // parallel to the text.
        for (const CGlyph* glyph : face.GetGlyphs()) {
            codes.push_back(glyph->GetCharCode());
            indexes.push_back(glyph->GetGlyphIndex());
        }
        EXPECT_EQ(codes, c.codes) << c.what;
        EXPECT_EQ(indexes, c.indexes) << c.what;
        // Bytes from a presentation need a Unicode map.
        const std::vector<uint8_t> bytes = BuildTrueType(spec);
        CFontFace fromMemory;
        EXPECT_EQ(fromMemory.OpenFromMemory(bytes.data(), static_cast<int32_t>(bytes.size()), 0), c.encoding == 1)
            << c.what;
    }
}

TEST_F(MadeFacesTest, CatalogueNamesComeFromTheNamingTablesEncoding)
{
    // The style follows the family after a space, except for "Regular", which is left out in
    // either letter case. The raw bytes A4A4 A4E5 in Big5 and D6D0 CEC4 in GBK are the same two
    // characters, U+4E2D U+6587, so they decode properly only with the code page that belongs to
    // the encoding.
    const struct {
        uint16_t encoding;
        std::string family;
        std::string familyBytes;
        std::string style;
        const char16_t* name;
    } cases[] = {
        {1, "Made Sans", "", "Regular", u"Made Sans"},
        {1, "Made Sans", "", "Bold", u"Made Sans Bold"},
        {4, "", "\xA4\xA4\xA4\xE5 A", "Regular", u"\u4E2D\u6587 A"},
        {3, "", "\xD6\xD0\xCE\xC4", "Italic", u"\u4E2D\u6587 Italic"},
        {0, "Made Symbol", "", "regular", u"Made Symbol"},
        {4, "", "\xFF\xFF", "Regular", u"made.ttf"},  // a name that does not decode gives the file's name
    };
    for (const auto& c : cases) {
        CFontSpec spec;
        spec.mapEncoding = c.encoding;
        spec.family = c.family;
        spec.familyBytes = c.familyBytes;
        spec.style = c.style;
        const std::vector<uint8_t> bytes = BuildTrueType(spec);
        folder.Write("made.ttf", std::string(bytes.begin(), bytes.end()));
        auto* face = CFontLibrary::Get().OpenFace(folder.TextOf("made.ttf"), 0);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(GetCatalogueFaceName(face, CString(u"made.ttf")).ToU16String(), c.name) << c.family;
        // The face is closed before the next round writes another font to the same file.
        CFontLibrary::Get().CloseFace(face);
    }
}

TEST_F(MadeFacesTest, GlyphsThatFailOrOutgrowTheCapsEndInTheSystemsError)
{
    CFontSpec broken;
    broken.glyphs[1].broken = true;
    CFontSpec understated;  // its box says small, its glyph is huge
    understated.unitsPerEm = 16;
    // At 24 points an em is 32 pixels, so 32000 units of a 16-unit em come to 64000 pixels, while
    // the box below claims 16 units, or 32 pixels. SetSize accepts that claim, and the size shows
    // only when the glyph is loaded.
    understated.glyphs[1] = ttftest::Rectangle(0, 0, 32000, 100, 600);
    understated.box[2] = 16;
    understated.box[3] = 16;
    const struct {
        const char* what;
        CFontSpec spec;
        const char* reason;
    } cases[] = {
        {"broken glyph", broken, "glyph does not load"},
        {"understated box", understated, "glyph too large"},
    };
    for (const auto& c : cases) {
        CFontFace face;
        ASSERT_TRUE(Open(face, c.spec)) << c.what;
        ASSERT_TRUE(face.SetSize(24.0f)) << c.what;
        // This also gives the face a text and a glyph, so the checks after the exception show that
        // a failed SetText clears the earlier content too.
        face.SetText(CString(u"x"));  // a missing glyph loads
        try {
            face.SetText(CString(u"xA"));
            ADD_FAILURE() << c.what;
        } catch (const CZVExceptionClass& e) {
            EXPECT_EQ(e.GetCode(), kErrorGeneric) << c.what;
            EXPECT_STREQ(e.GetReason(), c.reason) << c.what;
        }
        // Nothing of the new text stays either, although its 'x' loads before the 'A' fails.
        EXPECT_TRUE(face.GetText().IsEmpty()) << c.what;
        EXPECT_TRUE(face.GetGlyphs().IsEmpty()) << c.what;
    }
    // An honest box refuses the size instead.
    CFontSpec honest = understated;
    // Without the understated limits SetSize itself returns false, so the refusal comes before any
    // text is set.
    honest.box[2] = 0;
    honest.box[3] = 0;
    CFontFace face;
    ASSERT_TRUE(Open(face, honest));
    EXPECT_FALSE(face.SetSize(24.0f));
}

TEST_F(MadeFacesTest, KerningOfTheFontMovesTheSecondGlyph)
{
    CFontSpec spec;
    // The added glyph takes index 2, which the map and the kerning pair below refer to.
    spec.glyphs.push_back(ttftest::Rectangle(0, 0, 500, 700, 600));
    spec.map = {{'A', 1}, {'V', 2}};
    spec.kerning = {{{1, 2}, -250}};
    const std::vector<uint8_t> bytes = BuildTrueType(spec);
    CFontFace face;
    ASSERT_TRUE(face.OpenFromMemory(bytes.data(), static_cast<int32_t>(bytes.size()), 0));
    ASSERT_TRUE(face.SetSize(30.0f));  // 40 pixels to the em
    // The pair's -250 units, at 1000 units and 40 pixels to the em, give -10 pixels.
    EXPECT_EQ(face.GetKerning(1, 2), -10);
    face.SetText(CString(u"AVA"));
    CTextLayout layout(&face);
    layout.SetTracking(4);
    layout.Render();
    // The layout writes spacing and positions into the face's own glyphs, so the results can be
    // read from the face.
    const CGlyphList& glyphs = face.GetGlyphs();
    EXPECT_EQ(glyphs[1]->GetExtraSpace(), 4 - 10);
    EXPECT_EQ(glyphs[2]->GetExtraSpace(), 4);  // no pair for V A
    // Kerning and tracking add up to -6, so V starts 6 pixels before the end of A's advance.
    EXPECT_EQ(glyphs[1]->GetX(), glyphs[0]->GetAdvance() + 4 - 10);
}

}  // namespace
