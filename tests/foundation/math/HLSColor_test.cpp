/*
 * Checks an RGB colour class that also works in hue, lightness and saturation, together with free
 * functions that convert between RGB and hue, saturation and value. A literal table of web colours
 * supplies the expected name, hex text and packed number for each row of the class's own name
 * table. The other tests use hand-worked values for parsing, clamping and peak colours, and a
 * sweep over the RGB cube bounds the loss of a round trip in both models. Hue is in degrees, and
 * packed numbers hold red in the low byte and blue in the third.
 */
#include "foundation/math/HLSColor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/math/HSVColor.h"

namespace {

// One expected row. The hex text serves twice: it is compared as it stands with ToHex, which gives
// upper-case digits without a '#', and it is parsed to work out the packed number.
struct WebColor {
    const char* name;
    const char* hex;  // RRGGBB
};

// The web colour keywords in table order; "cornflower" is cornflowerblue and
// "darkseagreen" the older (143, 188, 139).
const WebColor kWebColors[] = {
    {"aliceblue", "F0F8FF"},
    {"antiquewhite", "FAEBD7"},
    {"aqua", "00FFFF"},
    {"aquamarine", "7FFFD4"},
    {"azure", "F0FFFF"},
    {"beige", "F5F5DC"},
    {"bisque", "FFE4C4"},
    {"black", "000000"},
    {"blanchedalmond", "FFEBCD"},
    {"blue", "0000FF"},
    {"blueviolet", "8A2BE2"},
    {"brown", "A52A2A"},
    {"burlywood", "DEB887"},
    {"cadetblue", "5F9EA0"},
    {"chartreuse", "7FFF00"},
    {"chocolate", "D2691E"},
    {"coral", "FF7F50"},
    {"cornflower", "6495ED"},
    {"cornsilk", "FFF8DC"},
    {"crimson", "DC143C"},
    {"cyan", "00FFFF"},
    {"darkblue", "00008B"},
    {"darkcyan", "008B8B"},
    {"darkgoldenrod", "B8860B"},
    {"darkgray", "A9A9A9"},
    {"darkgreen", "006400"},
    {"darkkhaki", "BDB76B"},
    {"darkmagenta", "8B008B"},
    {"darkolivegreen", "556B2F"},
    {"darkorange", "FF8C00"},
    {"darkorchid", "9932CC"},
    {"darkred", "8B0000"},
    {"darksalmon", "E9967A"},
    {"darkseagreen", "8FBC8B"},
    {"darkslateblue", "483D8B"},
    {"darkslategray", "2F4F4F"},
    {"darkturquoise", "00CED1"},
    {"darkviolet", "9400D3"},
    {"deeppink", "FF1493"},
    {"deepskyblue", "00BFFF"},
    {"dimgray", "696969"},
    {"dodgerblue", "1E90FF"},
    {"firebrick", "B22222"},
    {"floralwhite", "FFFAF0"},
    {"forestgreen", "228B22"},
    {"fuchsia", "FF00FF"},
    {"gainsboro", "DCDCDC"},
    {"ghostwhite", "F8F8FF"},
    {"gold", "FFD700"},
    {"goldenrod", "DAA520"},
    {"gray", "808080"},
    {"green", "008000"},
    {"greenyellow", "ADFF2F"},
    {"honeydew", "F0FFF0"},
    {"hotpink", "FF69B4"},
    {"indianred", "CD5C5C"},
    {"indigo", "4B0082"},
    {"ivory", "FFFFF0"},
    {"khaki", "F0E68C"},
    {"lavender", "E6E6FA"},
    {"lavenderblush", "FFF0F5"},
    {"lawngreen", "7CFC00"},
    {"lemonchiffon", "FFFACD"},
    {"lightblue", "ADD8E6"},
    {"lightcoral", "F08080"},
    {"lightcyan", "E0FFFF"},
    {"lightgoldenrodyellow", "FAFAD2"},
    {"lightgreen", "90EE90"},
    {"lightgrey", "D3D3D3"},
    {"lightpink", "FFB6C1"},
    {"lightsalmon", "FFA07A"},
    {"lightseagreen", "20B2AA"},
    {"lightskyblue", "87CEFA"},
    {"lightslategray", "778899"},
    {"lightsteelblue", "B0C4DE"},
    {"lightyellow", "FFFFE0"},
    {"lime", "00FF00"},
    {"limegreen", "32CD32"},
    {"linen", "FAF0E6"},
    {"magenta", "FF00FF"},
    {"maroon", "800000"},
    {"mediumaquamarine", "66CDAA"},
    {"mediumblue", "0000CD"},
    {"mediumorchid", "BA55D3"},
    {"mediumpurple", "9370DB"},
    {"mediumseagreen", "3CB371"},
    {"mediumslateblue", "7B68EE"},
    {"mediumspringgreen", "00FA9A"},
    {"mediumturquoise", "48D1CC"},
    {"mediumvioletred", "C71585"},
    {"midnightblue", "191970"},
    {"mintcream", "F5FFFA"},
    {"mistyrose", "FFE4E1"},
    {"moccasin", "FFE4B5"},
    {"navajowhite", "FFDEAD"},
    {"navy", "000080"},
    {"oldlace", "FDF5E6"},
    {"olive", "808000"},
    {"olivedrab", "6B8E23"},
    {"orange", "FFA500"},
    {"orangered", "FF4500"},
    {"orchid", "DA70D6"},
    {"palegoldenrod", "EEE8AA"},
    {"palegreen", "98FB98"},
    {"paleturquoise", "AFEEEE"},
    {"palevioletred", "DB7093"},
    {"papayawhip", "FFEFD5"},
    {"peachpuff", "FFDAB9"},
    {"peru", "CD853F"},
    {"pink", "FFC0CB"},
    {"plum", "DDA0DD"},
    {"powderblue", "B0E0E6"},
    {"purple", "800080"},
    {"red", "FF0000"},
    {"rosybrown", "BC8F8F"},
    {"royalblue", "4169E1"},
    {"saddlebrown", "8B4513"},
    {"salmon", "FA8072"},
    {"sandybrown", "F4A460"},
    {"seagreen", "2E8B57"},
    {"seashell", "FFF5EE"},
    {"sienna", "A0522D"},
    {"silver", "C0C0C0"},
    {"skyblue", "87CEEB"},
    {"slateblue", "6A5ACD"},
    {"slategray", "708090"},
    {"snow", "FFFAFA"},
    {"springgreen", "00FF7F"},
    {"steelblue", "4682B4"},
    {"tan", "D2B48C"},
    {"teal", "008080"},
    {"thistle", "D8BFD8"},
    {"tomato", "FF6347"},
    {"turquoise", "40E0D0"},
    {"violet", "EE82EE"},
    {"wheat", "F5DEB3"},
    {"white", "FFFFFF"},
    {"whitesmoke", "F5F5F5"},
    {"yellow", "FFFF00"},
    {"yellowgreen", "9ACD32"},
};

TEST(HLSColor, NameTableHoldsTheWebColours)
{
    // A row added to just one of the two tables stops the build here, so the loop can't run past
    // the end of kWebColors. The rows must also keep the same order, because both tables are read
    // with the same index.
    static_assert(sizeof kWebColors / sizeof kWebColors[0] == CHLSColor::kNameCount);
    for (int32_t i = 0; i < CHLSColor::kNameCount; ++i) {
        const WebColor& web = kWebColors[i];
        SCOPED_TRACE(web.name);
        EXPECT_STREQ(CHLSColor::NameOf(i), web.name);
        CHLSColor c;
        c.FromIndex(i);
        EXPECT_EQ(c.ToHex().ToUtf8(), web.hex);
        const uint32_t rgb = static_cast<uint32_t>(std::strtoul(web.hex, nullptr, 16));
        // Swaps the red and blue bytes, since the text has red first and the packed form has it
        // lowest. For darkorange, 0xFF8C00 gives 0xFF | 0x8C00 | 0, which is 0x008CFF.
        EXPECT_EQ(c.GetPacked(), (rgb >> 16) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
        // Two names share a value: the later row names it.
        const std::string expected = web.name == std::string("aqua")      ? "cyan"
                                     : web.name == std::string("fuchsia") ? "magenta"
                                                                          : web.name;
        // ToName searches by value, not by the index given to FromIndex. Row 2, "aqua", therefore
        // comes back as "cyan", the name of row 20, which is also 00FFFF.
        EXPECT_EQ(c.ToName().ToUtf8(), expected);
    }
}

// FromIndex and NameOf both clamp instead of failing. The table has 140 rows, so 140 is the first
// index past the end and gives row 139, while a negative index gives row 0.
TEST(HLSColor, IndicesOutsideTheTableTakeTheNearestRow)
{
    CHLSColor c;
    c.FromIndex(140);
    EXPECT_EQ(c.ToName().ToUtf8(), "yellowgreen");
    c.FromIndex(-7);
    EXPECT_EQ(c.ToName().ToUtf8(), "aliceblue");
    EXPECT_STREQ(CHLSColor::NameOf(100000), "yellowgreen");
    EXPECT_STREQ(CHLSColor::NameOf(-1), "aliceblue");
}

TEST(HLSColor, NamesAndHexText)
{
    EXPECT_EQ(CHLSColor(255, 0, 255).ToName().ToUtf8(), "magenta");
    // A colour without a row gets its hex text with a leading '#', which ToHex itself does not
    // add.
    EXPECT_EQ(CHLSColor(1, 2, 3).ToName().ToUtf8(), "#010203");
    EXPECT_EQ(CHLSColor(0x00FF00FFu).ToName().ToUtf8(), "magenta");
    // The name lookup compares all 32 bits, so a set top byte hides the match with magenta. The
    // hex text still shows just the three colour bytes.
    EXPECT_EQ(CHLSColor(0x80FF00FFu).ToName().ToUtf8(), "#FF00FF");  // the top byte is part of the value

    struct Case {
        const char16_t* text;
        bool ok;
        const char* hex;
    };
    // Fewer than six digits or a character that is not a hex digit fails and gives black. Lower
    // case is accepted, and text after the sixth digit is ignored: "ABCDEF99" reads as ABCDEF.
    const Case cases[] = {
        {u"ff8000", true, "FF8000"}, {u"0A0b0C", true, "0A0B0C"},  {u"123", false, "000000"},
        {u"", false, "000000"},      {u"zz0000", false, "000000"}, {u"ABCDEF99", true, "ABCDEF"},
    };
    for (const Case& c : cases) {
        // Starts from 090909 so that a failed parse has to be seen setting black; leaving the old
        // colour in place would fail the comparison below.
        CHLSColor color(9, 9, 9);
        EXPECT_EQ(color.FromHex(CString(c.text)), c.ok) << c.hex;
        EXPECT_EQ(color.ToHex().ToUtf8(), c.hex);
        // The constructor from text gives the same colour as FromHex but has no result to report a
        // failure, so bad text can't be told from "000000" here.
        EXPECT_EQ(CHLSColor(CString(c.text)).ToHex().ToUtf8(), c.hex);
    }
}

TEST(HLSColor, HueLightnessSaturation)
{
    CHLSColor red(255, 0, 0);
    EXPECT_EQ(red.GetHue(), 360.0f);  // not reduced to 0
    EXPECT_FLOAT_EQ(red.GetSaturation(), 1.0f);
    EXPECT_FLOAT_EQ(red.GetLightness(), 0.5f);
    // Changing the hue keeps lightness 0.5 and saturation 1, so pure red turns into pure green.
    red.SetHue(120);
    EXPECT_EQ(red.ToHex().ToUtf8(), "00FF00");

    CHLSColor c(10, 20, 30);
    // Each argument is clamped to its own range: hue 400 to 360, lightness 2 to 1 and saturation
    // -1 to 0. Lightness 1 is white whatever the hue.
    c.SetHLS(400, 2, -1);
    EXPECT_EQ(c.GetHue(), 360.0f);
    EXPECT_EQ(c.GetLightness(), 1.0f);
    EXPECT_EQ(c.GetSaturation(), 0.0f);
    EXPECT_EQ(c.ToHex().ToUtf8(), "FFFFFF");

    // A byte setter works on the up-to-date RGB model.
    c.SetHLS(240, 0.5f, 1);
    // The bytes were FFFFFF before the last SetHLS, which makes the colour blue, 0000FF. SetRed
    // must start from that blue to reach FF00FF; with stale bytes the result would stay white. The
    // hue then has to follow the byte change, from 240 to 300.
    c.SetRed(255);
    EXPECT_EQ(c.ToHex().ToUtf8(), "FF00FF");
    EXPECT_FLOAT_EQ(c.GetHue(), 300);
}

TEST(HLSColor, RoundTripsWithinOneUnit)
{
    // A step of 5 lands on both 0 and 255, giving 52 values per channel and 140608 colours in all,
    // among them the greys and the pure corners.
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 5) {
                CHLSColor c(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
                // A fresh object takes the three values, so no bytes left over from c can hide a
                // loss in the conversion.
                CHLSColor back;
                back.SetHLS(c.GetHue(), c.GetLightness(), c.GetSaturation());
                // One unit of error is allowed because the way back ends in whole bytes. ASSERT
                // ends the test at the first bad colour, where EXPECT could report thousands.
                ASSERT_LE(std::abs(back.GetRed() - r), 1) << r << " " << g << " " << b;
                ASSERT_LE(std::abs(back.GetGreen() - g), 1) << r << " " << g << " " << b;
                ASSERT_LE(std::abs(back.GetBlue() - b), 1) << r << " " << g << " " << b;

                float h, s, v;
                // For greys h comes out as -1, and that value goes straight back into
                // HSVToRGBBytes, so the marker must be accepted as input as well.
                RGBBytesToHSV(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), h, s, v);
                uint8_t r2, g2, b2;
                HSVToRGBBytes(h, s, v, r2, g2, b2);
                ASSERT_LE(std::abs(r2 - r), 1) << r << " " << g << " " << b;
                ASSERT_LE(std::abs(g2 - g), 1) << r << " " << g << " " << b;
                ASSERT_LE(std::abs(b2 - b), 1) << r << " " << g << " " << b;
            }
}

TEST(HSVColor, Conversions)
{
    struct Case {
        float r, g, b, h, s, v;
    };
    // Two rows traced: (1, 0, 0.5) has red on top, so (0 - 0.5) / 1 * 60 = -30, which wraps to
    // 330. (0.5, 0.25, 0) has a spread of 0.5, so 0.25 / 0.5 * 60 = 30.
    const Case cases[] = {
        {1, 0, 0, 0, 1, 1},
        {0, 1, 0, 120, 1, 1},
        {0, 0, 1, 240, 1, 1},
        {1, 0, 0.5f, 330, 1, 1},
        {0.5f, 0.25f, 0, 30, 1, 0.5f},
        {0, 0, 0, -1, 0, 0},
        {0.4f, 0.4f, 0.4f, -1, 0, 0.4f},  // greys have no hue
    };
    for (const Case& c : cases) {
        float h, s, v;
        RGBToHSV(c.r, c.g, c.b, h, s, v);
        EXPECT_FLOAT_EQ(h, c.h) << c.r << " " << c.g << " " << c.b;
        EXPECT_FLOAT_EQ(s, c.s);
        EXPECT_FLOAT_EQ(v, c.v);
        float r, g, b;
        // Takes the expected values from the table, not the ones just computed, so each direction
        // is checked on its own.
        HSVToRGB(c.h, c.s, c.v, r, g, b);
        EXPECT_NEAR(r, c.r, 1e-6);
        EXPECT_NEAR(g, c.g, 1e-6);
        EXPECT_NEAR(b, c.b, 1e-6);
    }
    EXPECT_EQ(HueToPacked(0), 0x0000FFu);
    EXPECT_EQ(HueToPacked(120), 0x00FF00u);
    EXPECT_EQ(HueToPacked(240), 0xFF0000u);
    EXPECT_EQ(HueToPacked(360), 0x0000FFu);  // red again, not magenta
    EXPECT_FLOAT_EQ(HueOfPacked(0x00FF00u), 120);
    // The packed forms return saturation and value on a scale up to 255, unlike RGBToHSV, which
    // uses 0 to 1. The red byte 0x80 gives about 128, and the factor in the next line is 1/255
    // rounded to a float.
    EXPECT_FLOAT_EQ(SaturationOfPacked(0x00FF00u), 255);
    EXPECT_FLOAT_EQ(ValueOfPacked(0x000080u), 128 * 0.003921569f * 255);
}

// The colour depends on position divided by range. Red peaks at 1/6, green at 1/2 and blue at 5/6,
// and 0.21 still has full red although it lies beyond 1/6. Both arguments are whole numbers, so
// the division must not be done in integers, where 1/6 and 1/2 would both be 0.
TEST(HSVColor, SpectrumIsFlatAtEachPeak)
{
    EXPECT_EQ(SpectrumColor(1, 6).ToHex().ToUtf8(), "FF4B4C");
    EXPECT_EQ(SpectrumColor(1, 2).ToHex().ToUtf8(), "4CFF4C");
    EXPECT_EQ(SpectrumColor(0, 6).ToHex().ToUtf8(), "D40DD4");
    EXPECT_EQ(SpectrumColor(5, 6).GetBlue(), 255);
    EXPECT_EQ(SpectrumColor(21, 100).GetRed(), 255);            // 0.05 past the red peak
    EXPECT_EQ(SpectrumColor(1, 0).ToHex().ToUtf8(), "000000");  // no range: no colour
}

}  // namespace
