// Small TrueType fonts made in code, for faces the DejaVu files cannot show:
// Big5 and symbol maps, names in Big5, glyphs that do not load, glyphs far
// larger than their font's box says. Also the fuzz target's seeds.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ttftest {

// One glyph: a filled rectangle in font units, or (with components) a
// composite of other glyphs placed at the origin; broken leaves its data cut
// short so that it does not load.
struct CGlyphShape {
    int16_t xMin = 0;
    int16_t yMin = 0;
    int16_t xMax = 0;
    int16_t yMax = 0;
    uint16_t advance = 0;
    std::vector<uint16_t> components;
    bool broken = false;
};

inline CGlyphShape Rectangle(int16_t xMin, int16_t yMin, int16_t xMax, int16_t yMax, uint16_t advance)
{
    CGlyphShape shape;
    shape.xMin = xMin;
    shape.yMin = yMin;
    shape.xMax = xMax;
    shape.yMax = yMax;
    shape.advance = advance;
    return shape;
}

struct CFontSpec {
    uint16_t unitsPerEm = 1000;
    int16_t ascender = 800;
    int16_t descender = -200;
    // Glyph 0 is the missing glyph; the default font has a box as glyph 1.
    std::vector<CGlyphShape> glyphs = {Rectangle(0, 0, 500, 700, 600), Rectangle(100, 0, 400, 700, 500)};
    // The character map's Windows encoding: 1 Unicode, 0 symbol, 3 GBK (PRC), 4 Big5.
    uint16_t mapEncoding = 1;
    std::map<uint16_t, uint16_t> map = {{'A', 1}};  // code -> glyph
    // The family name record, in the map's encoding (UTF-16 big-endian text is
    // made from family for encodings 0 and 1; Big5 or GBK bytes go in familyBytes).
    std::string family = "Test Sans";
    std::string familyBytes;
    std::string style = "Regular";
    std::vector<std::pair<std::pair<uint16_t, uint16_t>, int16_t>> kerning;
    // The font box in the head table; left at 0 it is the glyphs' box.
    int16_t box[4] = {0, 0, 0, 0};
    // Glyph records taken as they are (from another font) in place of the
    // shapes' rectangles; the shapes still give advances and side bearings.
    std::vector<std::string> glyphData;
    // Tables added as they are, or put in place of the ones made here.
    std::map<std::string, std::string> tables;
};

namespace detail {

inline void Put16(std::string& out, uint32_t value)
{
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
    out.push_back(static_cast<char>(value & 0xFF));
}

inline void Put32(std::string& out, uint32_t value)
{
    Put16(out, value >> 16);
    Put16(out, value & 0xFFFF);
}

inline uint16_t Log2(uint16_t n)
{
    uint16_t log = 0;
    while ((2u << log) <= n)
        ++log;
    return log;
}

inline std::string Head(const CFontSpec& spec, const int16_t box[4])
{
    std::string t;
    Put32(t, 0x00010000);
    Put32(t, 0x00010000);
    Put32(t, 0);           // checksum adjustment
    Put32(t, 0x5F0F3CF5);  // magic
    Put16(t, 0x000B);      // flags: baseline and left side bearing at 0, integer scaling
    Put16(t, spec.unitsPerEm);
    for (int i = 0; i < 4; ++i)
        Put32(t, 0);  // created, modified
    for (int i = 0; i < 4; ++i)
        Put16(t, static_cast<uint16_t>(box[i]));
    Put16(t, spec.style.find("Bold") != std::string::npos ? 1 : 0);  // mac style
    Put16(t, 8);                                                     // lowest readable size
    Put16(t, 2);
    Put16(t, 1);  // long offsets in loca
    Put16(t, 0);
    return t;
}

inline std::string Glyph(const CGlyphShape& g)
{
    std::string t;
    if (!g.components.empty()) {
        Put16(t, 0xFFFF);  // a composite
        Put16(t, static_cast<uint16_t>(g.xMin));
        Put16(t, static_cast<uint16_t>(g.yMin));
        Put16(t, static_cast<uint16_t>(g.xMax));
        Put16(t, static_cast<uint16_t>(g.yMax));
        for (size_t i = 0; i < g.components.size(); ++i) {
            const bool more = i + 1 < g.components.size();
            Put16(t, 0x0003 | (more ? 0x0020 : 0));  // word arguments, x and y offsets
            Put16(t, g.components[i]);
            Put16(t, 0);
            Put16(t, 0);
        }
        return t;
    }
    if (g.xMin == g.xMax && !g.broken)
        return t;  // no outline
    Put16(t, 1);   // one contour
    Put16(t, static_cast<uint16_t>(g.xMin));
    Put16(t, static_cast<uint16_t>(g.yMin));
    Put16(t, static_cast<uint16_t>(g.xMax));
    Put16(t, static_cast<uint16_t>(g.yMax));
    if (g.broken)
        return t;  // the contour's data is missing
    Put16(t, 3);   // last point
    Put16(t, 0);   // no instructions
    for (int i = 0; i < 4; ++i)
        t.push_back(1);  // on curve, 16-bit deltas
    const int16_t xs[4] = {g.xMin, g.xMin, g.xMax, g.xMax};
    const int16_t ys[4] = {g.yMin, g.yMax, g.yMax, g.yMin};
    int16_t last = 0;
    for (int16_t x : xs) {
        Put16(t, static_cast<uint16_t>(static_cast<int16_t>(x - last)));
        last = x;
    }
    last = 0;
    for (int16_t y : ys) {
        Put16(t, static_cast<uint16_t>(static_cast<int16_t>(y - last)));
        last = y;
    }
    return t;
}

inline std::string CharacterMap(const CFontSpec& spec)
{
    std::string sub;
    const auto segments = static_cast<uint16_t>(spec.map.size() + 1);
    Put16(sub, 4);
    Put16(sub, static_cast<uint16_t>(16 + segments * 8));
    Put16(sub, 0);
    Put16(sub, static_cast<uint16_t>(segments * 2));
    const uint16_t searchRange = static_cast<uint16_t>(2u << Log2(segments));
    Put16(sub, searchRange);
    Put16(sub, Log2(segments));
    Put16(sub, static_cast<uint16_t>(segments * 2 - searchRange));
    for (const auto& [code, glyph] : spec.map)
        Put16(sub, code);  // ends
    Put16(sub, 0xFFFF);
    Put16(sub, 0);
    for (const auto& [code, glyph] : spec.map)
        Put16(sub, code);  // starts
    Put16(sub, 0xFFFF);
    for (const auto& [code, glyph] : spec.map)
        Put16(sub, static_cast<uint16_t>(glyph - code));  // deltas
    Put16(sub, 1);
    for (uint16_t i = 0; i < segments; ++i)
        Put16(sub, 0);  // no range offsets
    std::string t;
    Put16(t, 0);
    Put16(t, 1);
    Put16(t, 3);
    Put16(t, spec.mapEncoding);
    Put32(t, 12);
    return t + sub;
}

inline std::string Names(const CFontSpec& spec)
{
    std::string family = spec.familyBytes;
    if (spec.mapEncoding <= 1) {
        family.clear();
        for (char c : spec.family)
            Put16(family, static_cast<uint8_t>(c));
    } else {
        // Double-byte names keep one 16-bit unit per byte pair, a zero before single bytes.
        std::string units;
        for (size_t i = 0; i < family.size(); ++i) {
            if (static_cast<uint8_t>(family[i]) >= 0x80 && i + 1 < family.size()) {
                units += family.substr(i, 2);
                ++i;
            } else {
                units.push_back('\0');
                units.push_back(family[i]);
            }
        }
        family = units;
    }
    std::string style;
    for (char c : spec.style)
        Put16(style, static_cast<uint8_t>(c));
    std::string t;
    Put16(t, 0);
    Put16(t, 2);
    Put16(t, 6 + 2 * 12);
    const uint16_t styleEncoding = spec.mapEncoding <= 1 ? spec.mapEncoding : 1;
    for (const auto& [id, encoding, text, offset] :
         {std::tuple<uint16_t, uint16_t, const std::string*, size_t>{1, spec.mapEncoding, &family, 0},
          {2, styleEncoding, &style, family.size()}}) {
        Put16(t, 3);
        Put16(t, encoding);
        Put16(t, 0x0409);
        Put16(t, id);
        Put16(t, static_cast<uint16_t>(text->size()));
        Put16(t, static_cast<uint16_t>(offset));
    }
    return t + family + style;
}

inline std::string Kerning(const CFontSpec& spec)
{
    std::string t;
    Put16(t, 0);
    Put16(t, 1);
    Put16(t, 0);
    Put16(t, static_cast<uint16_t>(14 + spec.kerning.size() * 6));
    Put16(t, 1);  // horizontal pairs
    const auto pairs = static_cast<uint16_t>(spec.kerning.size());
    const uint16_t searchRange = static_cast<uint16_t>(6u << Log2(pairs));
    Put16(t, pairs);
    Put16(t, searchRange);
    Put16(t, Log2(pairs));
    Put16(t, static_cast<uint16_t>(pairs * 6 - searchRange));
    for (const auto& [pair, value] : spec.kerning) {
        Put16(t, pair.first);
        Put16(t, pair.second);
        Put16(t, static_cast<uint16_t>(value));
    }
    return t;
}

}  // namespace detail

inline std::vector<uint8_t> BuildTrueType(const CFontSpec& spec)
{
    using namespace detail;
    int16_t box[4] = {spec.box[0], spec.box[1], spec.box[2], spec.box[3]};
    if (!box[0] && !box[1] && !box[2] && !box[3]) {
        for (const CGlyphShape& g : spec.glyphs) {
            box[0] = std::min(box[0], g.xMin);
            box[1] = std::min(box[1], g.yMin);
            box[2] = std::max(box[2], g.xMax);
            box[3] = std::max(box[3], g.yMax);
        }
    }
    std::string glyf;
    std::string loca;
    std::string hmtx;
    uint16_t widest = 0;
    for (size_t i = 0; i < spec.glyphs.size(); ++i) {
        const CGlyphShape& g = spec.glyphs[i];
        Put32(loca, static_cast<uint32_t>(glyf.size()));
        glyf += i < spec.glyphData.size() ? spec.glyphData[i] : Glyph(g);
        while (glyf.size() % 4)
            glyf.push_back('\0');
        Put16(hmtx, g.advance);
        Put16(hmtx, static_cast<uint16_t>(g.xMin));
        widest = std::max(widest, g.advance);
    }
    Put32(loca, static_cast<uint32_t>(glyf.size()));
    const auto count = static_cast<uint16_t>(spec.glyphs.size());

    std::string hhea;
    Put32(hhea, 0x00010000);
    Put16(hhea, static_cast<uint16_t>(spec.ascender));
    Put16(hhea, static_cast<uint16_t>(spec.descender));
    Put16(hhea, 0);
    Put16(hhea, widest);
    for (int i = 0; i < 3; ++i)
        Put16(hhea, 0);
    Put16(hhea, 1);  // upright caret
    for (int i = 0; i < 6; ++i)
        Put16(hhea, 0);
    Put16(hhea, 0);
    Put16(hhea, count);

    std::string maxp;
    Put32(maxp, 0x00010000);
    Put16(maxp, count);
    Put16(maxp, 4);
    Put16(maxp, 1);
    Put16(maxp, 64);
    Put16(maxp, 16);
    Put16(maxp, 2);
    for (int i = 0; i < 6; ++i)
        Put16(maxp, 0);
    Put16(maxp, 16);
    Put16(maxp, 4);

    std::map<std::string, std::string> tables = {
        {"cmap", CharacterMap(spec)},
        {"glyf", glyf},
        {"head", Head(spec, box)},
        {"hhea", hhea},
        {"hmtx", hmtx},
        {"loca", loca},
        {"maxp", maxp},
        {"name", Names(spec)},
    };
    if (!spec.kerning.empty())
        tables["kern"] = Kerning(spec);
    for (const auto& [tag, table] : spec.tables)
        tables[tag] = table;

    std::string font;
    const auto tableCount = static_cast<uint16_t>(tables.size());
    Put32(font, 0x00010000);
    Put16(font, tableCount);
    const uint16_t searchRange = static_cast<uint16_t>(16u << Log2(tableCount));
    Put16(font, searchRange);
    Put16(font, Log2(tableCount));
    Put16(font, static_cast<uint16_t>(tableCount * 16 - searchRange));
    uint32_t offset = 12 + 16 * tableCount;
    std::string data;
    for (const auto& [tag, table] : tables) {
        font += tag;
        Put32(font, 0);  // checksum, which FreeType does not check
        Put32(font, offset + static_cast<uint32_t>(data.size()));
        Put32(font, static_cast<uint32_t>(table.size()));
        data += table;
        while (data.size() % 4)
            data.push_back('\0');
    }
    font += data;
    return std::vector<uint8_t>(font.begin(), font.end());
}

}  // namespace ttftest
