// RGBA colour of four float channels with 8-bit, packed and text forms and
// the colour arithmetic of the script layer.
//
// Channels are nominally in [0, 1]. The integer setters, Set and most of the
// arithmetic clamp; the plain float setters and the four-float constructor
// store what they are given, and Contrast and Negative do not clamp either.
#pragma once

#include <cstdint>

#include "foundation/errors/ClassInfo.h"
#include "foundation/memory/SmallObjectPool.h"
#include "foundation/text/CString.h"

// Shared property values hold these one by one on the heap: pool cells.
class CColor : public CPooledAllocation<CColor> {
public:
    CColor() = default;  // opaque black
    CColor(float r, float g, float b, float a) : m_Red(r), m_Green(g), m_Blue(b), m_Alpha(a) {}
    // From a packed 0x00BBGGRR value, opaque.
    explicit CColor(uint32_t packedRGB) { SetRGB(packedRGB); }

    void SetRed(float v) { m_Red = v; }
    void SetGreen(float v) { m_Green = v; }
    void SetBlue(float v) { m_Blue = v; }
    void SetAlpha(float v) { m_Alpha = v; }
    float GetRed() const { return m_Red; }
    float GetGreen() const { return m_Green; }
    float GetBlue() const { return m_Blue; }
    float GetAlpha() const { return m_Alpha; }
    void GetFloats(float& r, float& g, float& b, float& a) const;
    // Clamps each channel to [0, 1].
    void Set(float r, float g, float b, float a);

    // value / 255, clamped to [0, 1].
    void SetRedInt(int32_t v);
    void SetGreenInt(int32_t v);
    void SetBlueInt(int32_t v);
    void SetAlphaInt(int32_t v);
    void SetInts(int32_t r, int32_t g, int32_t b, int32_t a);
    // channel x 255 rounded to the nearest integer, clamped to 0..255.
    int32_t GetRedInt() const { return ToInt(m_Red); }
    int32_t GetGreenInt() const { return ToInt(m_Green); }
    int32_t GetBlueInt() const { return ToInt(m_Blue); }
    int32_t GetAlphaInt() const { return ToInt(m_Alpha); }
    void GetInts(int32_t& r, int32_t& g, int32_t& b, int32_t& a) const;

    void SetBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    // channel x 255 truncated (0.5 gives 127); a channel outside [0, 1]
    // keeps the low byte of its truncated value.
    void GetBytes(uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a) const;
    // r, g, b from a packed 0x00BBGGRR value; alpha unchanged.
    void SetRGB(uint32_t packedRGB);
    // 0xAABBGGRR
    uint32_t GetPackedRGBA() const;

    bool operator==(const CColor& o) const;
    bool operator!=(const CColor& o) const { return !(*this == o); }

    // Every channel, alpha too, := 1 - channel.
    void Negative();
    // Every channel x factor, clamped.
    void Scale(float factor);
    // r, g, b := (channel - 0.5) x factor + 0.5, not clamped.
    void Contrast(float factor);
    // r, g, b moved from their luminance by the factor (0 gives grey), clamped.
    void Saturation(float factor);
    // Channel by channel on all four, clamped.
    void Add(const CColor& o);
    void Subtract(const CColor& o);
    void Multiply(const CColor& o);
    // other + (this - other) t on all four, clamped: t = 1 keeps this colour.
    void Blend(const CColor& other, float t);

    // "%.3hd %.3hd %.3hd %.3hd" of GetBytes.
    CString ToString() const;
    // Reads "%hd %hd %hd %hd" from the 8-bit form of the text, each number's
    // low 8 bits / 255. Channels the text does not supply keep their values.
    // Returns how many numbers were read.
    int32_t FromString(const CString& text);

private:
    int32_t ToInt(float channel) const;

    float m_Scale = 255.0f;  // between a channel and its 8-bit value
    float m_Red = 0.0f;
    float m_Green = 0.0f;
    float m_Blue = 0.0f;
    float m_Alpha = 1.0f;
    [[no_unique_address]] CInstanceCounter<g_ClassInfo_CColor, CColor> m_Instance;
};

// Channels in [0, 1], each x 255 truncated, as 0xAABBGGRR.
uint32_t PackRGBA(float r, float g, float b, float a);
// b0 + b1 2^8 + b2 2^16 + b3 2^24
uint32_t PackBytes(int32_t b0, int32_t b1, int32_t b2, int32_t b3);
inline uint8_t GetRValue8(uint32_t packed)
{
    return static_cast<uint8_t>(packed);
}
inline uint8_t GetGValue8(uint32_t packed)
{
    return static_cast<uint8_t>(packed >> 8);
}
inline uint8_t GetBValue8(uint32_t packed)
{
    return static_cast<uint8_t>(packed >> 16);
}
inline uint8_t GetAValue8(uint32_t packed)
{
    return static_cast<uint8_t>(packed >> 24);
}
