/*
 * Tests CFontFace on real DejaVu fonts, following the order its calls need: open a face, set a
 * size, then set a text, which produces the glyphs. Skipping or failing an earlier step must leave
 * the object usable but without glyphs. Sizes, metrics, kerning, control characters and the length
 * limit are then checked against fixed values.
 */
#include "media/fonts/FontFace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "foundation/errors/ZVException.h"
#include "media/fonts/FontTestSupport.h"

namespace {

using fonttest::DejaVuPath;
using fonttest::OpenDejaVuSans;

// A file that cannot be opened gives an empty vector rather than an error, so callers that depend
// on the bytes should check for that.
std::vector<uint8_t> ReadDejaVu(const std::string& file)
{
    std::ifstream in(fonttest::kDejaVuFolder + file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Turns the glyph list back into text, so that a test can compare in one string which characters
// got a glyph and in what order.
std::u16string CodesOf(CFontFace& face)
{
    std::u16string codes;
    for (const CGlyph* glyph : face.GetGlyphs())
        codes.push_back(static_cast<char16_t>(glyph->GetCharCode()));
    return codes;
}

TEST(FontFace, OpensFromFileOrMemoryAndRefusesWhatIsNotAFace)
{
    const std::vector<uint8_t> bytes = ReadDejaVu("DejaVuSans.ttf");
    ASSERT_FALSE(bytes.empty());
    const auto count = static_cast<int32_t>(bytes.size());
    const std::vector<uint8_t> garbage(4096, 0x5A);
    const struct {
        const char* what;
        bool fromFile;
        const uint8_t* bytes;
        int32_t count;
        CString path;
        // FreeType reads the bits above the low 16 as a named instance, so 0x10000 means face 0
        // with instance 1, and a negative index only probes the font. Both must be refused here.
        int32_t index;
        bool opens;
    } cases[] = {
        {"file", true, nullptr, 0, DejaVuPath("DejaVuSans.ttf"), 0, true},
        {"memory", false, bytes.data(), count, CString(), 0, true},
        {"missing file", true, nullptr, 0, DejaVuPath("NoSuchFace.ttf"), 0, false},
        {"second face of a one-face file", true, nullptr, 0, DejaVuPath("DejaVuSans.ttf"), 1, false},
        {"negative index", false, bytes.data(), count, CString(), -1, false},
        {"index with instance bits", false, bytes.data(), count, CString(), 0x10000, false},
        {"not a font", false, garbage.data(), 4096, CString(), 0, false},
        {"truncated", false, bytes.data(), 2000, CString(), 0, false},
        {"no bytes", false, nullptr, 10, CString(), 0, false},
        {"empty", false, bytes.data(), 0, CString(), 0, false},
    };
    for (const auto& c : cases) {
        CFontFace face;
        const bool opened =
            c.fromFile ? face.OpenFromFile(c.path, c.index) : face.OpenFromMemory(c.bytes, c.count, c.index);
        EXPECT_EQ(opened, c.opens) << c.what;
        EXPECT_EQ(face.IsOpen(), c.opens) << c.what;
        // Whatever happened, the face stays usable.
        EXPECT_EQ(face.SetSize(12.0f), c.opens) << c.what;
        // Without an open face the text is still stored and returned, but no glyphs are made; with
        // one, "Ab" gives two.
        face.SetText(CString(u"Ab"));
        EXPECT_EQ(face.GetGlyphs().GetCount(), c.opens ? 2u : 0u) << c.what;
        EXPECT_EQ(face.GetText().ToU16String(), u"Ab") << c.what;
    }
}

TEST(FontFace, ReopeningReplacesTheFace)
{
    const std::vector<uint8_t> bytes = ReadDejaVu("DejaVuSansMono.ttf");
    CFontFace face;
    OpenDejaVuSans(face);
    ASSERT_TRUE(face.OpenFromMemory(bytes.data(), static_cast<int32_t>(bytes.size()), 0));
    EXPECT_FALSE(face.HasKerning());  // the monospaced face has none, unlike DejaVu Sans
    // The refused size leaves the new face without one, so the size set for DejaVu Sans must not
    // carry over to the text below.
    EXPECT_FALSE(face.SetSize(0.0f));
    face.SetText(CString(u"x"));
    EXPECT_TRUE(face.GetGlyphs().IsEmpty()) << "no glyphs without a size";
    ASSERT_TRUE(face.SetSize(24.0f));
    face.SetText(CString(u"xi"));
    ASSERT_EQ(face.GetGlyphs().GetCount(), 2u);
    // In a monospaced face the wide x and the narrow i advance equally, which shows that the
    // glyphs come from the reopened face.
    EXPECT_EQ(face.GetGlyphs()[0]->GetAdvance(), face.GetGlyphs()[1]->GetAdvance());
}

TEST(FontFace, SetSizeScalesAt96DpiAndRefusesSizesItCannotDraw)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The character size is the points times 64 with the fraction dropped: 10.5 gives 672 and 0.02
    // gives 1.28, so 1. 0.01 gives 0.64, which drops to 0 and is refused. A refused size leaves 0.
    const struct {
        float points;
        bool accepted;
        int32_t charSize;
    } cases[] = {
        {24.0f, true, 1536},  {10.5f, true, 672}, {0.02f, true, 1},    {5000.0f, true, 320000},
        {0.0f, false, 0},     {0.01f, false, 0},  {-12.0f, false, 0},  {nan, false, 0},
        {12000.0f, false, 0}, {1.0e9f, false, 0}, {1.0e30f, false, 0},
    };
    for (const auto& c : cases) {
        CFontFace face;
        ASSERT_TRUE(face.OpenFromFile(DejaVuPath("DejaVuSans.ttf"), 0));
        EXPECT_EQ(face.SetSize(c.points), c.accepted) << c.points;
        EXPECT_EQ(face.GetCharSize(), c.charSize) << c.points;
    }
    CFontFace face;
    OpenDejaVuSans(face, 24.0f);
    // 24 points at 96 dpi are 24 * 96 / 72 = 32 pixels per em; the box and the kerning are whole
    // pixels at that scale.
    EXPECT_EQ(face.GetMetricsBox(), (CGlyphBox{0, -8, 60, 30}));
    EXPECT_EQ(face.GetKerning(36, 57), -2);  // A V
}

TEST(FontFace, SetTextExpandsTabsDropsControlsAndWidensTheBox)
{
    CFontFace face;
    OpenDejaVuSans(face);
    // The tab becomes four spaces, so seven characters turn into ten in the stored text. The glyph
    // list has eight, because \x01 and \x1F get none while \r and \n keep theirs.
    face.SetText(CString(u"a\tb\x01\r\n\x1F"));
    EXPECT_EQ(face.GetText().ToU16String(), u"a    b\x01\r\n\x1F");
    EXPECT_EQ(CodesOf(face), u"a    b\r\n");
    EXPECT_EQ(face.GetMetricsBox().xMin, 0);
    face.SetText(CString(u"j"));  // its ink starts left of its origin
    EXPECT_EQ(face.GetMetricsBox().xMin, face.GetGlyphs()[0]->GetBox().xMin);
    EXPECT_LT(face.GetMetricsBox().xMin, 0);
    EXPECT_NE(face.GetGlyphs()[0]->GetGlyphIndex(), 0);
    face.SetText(CString(u"\uFFFE"));  // a character the face lacks gets glyph 0
    EXPECT_EQ(face.GetGlyphs()[0]->GetGlyphIndex(), 0);
}

TEST(FontFace, TooLongATextEndsInTheSystemsErrorAndAnEmptyText)
{
    CFontFace face;
    OpenDejaVuSans(face);
    face.SetText(CString(u"ok"));
    // The limit applies after tabs are expanded: the second text is far shorter than the maximum,
    // but its kMaxTextLength / 4 + 1 tabs become more than kMaxTextLength spaces.
    for (const std::u16string& text : {std::u16string(CFontFace::kMaxTextLength + 1, u'x'),
                                       std::u16string(CFontFace::kMaxTextLength / 4 + 1, u'\t')}) {
        try {
            face.SetText(CString(text));
            ADD_FAILURE() << "accepted " << text.size() << " characters";
        } catch (const CZVExceptionClass& e) {
            EXPECT_EQ(e.GetCode(), kErrorGeneric);
            EXPECT_STREQ(e.GetReason(), "text too long");
        }
        // The refused text also discards the earlier "ok", so the face never keeps a text and
        // glyphs that disagree with the last call.
        EXPECT_TRUE(face.GetText().IsEmpty());
        EXPECT_TRUE(face.GetGlyphs().IsEmpty());
    }
}

}  // namespace
