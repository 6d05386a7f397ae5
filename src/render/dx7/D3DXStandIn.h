// The D3DX kit's part the Direct3D 7 back end uses: a per-context
// initialisation count, the symbolic names of DirectX results (the texts
// failures carry as their message) and the conversions between surface-format
// codes and DirectDraw pixel formats.
#pragma once

#include <cstdint>

#include "render/dx7/DX7Device.h"

inline constexpr uint32_t kD3DXErrorTextChars = 260;

// Surface-format codes (0 unknown, 1..22 valid).
enum DX7SurfaceFormat : int32_t {
    kSFUnknown = 0,
    kSFR8G8B8 = 1,
    kSFA8R8G8B8 = 2,
    kSFX8R8G8B8 = 3,
    kSFR5G6B5 = 4,
    kSFX1R5G5B5 = 5,
    kSFPalette4 = 6,
    kSFPalette8 = 7,
    kSFA1R5G5B5 = 8,
    kSFX4R4G4B4 = 9,
    kSFA4R4G4B4 = 10,
    kSFL8 = 11,
    kSFA8L8 = 12,
    kSFU8V8 = 13,
    kSFU5V5L6 = 14,
    kSFU8V8L8 = 15,
    kSFUYVY = 16,
    kSFYUY2 = 17,
    kSFDXT1 = 18,
    kSFDXT3 = 19,
    kSFDXT5 = 20,
    kSFR3G3B2 = 21,
    kSFA8 = 22,
    kSFCount = 23
};

inline constexpr uint32_t kDDPFAlpha = 0x2;
inline constexpr uint32_t kDDPFFourCC = 0x4;
inline constexpr uint32_t kDDPFPaletteIndexed4 = 0x8;
inline constexpr uint32_t kDDPFPaletteIndexed8 = 0x20;
inline constexpr uint32_t kDDPFLuminance = 0x20000;
inline constexpr uint32_t kDDPFBumpLuminance = 0x40000;
inline constexpr uint32_t kDDPFBumpDuDv = 0x80000;

// Counted: every context initialises once and uninitialises once.
DX7Result D3DXInitialize();
DX7Result D3DXUninitialize();
int32_t D3DXInitializeCount();

// The result's symbolic name, null for results without one.
const char* D3DXErrorName(DX7Result result);
// Writes the result's symbolic name ("DDERR_SURFACELOST"), or its number in
// hexadecimal when it has none, truncated to size - 1 characters.
DX7Result D3DXGetErrorString(DX7Result result, uint32_t size, char* buffer);

// The code of a pixel format, kSFUnknown when none fits.
int32_t D3DXMakeSurfaceFormat(const DX7PixelFormat& format);
// The pixel format of a code; kDDErrInvalidParams for codes without one.
DX7Result D3DXMakeDDPixelFormat(int32_t code, DX7PixelFormat& format);

// Raises code with the result as the cause and its name as the message when
// the result is negative (positive results pass).
void ThrowIfDX7Failed(DX7Result result, const char* file, int32_t line, uint32_t code);
#define DX7_CHECK(result, code) ThrowIfDX7Failed((result), __FILE__, __LINE__, (code))
