/*
 * Converts a colour between float channels, integers, bytes, packed values and text, and does
 * arithmetic on the floats, which are the only stored form. Integer and byte values pass through
 * m_Scale on the way in and out. Most arithmetic ends in Set or Clamp01. The integer getters round
 * and clamp, while bytes, packed values and text truncate, so the same channel can read
 * differently by each route.
 */
#include "foundation/math/Color.h"

#include "foundation/math/FloatToInt.h"
#include "foundation/text/ValueText.h"

namespace {

// NaN fails both comparisons and is returned unchanged.
float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

}  // namespace

void CColor::GetFloats(float& r, float& g, float& b, float& a) const
{
    r = m_Red, g = m_Green, b = m_Blue, a = m_Alpha;
}

void CColor::Set(float r, float g, float b, float a)
{
    m_Red = Clamp01(r), m_Green = Clamp01(g), m_Blue = Clamp01(b), m_Alpha = Clamp01(a);
}

void CColor::SetRedInt(int32_t v)
{
    m_Red = Clamp01(static_cast<float>(v) / m_Scale);
}
void CColor::SetGreenInt(int32_t v)
{
    m_Green = Clamp01(static_cast<float>(v) / m_Scale);
}
void CColor::SetBlueInt(int32_t v)
{
    m_Blue = Clamp01(static_cast<float>(v) / m_Scale);
}
void CColor::SetAlphaInt(int32_t v)
{
    m_Alpha = Clamp01(static_cast<float>(v) / m_Scale);
}

void CColor::SetInts(int32_t r, int32_t g, int32_t b, int32_t a)
{
    SetRedInt(r), SetGreenInt(g), SetBlueInt(b), SetAlphaInt(a);
}

int32_t CColor::ToInt(float channel) const
{
    // A channel of 0.5 gives 127.5, and 128 after rounding, where GetBytes gives 127. NaN becomes
    // INT32_MIN in the conversion and so ends as 0.
    int32_t v = FloatToIntRounded(static_cast<double>(channel) * m_Scale);
    int32_t top = FloatToInt(m_Scale);
    return v < 0 ? 0 : v > top ? top : v;
}

void CColor::GetInts(int32_t& r, int32_t& g, int32_t& b, int32_t& a) const
{
    r = GetRedInt(), g = GetGreenInt(), b = GetBlueInt(), a = GetAlphaInt();
}

void CColor::SetBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // A byte divided by 255 already lies in [0, 1], so no clamp is needed.
    m_Red = r / m_Scale, m_Green = g / m_Scale, m_Blue = b / m_Scale, m_Alpha = a / m_Scale;
}

void CColor::GetBytes(uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a) const
{
    r = FloatToByte(static_cast<double>(m_Red) * m_Scale);
    g = FloatToByte(static_cast<double>(m_Green) * m_Scale);
    b = FloatToByte(static_cast<double>(m_Blue) * m_Scale);
    a = FloatToByte(static_cast<double>(m_Alpha) * m_Scale);
}

void CColor::SetRGB(uint32_t packedRGB)
{
    m_Red = Clamp01(GetRValue8(packedRGB) / m_Scale);
    m_Green = Clamp01(GetGValue8(packedRGB) / m_Scale);
    m_Blue = Clamp01(GetBValue8(packedRGB) / m_Scale);
}

uint32_t CColor::GetPackedRGBA() const
{
    return PackRGBA(m_Red, m_Green, m_Blue, m_Alpha);
}

bool CColor::operator==(const CColor& o) const
{
    // Compares the floats exactly, so two colours with equal bytes may still differ.
    return m_Red == o.m_Red && m_Green == o.m_Green && m_Blue == o.m_Blue && m_Alpha == o.m_Alpha;
}

void CColor::Negative()
{
    m_Red = 1.0f - m_Red, m_Green = 1.0f - m_Green, m_Blue = 1.0f - m_Blue, m_Alpha = 1.0f - m_Alpha;
}

void CColor::Scale(float factor)
{
    Set(m_Red * factor, m_Green * factor, m_Blue * factor, m_Alpha * factor);
}

void CColor::Contrast(float factor)
{
    // With factor 2 a channel of 0.9 becomes 1.3. GetRedInt then reads 255, but GetBytes keeps the
    // low byte of 331, which is 75.
    m_Red = (m_Red - 0.5f) * factor + 0.5f;
    m_Green = (m_Green - 0.5f) * factor + 0.5f;
    m_Blue = (m_Blue - 0.5f) * factor + 0.5f;
}

void CColor::Saturation(float factor)
{
    // Taken once before any channel changes, because all three need the old values. The weights
    // add up to 1, so a grey keeps its level. Pure red at factor 0.5 has luminance 0.2125 and
    // becomes about 0.606, 0.106, 0.106.
    const float luminance = 0.2125f * m_Red + 0.7154f * m_Green + 0.0721f * m_Blue;
    m_Red = Clamp01(luminance + (m_Red - luminance) * factor);
    m_Green = Clamp01(luminance + (m_Green - luminance) * factor);
    m_Blue = Clamp01(luminance + (m_Blue - luminance) * factor);
}

void CColor::Add(const CColor& o)
{
    // All four sums are computed before Set stores anything, so o may be this same colour.
    Set(m_Red + o.m_Red, m_Green + o.m_Green, m_Blue + o.m_Blue, m_Alpha + o.m_Alpha);
}

void CColor::Subtract(const CColor& o)
{
    Set(m_Red - o.m_Red, m_Green - o.m_Green, m_Blue - o.m_Blue, m_Alpha - o.m_Alpha);
}

void CColor::Multiply(const CColor& o)
{
    Set(m_Red * o.m_Red, m_Green * o.m_Green, m_Blue * o.m_Blue, m_Alpha * o.m_Alpha);
}

void CColor::Blend(const CColor& other, float t)
{
    // For a channel of 1 here and 0 in other, t = 0.25 gives 0.25.
    Set(other.m_Red + (m_Red - other.m_Red) * t, other.m_Green + (m_Green - other.m_Green) * t,
        other.m_Blue + (m_Blue - other.m_Blue) * t, other.m_Alpha + (m_Alpha - other.m_Alpha) * t);
}

CString CColor::ToString() const
{
    uint8_t r, g, b, a;
    GetBytes(r, g, b, a);
    return CString::Formatted(u"%.3hd %.3hd %.3hd %.3hd", r, g, b, a);
}

int32_t CColor::FromString(const CString& text)
{
    int16_t v[4] = {};
    int32_t read = ScanNarrowForm(text, u"%hd %hd %hd %hd", &v[0], &v[1], &v[2], &v[3]);
    float* channels[4] = {&m_Red, &m_Green, &m_Blue, &m_Alpha};
    // A read count of zero or less leaves the colour untouched. A number such as 300 is cut to 44
    // before the division.
    for (int32_t i = 0; i < read && i < 4; ++i)
        *channels[i] = static_cast<uint8_t>(v[i]) / m_Scale;
    return read;
}

uint32_t PackRGBA(float r, float g, float b, float a)
{
    // Each channel keeps to its own byte even when it lies outside [0, 1].
    return PackBytes(FloatToByte(r * 255.0), FloatToByte(g * 255.0), FloatToByte(b * 255.0), FloatToByte(a * 255.0));
}

uint32_t PackBytes(int32_t b0, int32_t b1, int32_t b2, int32_t b3)
{
    // The bytes are added, not masked, so each argument must be in 0..255: a b0 of 256 would carry
    // 1 into the second byte.
    return static_cast<uint32_t>(b0) + (static_cast<uint32_t>(b1) << 8) + (static_cast<uint32_t>(b2) << 16) +
           (static_cast<uint32_t>(b3) << 24);
}
