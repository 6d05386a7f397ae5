/*
 * Converts between RGB and hue, saturation and value with free functions that keep no state. Hue
 * is in degrees, with -1 standing for a colour that has none; the float forms do the work, and the
 * byte and packed forms unpack, scale and call them. Going back to bytes truncates.
 */
#include "foundation/math/HSVColor.h"

#include <cmath>

#include "foundation/math/FloatToInt.h"

void RGBToHSV(float r, float g, float b, float& hue, float& saturation, float& value)
{
    value = std::fmax(r, std::fmax(g, b));
    const float delta = value - std::fmin(r, std::fmin(g, b));
    // Black and greys leave here, before the divisions by value and delta.
    if (value == 0.0f || delta == 0.0f) {
        saturation = 0.0f;
        hue = -1.0f;
        return;
    }
    saturation = delta / value;
    // Exact equality is enough, because fmax returns one of its arguments. On a tie the earlier
    // branch wins: yellow takes this one and gives 1, which is 60 degrees.
    if (r == value)
        hue = (g - b) / delta;
    else if (g == value)
        hue = 2.0f + (b - r) / delta;
    else
        hue = 4.0f + (r - g) / delta;
    hue *= 60.0f;
    // Only the red branch can go below zero: (1, 0, 0.5) gives -0.5, then -30, then 330.
    if (hue < 0.0f)
        hue += 360.0f;
}

void RGBBytesToHSV(uint8_t r, uint8_t g, uint8_t b, float& hue, float& saturation, float& value)
{
    const float k = 0.003921569f;
    RGBToHSV(r * k, g * k, b * k, hue, saturation, value);
}

float HueOfPacked(uint32_t packed)
{
    float h, s, v;
    RGBBytesToHSV(static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed >> 16),
                  h, s, v);
    // Black and greys return -1, so check for it before using the result as an angle.
    return h;
}

float SaturationOfPacked(uint32_t packed)
{
    float h, s, v;
    RGBBytesToHSV(static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed >> 16),
                  h, s, v);
    return s * 255.0f;
}

float ValueOfPacked(uint32_t packed)
{
    float h, s, v;
    RGBBytesToHSV(static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed >> 16),
                  h, s, v);
    return v * 255.0f;
}

void HSVToRGB(float hue, float saturation, float value, float& r, float& g, float& b)
{
    // The hue is not looked at here, so the -1 of a grey converts back properly.
    if (saturation == 0.0f) {
        r = g = b = value;
        return;
    }
    const float sector = hue * 0.016666668f;
    const float whole = std::floor(sector);
    const float f = sector - whole;
    // Sector 6 (hue 360) is sector 0 again; without the wrap it would fall
    // into the last sector's formula with f = 0 and come out magenta.
    int32_t i = FloatToInt(whole) % 6;
    // The remainder keeps the sign of the sector: hue -30 has floor -1 and f = 0.5, and becomes
    // sector 5, as 330 would.
    if (i < 0)
        i += 6;
    // p is the lowest level, q falls across the sector and t rises. Hue 90 at full saturation and
    // value is sector 1 with f = 0.5, giving (0.5, 1, 0).
    const float p = value * (1.0f - saturation);
    const float q = value * (1.0f - saturation * f);
    const float t = value * (1.0f - saturation * (1.0f - f));
    switch (i) {
        case 0:
            r = value, g = t, b = p;
            break;
        case 1:
            r = q, g = value, b = p;
            break;
        case 2:
            r = p, g = value, b = t;
            break;
        case 3:
            r = p, g = q, b = value;
            break;
        case 4:
            r = t, g = p, b = value;
            break;
        default:
            r = value, g = p, b = q;
            break;
    }
}

void HSVToRGBBytes(float hue, float saturation, float value, uint8_t& r, uint8_t& g, uint8_t& b)
{
    float fr, fg, fb;
    HSVToRGB(hue, saturation, value, fr, fg, fb);
    r = FloatToByte(fr * 255.0f);
    g = FloatToByte(fg * 255.0f);
    b = FloatToByte(fb * 255.0f);
}

uint32_t HueToPacked(float hue)
{
    uint8_t r, g, b;
    // Saturation is fixed at 1, so a hue of -1 is an ordinary angle here and gives red 255, green
    // 0, blue 4.
    HSVToRGBBytes(hue, 1.0f, 1.0f, r, g, b);
    return r + (static_cast<uint32_t>(g) << 8) + (static_cast<uint32_t>(b) << 16);
}
