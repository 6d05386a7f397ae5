// An 8-bit RGB colour that converts itself on demand to and from hue,
// lightness and saturation, with the 140 web colour names and a hexadecimal
// text form. Settings store colours in this form.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"

class CHLSColor {
public:
    static constexpr int32_t kNameCount = 140;

    CHLSColor() = default;  // black
    CHLSColor(uint8_t r, uint8_t g, uint8_t b);
    // r, g, b from 0x00BBGGRR; the top byte is kept beside them.
    explicit CHLSColor(uint32_t packed);
    // From "RRGGBB"; black when the text holds fewer than three numbers.
    explicit CHLSColor(const CString& hexText);

    void SetRGB(uint8_t r, uint8_t g, uint8_t b);
    // r, g, b from 0x00BBGGRR (the kept top byte stays).
    void SetPacked(uint32_t packed);
    // A row of the name table; indices outside 0..139 take the nearest row.
    void FromIndex(int32_t index);
    // The name of a row; indices outside 0..139 take the nearest row.
    static const char* NameOf(int32_t index);
    // Reads "%2x%2x%2x" into r, g, b; when fewer than three numbers are read
    // r, g, b become 0 and the result is false.
    bool FromHex(const CString& text);
    bool ParseHex(const char* text);

    // Hue in degrees clamped to [0, 360], lightness and saturation to [0, 1].
    void SetHLS(float hue, float lightness, float saturation);
    void SetHue(float hue);
    void SetSaturation(float saturation);
    void SetLightness(float lightness);
    float GetHue() const;
    float GetSaturation() const;
    float GetLightness() const;

    void SetRed(uint8_t v);
    void SetGreen(uint8_t v);
    void SetBlue(uint8_t v);
    uint8_t GetRed() const;
    uint8_t GetGreen() const;
    uint8_t GetBlue() const;
    // r + g 2^8 + b 2^16
    uint32_t GetPacked() const;

    // "%02X%02X%02X" of r, g, b.
    CString ToHex() const;
    // The last row of the name table holding this colour (with the kept top
    // byte), else "#" and ToHex.
    CString ToName() const;

private:
    void UpdateRGB() const;
    void UpdateHLS() const;
    void SetBytes(uint8_t r, uint8_t g, uint8_t b);

    // The models are brought up to date on demand, also by the getters.
    mutable uint8_t m_Red = 0;
    mutable uint8_t m_Green = 0;
    mutable uint8_t m_Blue = 0;
    uint8_t m_TopByte = 0;
    mutable float m_Hue = 0.0f;
    mutable float m_Saturation = 0.0f;
    mutable float m_Lightness = 0.0f;
    mutable bool m_RGBValid = true;
    mutable bool m_HLSValid = false;
};

// A rainbow: position a of b (0 red, 1/3 green, 2/3 blue, 1 red again).
CHLSColor SpectrumColor(int32_t a, int32_t b);
