/*
 * Keeps the texture formats and capabilities of a Direct3D 7 device in one locked, process-wide
 * record and answers format and size questions from it. Initialize must succeed before IsSupported
 * or ChooseSupportedFormat is used, while AdjustSize works from the device description in the same
 * record. The functions that read the record take the lock themselves, and it is not recursive, so
 * they must not be called while it is held.
 */
#include "render/dx7/DX7TextureType.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "foundation/errors/ZVException.h"
#include "render/dx7/D3DXStandIn.h"

namespace DX7TextureType {
namespace {

struct State {
    std::mutex lock;
    std::array<bool, kSFCount> supported{};
    bool initialized = false;
    DX7DeviceDesc desc;
};

State& Shared()
{
    static State state;
    return state;
}

struct FallbackRow {
    int32_t requested;
    std::vector<int32_t> candidates;
};

// Candidates stand in order of preference, because ChooseSupportedFormat stops at the first one it
// can use. An image format without a row here is refused.
const std::vector<FallbackRow>& Fallbacks()
{
    static const std::vector<FallbackRow> rows = {
        {kSFA8, {22, 20, 19, 12, 2, 10, 18, 8}},           {kSFA8L8, {20, 19, 12, 2, 10, 18, 8}},
        {kSFR8G8B8, {18, 19, 20, 1, 3, 4, 5, 8, 9, 21}},   {kSFA8R8G8B8, {20, 19, 2, 10, 18, 8}},
        {kSFX8R8G8B8, {18, 19, 20, 1, 3, 4, 5, 8, 9, 21}},
    };
    return rows;
}

bool IsCompressed(int32_t code)
{
    return code == kSFDXT1 || code == kSFDXT3 || code == kSFDXT5;
}

}  // namespace

void Initialize(IDX7Device* device)
{
    State& state = Shared();
    std::lock_guard hold(state.lock);
    if (state.initialized)
        return;
    state.supported.fill(false);
    ZV_CHECK(device != nullptr, kErrorNoDevice, "texture formats asked of no device");
    // Collected locally and copied into the record only after the last check, so a failed attempt
    // leaves initialized false and a later call can try again.
    std::array<bool, kSFCount> found{};
    bool outOfRange = false;
    const DX7Result result = device->EnumTextureFormats([&](const DX7PixelFormat& format) {
        const int32_t code = D3DXMakeSurfaceFormat(format);
        if (code < 0 || code >= kSFCount) {
            outOfRange = true;
            return false;
        }
        found[static_cast<size_t>(code)] = true;
        return true;
    });
    // Tested before the enumeration's own result, so that a format without a code is reported as
    // such, whatever result the stopped enumeration gave.
    ZV_CHECK(!outOfRange, kErrorNoFormat, "a texture format without a code");
    DX7_CHECK(result, kErrorEnumeration);
    found[kSFUnknown] = false;
    DX7DeviceDesc desc;
    DX7_CHECK(device->GetCaps(desc), kErrorCaps);
    state.supported = found;
    state.desc = desc;
    state.initialized = true;
}

bool IsInitialized()
{
    std::lock_guard hold(Shared().lock);
    return Shared().initialized;
}

bool IsSupported(int32_t code)
{
    ZV_CHECK(code >= 0 && code < kSFCount, kErrorCode, "a surface-format code out of range");
    std::lock_guard hold(Shared().lock);
    ZV_CHECK(Shared().initialized, kErrorCode, "texture formats asked before initialisation");
    return Shared().supported[static_cast<size_t>(code)];
}

// The format code changes only on success; when no candidate fits, the call throws and leaves it
// as it was.
void ChooseSupportedFormat(ImagePixelFormat& format)
{
    const auto& rows = Fallbacks();
    const auto row =
        std::find_if(rows.begin(), rows.end(), [&](const FallbackRow& r) { return r.requested == format.formatCode; });
    ZV_CHECK(row != rows.end(), kErrorNoFallback, "no fallback formats for the image's format");
    for (int32_t candidate : row->candidates) {
        // Compressed formats are listed but never chosen.
        if (IsCompressed(candidate))
            continue;
        if (IsSupported(candidate)) {
            format.formatCode = candidate;
            return;
        }
    }
    ZV_THROW(kErrorNoFormat, "the device takes none of the image format's fallbacks");
}

int32_t BytesPerPixel(int32_t code)
{
    switch (code) {
        case kSFR8G8B8:
        case kSFU8V8L8:
            return 3;
        case kSFA8R8G8B8:
        case kSFX8R8G8B8:
            return 4;
        case kSFR5G6B5:
        case kSFX1R5G5B5:
        case kSFA1R5G5B5:
        case kSFX4R4G4B4:
        case kSFA4R4G4B4:
        case kSFA8L8:
        case kSFU8V8:
        case kSFU5V5L6:
            return 2;
        case kSFPalette4:
        case kSFPalette8:
        case kSFL8:
        case kSFR3G3B2:
        case kSFA8:
            return 1;
        // Compressed formats end up here too, as they are stored in blocks and not pixel by pixel.
        default:
            ZV_THROW(kErrorPowerOfTwo, "no byte size for the surface format");
    }
}

int32_t RoundUpToPowerOfTwo(int32_t n)
{
    if (n <= 0)
        return 1;
    // 2^30 is the largest power of two an int32_t holds; past it the doubling below would
    // overflow. Exact powers stay as they are: 8 gives 8, 9 gives 16.
    ZV_CHECK(n <= (1 << 30), kErrorPowerOfTwo, "no power of two that large");
    int32_t power = 1;
    while (power < n)
        power <<= 1;
    return power;
}

int32_t RoundDownToPowerOfTwo(int64_t n)
{
    if (n <= 0)
        return 1;
    ZV_CHECK(n < (int64_t{1} << 31), kErrorPowerOfTwo, "no power of two that large");
    int32_t power = 1;
    // Doubled in 64 bits, because twice 2^30 no longer fits in 32. For 600 the loop ends at 512,
    // since 1024 is too large.
    while (static_cast<int64_t>(power) * 2 <= n)
        power <<= 1;
    return power;
}

// Sizes go to multiples of four, then powers of two, then square, then into the device's limits.
// With only the power-of-two rule set, 301 x 600 first becomes 304 x 600; before the limits, mode
// 0 then gives 256 x 512, mode 1 gives 512 x 1024 and mode 2 gives 512 x 512.
void AdjustSize(int32_t& width, int32_t& height, int32_t mode)
{
    const DX7DeviceDesc desc = GetDeviceDesc();
    width = (std::max(width, 0) + 3) / 4 * 4;
    height = (std::max(height, 0) + 3) / 4 * 4;
    if ((desc.triCaps.textureCaps & kTextureCapsPow2) != 0) {
        const auto round = [mode](int32_t n) {
            if (mode == 0)
                return RoundDownToPowerOfTwo(n);
            if (mode == 1 || n <= 512)
                return RoundUpToPowerOfTwo(n);
            return RoundDownToPowerOfTwo(n);
        };
        width = round(width);
        height = round(height);
    }
    if ((desc.triCaps.textureCaps & kTextureCapsSquareOnly) != 0)
        width = height = std::max(width, height);
    const auto clamp = [](int32_t n, uint32_t minimum, uint32_t maximum) {
        if (n <= static_cast<int64_t>(minimum))
            return static_cast<int32_t>(minimum);
        // A maximum of 0 counts as no upper limit; without that test, sizes above the minimum
        // would become 0.
        if (maximum != 0 && n >= static_cast<int64_t>(maximum))
            return static_cast<int32_t>(maximum);
        return n;
    };
    width = clamp(width, desc.minTextureWidth, desc.maxTextureWidth);
    height = clamp(height, desc.minTextureHeight, desc.maxTextureHeight);
}

// Returns a copy, so the caller can read it after the lock is released.
DX7DeviceDesc GetDeviceDesc()
{
    std::lock_guard hold(Shared().lock);
    return Shared().desc;
}

void ResetForTest()
{
    std::lock_guard hold(Shared().lock);
    Shared().supported.fill(false);
    Shared().initialized = false;
    Shared().desc = DX7DeviceDesc();
}

void SetForTest(const bool (&supported)[23], const DX7DeviceDesc& desc)
{
    std::lock_guard hold(Shared().lock);
    std::copy(std::begin(supported), std::end(supported), Shared().supported.begin());
    Shared().desc = desc;
    Shared().initialized = true;
}

}  // namespace DX7TextureType
