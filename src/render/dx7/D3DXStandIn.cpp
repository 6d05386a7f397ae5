/*
 * Two constant tables, searched row by row, drive the conversions here: one gives DirectX results
 * their names, the other pairs surface-format codes with DirectDraw pixel formats and is read in
 * both directions. The name lookup serves both the string writer and the throwing check, so a
 * result is called the same in a buffer and in an exception. The one piece of mutable state is the
 * initialisation counter, which no lookup consults.
 */
#include "render/dx7/D3DXStandIn.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "foundation/errors/ZVException.h"

namespace {

std::atomic<int32_t> g_InitializeCount{0};

struct ResultName {
    DX7Result result;
    const char* name;
};

constexpr ResultName kResultNames[] = {
    {kDDOk, "DD_OK"},
    {kDDErrGeneric, "DDERR_GENERIC"},
    {kDDErrInvalidParams, "DDERR_INVALIDPARAMS"},
    {kDDErrOutOfMemory, "DDERR_OUTOFMEMORY"},
    {kDDErrInvalidObject, "DDERR_INVALIDOBJECT"},
    {kDDErrNotFound, "DDERR_NOTFOUND"},
    {kDDErrSurfaceBusy, "DDERR_SURFACEBUSY"},
    {kDDErrSurfaceLost, "DDERR_SURFACELOST"},
    {kDDErrNotLocked, "DDERR_NOTLOCKED"},
    {kDDErrWrongMode, "DDERR_WRONGMODE"},
    {kD3DErrSceneInScene, "D3DERR_SCENE_IN_SCENE"},
    {kD3DErrSceneNotInScene, "D3DERR_SCENE_NOT_IN_SCENE"},
};

struct FormatRow {
    int32_t code;
    uint32_t flags;
    uint32_t bits;
    uint32_t masks[4];  // red (or luminance, du), green (dv), blue, alpha
};

// UYVY, YUY2, DXT1, DXT3 and DXT5 have no row, so neither conversion yields them.
constexpr FormatRow kFormats[] = {
    {kSFR8G8B8, kDDPFRgb, 24, {0xFF0000, 0xFF00, 0xFF, 0}},
    {kSFA8R8G8B8, kDDPFRgb | kDDPFAlphaPixels, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}},
    {kSFX8R8G8B8, kDDPFRgb, 32, {0xFF0000, 0xFF00, 0xFF, 0}},
    {kSFR5G6B5, kDDPFRgb, 16, {0xF800, 0x7E0, 0x1F, 0}},
    {kSFX1R5G5B5, kDDPFRgb, 16, {0x7C00, 0x3E0, 0x1F, 0}},
    {kSFPalette4, kDDPFRgb | kDDPFPaletteIndexed4, 4, {0, 0, 0, 0}},
    {kSFPalette8, kDDPFRgb | kDDPFPaletteIndexed8, 8, {0, 0, 0, 0}},
    {kSFA1R5G5B5, kDDPFRgb | kDDPFAlphaPixels, 16, {0x7C00, 0x3E0, 0x1F, 0x8000}},
    {kSFX4R4G4B4, kDDPFRgb, 16, {0xF00, 0xF0, 0xF, 0}},
    {kSFA4R4G4B4, kDDPFRgb | kDDPFAlphaPixels, 16, {0xF00, 0xF0, 0xF, 0xF000}},
    {kSFL8, kDDPFLuminance, 8, {0xFF, 0, 0, 0}},
    {kSFA8L8, kDDPFLuminance | kDDPFAlphaPixels, 16, {0xFF, 0, 0, 0xFF00}},
    {kSFU8V8, kDDPFBumpDuDv, 16, {0xFF, 0xFF00, 0, 0}},
    {kSFU5V5L6, kDDPFBumpDuDv | kDDPFBumpLuminance, 16, {0x1F, 0x3E0, 0xFC00, 0}},
    {kSFU8V8L8, kDDPFBumpDuDv | kDDPFBumpLuminance, 24, {0xFF, 0xFF00, 0xFF0000, 0}},
    {kSFR3G3B2, kDDPFRgb, 8, {0xE0, 0x1C, 0x3, 0}},
    {kSFA8, kDDPFAlpha, 8, {0, 0, 0, 0xFF}},
};

// The colour masks share the depth format's words.
void StoreMasks(DX7PixelFormat& format, const uint32_t (&masks)[4])
{
    // For R5G6B5, stencilBitDepth ends up holding 0xF800, zBitMask 0x7E0 and stencilBitMask 0x1F.
    format.stencilBitDepth = masks[0];
    format.zBitMask = masks[1];
    format.stencilBitMask = masks[2];
    format.reserved = masks[3];
}

}  // namespace

DX7Result D3DXInitialize()
{
    ++g_InitializeCount;
    return kDDOk;
}

DX7Result D3DXUninitialize()
{
    --g_InitializeCount;
    return kDDOk;
}

int32_t D3DXInitializeCount()
{
    return g_InitializeCount.load();
}

const char* D3DXErrorName(DX7Result result)
{
    for (const ResultName& entry : kResultNames)
        if (entry.result == result)
            return entry.name;
    return nullptr;
}

DX7Result D3DXGetErrorString(DX7Result result, uint32_t size, char* buffer)
{
    if (buffer == nullptr || size == 0)
        return kDDErrInvalidParams;
    // Room for "0x", eight digits and the terminator, 11 characters in all.
    char number[16];
    const char* text = D3DXErrorName(result);
    if (text == nullptr) {
        std::snprintf(number, sizeof(number), "0x%08X", static_cast<uint32_t>(result));
        text = number;
    }
    // With a size of 10, DDERR_GENERIC is cut to DDERR_GEN plus the terminator, and the call still
    // returns kDDOk.
    std::snprintf(buffer, size, "%s", text);
    return kDDOk;
}

int32_t D3DXMakeSurfaceFormat(const DX7PixelFormat& format)
{
    // kDDPFFourCC is left out, so a format with that flag alone reduces to 0, matches no row and
    // comes back as kSFUnknown.
    const uint32_t kinds = kDDPFRgb | kDDPFAlpha | kDDPFAlphaPixels | kDDPFLuminance | kDDPFBumpDuDv |
                           kDDPFBumpLuminance | kDDPFPaletteIndexed4 | kDDPFPaletteIndexed8;
    for (const FormatRow& row : kFormats) {
        if ((format.flags & kinds) != row.flags || format.zBufferBitDepth != row.bits)
            continue;
        // The colours live in the palette, so flags and bit depth settle the match and the mask
        // words are ignored.
        if ((row.flags & (kDDPFPaletteIndexed4 | kDDPFPaletteIndexed8)) != 0)
            return row.code;
        // The masks tell equal depths apart: 16-bit RGB with a red mask of 0x7C00 passes over
        // R5G6B5 and matches X1R5G5B5.
        if (format.stencilBitDepth == row.masks[0] && format.zBitMask == row.masks[1] &&
            format.stencilBitMask == row.masks[2] && (format.reserved == row.masks[3]))
            return row.code;
    }
    return kSFUnknown;
}

DX7Result D3DXMakeDDPixelFormat(int32_t code, DX7PixelFormat& format)
{
    for (const FormatRow& row : kFormats) {
        if (row.code != code)
            continue;
        // Starting from a default format drops whatever the caller had in it; a code without a row
        // leaves the caller's format untouched.
        format = DX7PixelFormat();
        format.flags = row.flags;
        format.zBufferBitDepth = row.bits;
        StoreMasks(format, row.masks);
        return kDDOk;
    }
    return kDDErrInvalidParams;
}

void ThrowIfDX7Failed(DX7Result result, const char* file, int32_t line, uint32_t code)
{
    if (result >= 0)
        return;
    // The name is the exception's (static) reason text.
    throw CZVExceptionClass(file, line, code, result, D3DXErrorName(result));
}
