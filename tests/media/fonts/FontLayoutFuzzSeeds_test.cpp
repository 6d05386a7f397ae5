// The seed corpus of the font layout fuzz target (fuzz/corpus/font_layout/):
// small fonts made in code, one for each kind of face and glyph the target
// should start from. Run with ZM_WRITE_FUZZ_SEEDS=1 to write it again;
// otherwise the committed seeds are checked to be what is made here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "media/fonts/FontLibrary.h"
#include "media/fonts/FontTestSupport.h"
#include "media/fonts/TrueTypeBuilder.h"
#include "zmfile/FuzzSeedCorpus.h"

namespace {

using ttftest::BuildTrueType;
using ttftest::CFontSpec;
using ttftest::Rectangle;

// Font tables are big-endian: the bytes 01 02 read as 258. The casts to uint8_t stop a byte above
// 0x7F from being sign-extended, and at() throws when a table is too short.
uint16_t U16(const std::string& bytes, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes.at(at)) << 8 | static_cast<uint8_t>(bytes.at(at + 1)));
}

uint32_t U32(const std::string& bytes, size_t at)
{
    return uint32_t{U16(bytes, at)} << 16 | U16(bytes, at + 2);
}

// A few glyphs of a DejaVu face with its hinting programs and kerning pairs:
// real outlines and bytecode, in a few kilobytes.
std::vector<uint8_t> DejaVuSubset(const std::string& file, const std::u16string& characters)
{
    const std::string font = fuzzseeds::ReadFile(fonttest::kDejaVuFolder + file);
    std::map<std::string, std::string> tables;
    // The table directory has its count at byte 4 and 16-byte entries from byte 12, each with a
    // tag, a checksum, an offset at 8 and a length at 12.
    for (uint16_t i = 0, n = U16(font, 4); i < n; ++i) {
        const size_t entry = 12 + 16 * size_t{i};
        tables[font.substr(entry, 4)] = font.substr(U32(font, entry + 8), U32(font, entry + 12));
    }
    const std::string& head = tables.at("head");
    const std::string& hhea = tables.at("hhea");
    const std::string& hmtx = tables.at("hmtx");
    const std::string& loca = tables.at("loca");
    const std::string& glyf = tables.at("glyf");
    const bool longOffsets = U16(head, 50) != 0;
    const uint16_t metrics = U16(hhea, 34);
    // Short loca entries hold half the offset, so they are doubled; the long form is used as it
    // is. The flag comes from head.
    auto offset = [&](uint32_t glyph) { return longOffsets ? U32(loca, 4 * glyph) : 2u * U16(loca, 2 * glyph); };

    CFontSpec spec;
    spec.unitsPerEm = U16(head, 18);
    for (int i = 0; i < 4; ++i)
        spec.box[i] = static_cast<int16_t>(U16(head, 36 + 2 * size_t(i)));
    spec.ascender = static_cast<int16_t>(U16(hhea, 4));
    spec.descender = static_cast<int16_t>(U16(hhea, 6));
    spec.family = "DejaVu Sans";
    spec.style = "Book";
    spec.glyphs.clear();
    spec.map.clear();
    std::map<uint32_t, uint16_t> kept;  // old glyph -> new glyph
    CFontLibrary& library = CFontLibrary::Get();
    auto* face = library.OpenFace(fonttest::DejaVuPath(file), 0);
    // Position in this list is the new glyph number. Glyph 0 goes first because it must remain the
    // missing-character glyph.
    std::vector<uint32_t> olds = {0};
    for (char16_t c : characters) {
        const uint32_t old = FT_Get_Char_Index(face, c);
        // Characters that share a glyph share one copy. For "AVTowa xlg,.?" the A becomes glyph 1
        // and the V glyph 2.
        if (!kept.count(old)) {
            kept[old] = static_cast<uint16_t>(olds.size());
            olds.push_back(old);
        }
        spec.map[c] = kept[old];
    }
    library.CloseFace(face);
    // A character the face lacks maps to old glyph 0, which the loop then files under a fresh
    // number. Resetting it here makes kerning pairs refer to the real glyph 0.
    kept[0] = 0;
    for (uint32_t old : olds) {
        ttftest::CGlyphShape shape;
        // Only the first `metrics` glyphs have a 4-byte advance and bearing; later ones reuse the
        // last advance and have a 2-byte bearing. With 3 metrics, glyph 5 takes its advance at
        // byte 8 and its bearing at 4 * 3 + 2 * 2 = 16.
        shape.advance = U16(hmtx, 4 * size_t{std::min<uint32_t>(old, metrics - 1u)});
        shape.xMin = static_cast<int16_t>(old < metrics ? U16(hmtx, 4 * size_t{old} + 2)
                                                        : U16(hmtx, 4 * size_t{metrics} + 2 * (old - metrics)));
        spec.glyphs.push_back(shape);
        spec.glyphData.push_back(glyf.substr(offset(old), offset(old + 1) - offset(old)));
        // An outline begins with its contour count, negative for a composite. The two zero bytes
        // let an empty outline, such as a space, read as 0 instead of making at() throw.
        EXPECT_GE(static_cast<int16_t>(U16(spec.glyphData.back() + std::string(2, '\0'), 0)), 0)
            << "a composite glyph would name glyphs of the whole font";
    }
    // The first kerning subtable's pairs between kept glyphs.
    if (tables.count("kern")) {
        // The pair count sits at byte 10, after a 4-byte table header and a 6-byte subtable
        // header. Pairs start at 18 and take 6 bytes: left, right and value. Both glyphs are
        // renumbered.
        const std::string& kern = tables.at("kern");
        for (uint16_t i = 0, pairs = U16(kern, 10); i < pairs; ++i) {
            const size_t at = 18 + 6 * size_t{i};
            auto left = kept.find(U16(kern, at));
            auto right = kept.find(U16(kern, at + 2));
            if (left != kept.end() && right != kept.end())
                spec.kerning.push_back({{left->second, right->second}, static_cast<int16_t>(U16(kern, at + 4))});
        }
    }
    // The original maxp keeps the limits the hinting programs rely on; only the glyph count at
    // bytes 4 and 5 changes, which is why this waits until all glyphs are added.
    std::string maxp = tables.at("maxp");
    maxp[4] = static_cast<char>(spec.glyphs.size() >> 8);
    maxp[5] = static_cast<char>(spec.glyphs.size() & 0xFF);
    // The kept outlines carry bytecode that depends on the control values and functions in these
    // tables, so they are copied whole.
    spec.tables = {{"maxp", maxp},
                   {"cvt ", tables.at("cvt ")},
                   {"fpgm", tables.at("fpgm")},
                   {"prep", tables.at("prep")},
                   {"OS/2", tables.at("OS/2")}};
    return BuildTrueType(spec);
}

std::map<std::string, std::vector<uint8_t>> MakeSeeds()
{
    std::map<std::string, std::vector<uint8_t>> seeds;
    seeds["dejavu-sans"] = DejaVuSubset("DejaVuSans.ttf", u"AVTowa xlg,.?");
    seeds["dejavu-serif-bold"] = DejaVuSubset("DejaVuSerif-Bold.ttf", u"LTyW fi-\u4E2D");
    // A fresh spec already holds glyphs 0 and 1, so the rectangle added next is glyph 2 and the
    // empty one glyph 3, as the character map expects.
    CFontSpec unicode;
    unicode.glyphs.push_back(Rectangle(-50, -200, 700, 900, 650));
    unicode.glyphs.push_back(Rectangle(0, 0, 0, 0, 300));  // a space
    unicode.map = {{'A', 1}, {'V', 2}, {' ', 3}, {'o', 2}, {0x4E2D, 1}};
    unicode.kerning = {{{1, 2}, -120}, {{2, 1}, -80}};
    seeds["unicode-kerning"] = BuildTrueType(unicode);

    CFontSpec composite = unicode;
    ttftest::CGlyphShape parts;
    parts.components = {1, 2, 1};
    parts.xMax = 700;
    parts.yMax = 900;
    parts.advance = 900;
    composite.glyphs.push_back(parts);
    // The composite was added to a copy that already had glyphs 0 to 3, so it is number 4.
    composite.map['W'] = 4;
    seeds["composite"] = BuildTrueType(composite);

    CFontSpec big5;
    // For the Windows platform, encoding 4 is Big5, 3 is PRC and 0 is symbol. The map keys below
    // are codes in that encoding, not Unicode.
    big5.mapEncoding = 4;
    big5.map = {{0xA4A4, 1}, {'A', 1}};
    big5.familyBytes = "\xA4\xA4\xA4\xE5";
    seeds["big5"] = BuildTrueType(big5);

    CFontSpec gbk = big5;
    gbk.mapEncoding = 3;
    gbk.map = {{0xD6D0, 1}};
    gbk.familyBytes = "\xD6\xD0\xCE\xC4";
    seeds["gbk"] = BuildTrueType(gbk);

    CFontSpec symbol;
    symbol.mapEncoding = 0;
    // Symbol fonts usually place their characters at 0xF000 plus the code, so 0xF041 stands for
    // 'A'. The space points at glyph 0.
    symbol.map = {{0xF041, 1}, {0xF020, 0}};
    seeds["symbol"] = BuildTrueType(symbol);

    CFontSpec broken;
    broken.glyphs[1].broken = true;
    seeds["broken-glyph"] = BuildTrueType(broken);

    CFontSpec understated;
    understated.unitsPerEm = 16;
    // The glyph spans 60000 units while the header's box ends at 16. At 32 pixels per em one unit
    // is 2 pixels, so the ink is 120000 pixels wide, far beyond what the box suggests.
    understated.glyphs[1] = Rectangle(-30000, -30000, 30000, 30000, 600);
    understated.box[2] = 16;
    understated.box[3] = 16;
    seeds["understated-box"] = BuildTrueType(understated);
    return seeds;
}

TEST(FontLayoutFuzzSeeds, CommittedSeedsAreWhatIsMadeHere)
{
    const std::map<std::string, std::vector<uint8_t>> seeds = MakeSeeds();
    // Without the variable the corpus is looked for relative to the current directory.
    const char* root = std::getenv("ZM_TEST_SOURCE_DIR");
    fuzzseeds::CheckOrWriteCorpus(std::filesystem::path(root ? root : ".") / "fuzz" / "corpus" / "font_layout", seeds);
    // The subset keeps what the whole face does with its glyphs.
    const std::vector<uint8_t>& subset = seeds.at("dejavu-sans");
    CFontFace face;
    ASSERT_TRUE(face.OpenFromMemory(subset.data(), static_cast<int32_t>(subset.size()), 0));
    // The size has to equal the one OpenDejaVuSans sets by default, or advances and boxes would
    // differ for that reason alone.
    ASSERT_TRUE(face.SetSize(24.0f));
    face.SetText(CString(u"AV"));
    CFontFace whole;
    fonttest::OpenDejaVuSans(whole);
    whole.SetText(CString(u"AV"));
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(face.GetGlyphs()[i]->GetAdvance(), whole.GetGlyphs()[i]->GetAdvance());
        EXPECT_EQ(face.GetGlyphs()[i]->GetBox(), whole.GetGlyphs()[i]->GetBox());
    }
    // Kerning is asked with the subset's own glyph numbers, so -2 shows that the pair was
    // renumbered along with the glyphs.
    EXPECT_EQ(face.GetKerning(face.GetGlyphs()[0]->GetGlyphIndex(), face.GetGlyphs()[1]->GetGlyphIndex()), -2);
}

}  // namespace
