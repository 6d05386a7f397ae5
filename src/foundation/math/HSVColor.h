// Conversions between RGB and hue, saturation, value (HSV). Hues are in
// degrees; the other components in [0, 1] unless noted.
#pragma once

#include <cstdint>

// Hue is -1 for a grey (no hue), including black.
void RGBToHSV(float r, float g, float b, float& hue, float& saturation, float& value);
void RGBBytesToHSV(uint8_t r, uint8_t g, uint8_t b, float& hue, float& saturation, float& value);
// Of a packed 0x00BBGGRR value; saturation and value scaled to 0..255.
float HueOfPacked(uint32_t packed);
float SaturationOfPacked(uint32_t packed);
float ValueOfPacked(uint32_t packed);

// Any hue is taken modulo 360 (360 is red again).
void HSVToRGB(float hue, float saturation, float value, float& r, float& g, float& b);
// The same, each output x 255 truncated.
void HSVToRGBBytes(float hue, float saturation, float value, uint8_t& r, uint8_t& g, uint8_t& b);
// The fully saturated, full-value colour of a hue as 0x00BBGGRR.
uint32_t HueToPacked(float hue);
