/*
 * Keeps one colour in two models, RGB bytes and hue, lightness and saturation, and converts
 * between them only when the other one is asked for. Two flags tell which model is current, and at
 * least one of them is always set. A setter of a single component first brings its own model up to
 * date, then changes it and marks the other stale; setters of a whole model skip the first step.
 * Names and hexadecimal text work from the RGB side. A separate function computes rainbow colours
 * from overlapping bell curves.
 */
#include "foundation/math/HLSColor.h"

#include <cmath>

#include "foundation/math/FloatToInt.h"
#include "foundation/text/ValueText.h"

namespace {

// A row of the name table. Callers address rows by position through FromIndex and NameOf, so
// moving a row changes what an index means.
struct NamedColor {
    const char* name;
    uint32_t packed;  // 0x00BBGGRR
};

// The web colour keywords, except that "cornflower" is cornflowerblue and
// "darkseagreen" keeps its older value (143, 188, 139).
constexpr NamedColor kNamedColors[CHLSColor::kNameCount] = {
    {"aliceblue", 0xFFF8F0},
    {"antiquewhite", 0xD7EBFA},
    {"aqua", 0xFFFF00},
    {"aquamarine", 0xD4FF7F},
    {"azure", 0xFFFFF0},
    {"beige", 0xDCF5F5},
    {"bisque", 0xC4E4FF},
    {"black", 0x000000},
    {"blanchedalmond", 0xCDEBFF},
    {"blue", 0xFF0000},
    {"blueviolet", 0xE22B8A},
    {"brown", 0x2A2AA5},
    {"burlywood", 0x87B8DE},
    {"cadetblue", 0xA09E5F},
    {"chartreuse", 0x00FF7F},
    {"chocolate", 0x1E69D2},
    {"coral", 0x507FFF},
    {"cornflower", 0xED9564},
    {"cornsilk", 0xDCF8FF},
    {"crimson", 0x3C14DC},
    {"cyan", 0xFFFF00},
    {"darkblue", 0x8B0000},
    {"darkcyan", 0x8B8B00},
    {"darkgoldenrod", 0x0B86B8},
    {"darkgray", 0xA9A9A9},
    {"darkgreen", 0x006400},
    {"darkkhaki", 0x6BB7BD},
    {"darkmagenta", 0x8B008B},
    {"darkolivegreen", 0x2F6B55},
    {"darkorange", 0x008CFF},
    {"darkorchid", 0xCC3299},
    {"darkred", 0x00008B},
    {"darksalmon", 0x7A96E9},
    {"darkseagreen", 0x8BBC8F},
    {"darkslateblue", 0x8B3D48},
    {"darkslategray", 0x4F4F2F},
    {"darkturquoise", 0xD1CE00},
    {"darkviolet", 0xD30094},
    {"deeppink", 0x9314FF},
    {"deepskyblue", 0xFFBF00},
    {"dimgray", 0x696969},
    {"dodgerblue", 0xFF901E},
    {"firebrick", 0x2222B2},
    {"floralwhite", 0xF0FAFF},
    {"forestgreen", 0x228B22},
    {"fuchsia", 0xFF00FF},
    {"gainsboro", 0xDCDCDC},
    {"ghostwhite", 0xFFF8F8},
    {"gold", 0x00D7FF},
    {"goldenrod", 0x20A5DA},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0x2FFFAD},
    {"honeydew", 0xF0FFF0},
    {"hotpink", 0xB469FF},
    {"indianred", 0x5C5CCD},
    {"indigo", 0x82004B},
    {"ivory", 0xF0FFFF},
    {"khaki", 0x8CE6F0},
    {"lavender", 0xFAE6E6},
    {"lavenderblush", 0xF5F0FF},
    {"lawngreen", 0x00FC7C},
    {"lemonchiffon", 0xCDFAFF},
    {"lightblue", 0xE6D8AD},
    {"lightcoral", 0x8080F0},
    {"lightcyan", 0xFFFFE0},
    {"lightgoldenrodyellow", 0xD2FAFA},
    {"lightgreen", 0x90EE90},
    {"lightgrey", 0xD3D3D3},
    {"lightpink", 0xC1B6FF},
    {"lightsalmon", 0x7AA0FF},
    {"lightseagreen", 0xAAB220},
    {"lightskyblue", 0xFACE87},
    {"lightslategray", 0x998877},
    {"lightsteelblue", 0xDEC4B0},
    {"lightyellow", 0xE0FFFF},
    {"lime", 0x00FF00},
    {"limegreen", 0x32CD32},
    {"linen", 0xE6F0FA},
    {"magenta", 0xFF00FF},
    {"maroon", 0x000080},
    {"mediumaquamarine", 0xAACD66},
    {"mediumblue", 0xCD0000},
    {"mediumorchid", 0xD355BA},
    {"mediumpurple", 0xDB7093},
    {"mediumseagreen", 0x71B33C},
    {"mediumslateblue", 0xEE687B},
    {"mediumspringgreen", 0x9AFA00},
    {"mediumturquoise", 0xCCD148},
    {"mediumvioletred", 0x8515C7},
    {"midnightblue", 0x701919},
    {"mintcream", 0xFAFFF5},
    {"mistyrose", 0xE1E4FF},
    {"moccasin", 0xB5E4FF},
    {"navajowhite", 0xADDEFF},
    {"navy", 0x800000},
    {"oldlace", 0xE6F5FD},
    {"olive", 0x008080},
    {"olivedrab", 0x238E6B},
    {"orange", 0x00A5FF},
    {"orangered", 0x0045FF},
    {"orchid", 0xD670DA},
    {"palegoldenrod", 0xAAE8EE},
    {"palegreen", 0x98FB98},
    {"paleturquoise", 0xEEEEAF},
    {"palevioletred", 0x9370DB},
    {"papayawhip", 0xD5EFFF},
    {"peachpuff", 0xB9DAFF},
    {"peru", 0x3F85CD},
    {"pink", 0xCBC0FF},
    {"plum", 0xDDA0DD},
    {"powderblue", 0xE6E0B0},
    {"purple", 0x800080},
    {"red", 0x0000FF},
    {"rosybrown", 0x8F8FBC},
    {"royalblue", 0xE16941},
    {"saddlebrown", 0x13458B},
    {"salmon", 0x7280FA},
    {"sandybrown", 0x60A4F4},
    {"seagreen", 0x578B2E},
    {"seashell", 0xEEF5FF},
    {"sienna", 0x2D52A0},
    {"silver", 0xC0C0C0},
    {"skyblue", 0xEBCE87},
    {"slateblue", 0xCD5A6A},
    {"slategray", 0x908070},
    {"snow", 0xFAFAFF},
    {"springgreen", 0x7FFF00},
    {"steelblue", 0xB48246},
    {"tan", 0x8CB4D2},
    {"teal", 0x808000},
    {"thistle", 0xD8BFD8},
    {"tomato", 0x4763FF},
    {"turquoise", 0xD0E040},
    {"violet", 0xEE82EE},
    {"wheat", 0xB3DEF5},
    {"white", 0xFFFFFF},
    {"whitesmoke", 0xF5F5F5},
    {"yellow", 0x00FFFF},
    {"yellowgreen", 0x32CD9A},
};

// 1/60, which turns degrees within a 60-degree ramp into a fraction of it.
constexpr float kOneSixtieth = 0.016666668f;

// Keeps table access in bounds: -5 takes row 0 and 200 takes row 139.
int32_t ClampIndex(int32_t index)
{
    return index < 0 ? 0 : index >= CHLSColor::kNameCount ? CHLSColor::kNameCount - 1 : index;
}

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// One channel of the HLS to RGB conversion, 0..255 truncated.
uint8_t HLSChannel(float m1, float m2, float hue)
{
    // One turn is enough, as UpdateRGB passes a hue in [0, 360] shifted by at most 120. Exactly
    // 360 is left alone and ends in the last branch with m1, the same value hue 0 gives.
    if (hue > 360.0f)
        hue -= 360.0f;
    else if (hue < 0.0f)
        hue += 360.0f;
    float v;
    // The channel climbs from m1 to m2 over 0..60, stays at m2 up to 180, falls back by 240 and
    // rests at m1. Hue 30 lies halfway up the climb.
    if (hue < 60.0f)
        v = m1 + (m2 - m1) * hue * kOneSixtieth;
    else if (hue < 180.0f)
        v = m2;
    else if (hue < 240.0f)
        v = m1 + (m2 - m1) * (240.0f - hue) * kOneSixtieth;
    else
        v = m1;
    return FloatToByte(v * 255.0f);
}

}  // namespace

CHLSColor::CHLSColor(uint8_t r, uint8_t g, uint8_t b) : m_Red(r), m_Green(g), m_Blue(b) {}

// The top byte is stored here because SetPacked drops it; ToName is what uses it later.
CHLSColor::CHLSColor(uint32_t packed) : m_TopByte(static_cast<uint8_t>(packed >> 24))
{
    SetPacked(packed);
}

CHLSColor::CHLSColor(const CString& hexText)
{
    FromHex(hexText);
}

void CHLSColor::SetBytes(uint8_t r, uint8_t g, uint8_t b)
{
    m_Red = r, m_Green = g, m_Blue = b;
    // All three channels are replaced, so nothing has to be converted first, even when the RGB
    // side was stale.
    m_RGBValid = true;
    m_HLSValid = false;
}

void CHLSColor::SetRGB(uint8_t r, uint8_t g, uint8_t b)
{
    SetBytes(r, g, b);
}

void CHLSColor::SetPacked(uint32_t packed)
{
    SetBytes(static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed >> 16));
}

void CHLSColor::FromIndex(int32_t index)
{
    SetPacked(kNamedColors[ClampIndex(index)].packed);
}

const char* CHLSColor::NameOf(int32_t index)
{
    return kNamedColors[ClampIndex(index)].name;
}

bool CHLSColor::FromHex(const CString& text)
{
    return ParseHex(text.GetNarrowText());
}

bool CHLSColor::ParseHex(const char* text)
{
    uint32_t v[3] = {};
    CWideBuffer wide(text ? text : "");
    // Each number takes at most two digits. "FF8000" gives 255, 128, 0, while "F80" gives F8 and
    // 0, leaves the third number unread and so ends as black. A null pointer is replaced before
    // the wide copy is made.
    if (ScanWide(wide.GetText(), u"%2x%2x%2x", &v[0], &v[1], &v[2]) < 3) {
        SetBytes(0, 0, 0);
        return false;
    }
    SetBytes(static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2]));
    return true;
}

void CHLSColor::UpdateHLS() const
{
    if (m_HLSValid)
        return;
    const float r = m_Red, g = m_Green, b = m_Blue;
    const float mx = std::fmax(r, std::fmax(g, b));
    const float mn = std::fmin(r, std::fmin(g, b));
    // The factor is 1/510: the mean of the largest and smallest byte, brought to 0..1.
    m_Lightness = (mx + mn) * 0.0019607844f;
    // A grey has no spread, and the divisions by d below would divide by zero. Its hue is set to
    // 0.
    if (mx == mn) {
        m_Saturation = 0.0f;
        m_Hue = 0.0f;
    } else {
        const float d = mx - mn;
        // 510 is twice 255, so both forms work directly on byte values. They give the saturation
        // relative to the largest spread possible at this lightness.
        m_Saturation = m_Lightness <= 0.5f ? d / (mx + mn) : d / (510.0f - mx - mn);
        // Each is a channel's distance from the maximum, 0 for the largest channel and 1 for the
        // smallest. For (255, 128, 0) they are 0, about 0.498 and 1, so the red rule gives about
        // 390.1, which the wrap below turns into 30.1.
        const float rc = (mx - r) / d, gc = (mx - g) / d, bc = (mx - b) / d;
        // The later rules win when two channels share the maximum.
        if (mx == r)
            m_Hue = (bc + 6.0f - gc) * 60.0f;
        // For yellow (255, 255, 0) the red rule gave 420 and this one gives 60, the same angle.
        if (mx == g)
            m_Hue = (rc + 2.0f - bc) * 60.0f;
        if (mx == b)
            m_Hue = (gc + 4.0f - rc) * 60.0f;
        // The test is strict, so pure red, (1 + 6 - 1) x 60, keeps hue 360 and not 0.
        if (m_Hue > 360.0f)
            m_Hue -= 360.0f;
    }
    m_HLSValid = true;
}

void CHLSColor::UpdateRGB() const
{
    if (m_RGBValid)
        return;
    // Without saturation the hue has no effect and all channels equal the lightness: 0.5 gives 127
    // after truncation.
    if (m_Saturation == 0.0f) {
        m_Red = m_Green = m_Blue = FloatToByte(m_Lightness * 255.0f);
    } else {
        // m2 is the highest channel level and m1 the lowest, with the lightness midway between
        // them. Lightness 0.5 and saturation 1 give m2 = 1 and m1 = 0; at hue 30 the channels come
        // out as 255, 127, 0.
        const float m2 = m_Lightness <= 0.5f ? m_Lightness * (1.0f + m_Saturation)
                                             : m_Lightness + m_Saturation - m_Lightness * m_Saturation;
        const float m1 = 2.0f * m_Lightness - m2;
        // The three channels share one curve, read a third of a turn apart.
        m_Red = HLSChannel(m1, m2, m_Hue + 120.0f);
        m_Green = HLSChannel(m1, m2, m_Hue);
        m_Blue = HLSChannel(m1, m2, m_Hue - 120.0f);
    }
    m_RGBValid = true;
}

void CHLSColor::SetHLS(float hue, float lightness, float saturation)
{
    // All three components are replaced, so the old colour need not be converted first.
    m_Hue = Clamp(hue, 0.0f, 360.0f);
    m_Lightness = Clamp(lightness, 0.0f, 1.0f);
    m_Saturation = Clamp(saturation, 0.0f, 1.0f);
    m_HLSValid = true;
    m_RGBValid = false;
}

void CHLSColor::SetHue(float hue)
{
    // Must come first: the other two components may be stale, and the RGB bytes they come from are
    // given up below. On a grey the saturation stays 0, so a new hue does not show in the
    // channels.
    UpdateHLS();
    m_Hue = Clamp(hue, 0.0f, 360.0f);
    m_RGBValid = false;
}

void CHLSColor::SetSaturation(float saturation)
{
    UpdateHLS();
    m_Saturation = Clamp(saturation, 0.0f, 1.0f);
    m_RGBValid = false;
}

void CHLSColor::SetLightness(float lightness)
{
    UpdateHLS();
    m_Lightness = Clamp(lightness, 0.0f, 1.0f);
    m_RGBValid = false;
}

float CHLSColor::GetHue() const
{
    // The comma runs the conversion before the member is read. Even this const getter may write
    // the cached fields, so threads sharing one object need a lock for reading too.
    return UpdateHLS(), m_Hue;
}
float CHLSColor::GetSaturation() const
{
    return UpdateHLS(), m_Saturation;
}
float CHLSColor::GetLightness() const
{
    return UpdateHLS(), m_Lightness;
}

void CHLSColor::SetRed(uint8_t v)
{
    // Brings the other two channels up to date and marks RGB valid. Without it the next read would
    // recompute all three from the old hue, lightness and saturation and lose v.
    UpdateRGB();
    m_Red = v;
    m_HLSValid = false;
}

void CHLSColor::SetGreen(uint8_t v)
{
    UpdateRGB();
    m_Green = v;
    m_HLSValid = false;
}

void CHLSColor::SetBlue(uint8_t v)
{
    UpdateRGB();
    m_Blue = v;
    m_HLSValid = false;
}

uint8_t CHLSColor::GetRed() const
{
    return UpdateRGB(), m_Red;
}
uint8_t CHLSColor::GetGreen() const
{
    return UpdateRGB(), m_Green;
}
uint8_t CHLSColor::GetBlue() const
{
    return UpdateRGB(), m_Blue;
}

uint32_t CHLSColor::GetPacked() const
{
    UpdateRGB();
    return m_Red + (static_cast<uint32_t>(m_Green) << 8) + (static_cast<uint32_t>(m_Blue) << 16);
}

CString CHLSColor::ToHex() const
{
    UpdateRGB();
    return CString::Formatted(u"%02X%02X%02X", m_Red, m_Green, m_Blue);
}

CString CHLSColor::ToName() const
{
    // The table rows have a zero top byte, so a colour with any other kept top byte matches no
    // name and gets the "#" form.
    const uint32_t packed = GetPacked() | static_cast<uint32_t>(m_TopByte) << 24;
    // Searching from the end decides between names that share a value: 0xFFFF00 gives "cyan", not
    // "aqua", and 0xFF00FF gives "magenta", not "fuchsia".
    for (int32_t i = kNameCount - 1; i >= 0; --i)
        if (kNamedColors[i].packed == packed)
            return CString(kNamedColors[i].name);
    return CString(u"#") + ToHex();
}

CHLSColor SpectrumColor(int32_t a, int32_t b)
{
    // Divided as doubles, so b = 0 gives infinity or NaN, and each channel then ends as 0.
    const double c = static_cast<double>(a) / b;
    // The peak of 300 lies above 255, so the clamp in channel gives each colour a flat top.
    auto bell = [](double x) { return 300.0 * std::exp(-12.5 * x * x); };
    auto channel = [](double v) {
        int32_t i = FloatToIntRounded(v);
        return static_cast<uint8_t>(i > 255 ? 255 : i < 0 ? 0 : i);
    };
    // Red peaks at c = 1/6, green at 1/2 and blue at 5/6. The second red and blue terms are the
    // same peaks one turn away, so both ends meet: c = 0 and c = 1 each give about (212, 13, 212).
    return CHLSColor(channel(bell(c - 1.0 / 6) + bell(c - 7.0 / 6)), channel(bell(c - 0.5)),
                     channel(bell(c - 5.0 / 6) + bell(c + 1.0 / 6)));
}
