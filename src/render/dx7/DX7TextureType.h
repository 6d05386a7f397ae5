// Which surface formats the Direct3D 7 device takes as textures, the
// device's texture capabilities and size rules, and the fallback formats of
// each format an image can have. One record per process, filled by the first
// device that asks (under a lock: contexts on several control threads may
// initialise at once) and never cleared.
#pragma once

#include <cstdint>

#include "render/dx7/DX7Device.h"
#include "zmfile/image/ImagePixelFormat.h"

namespace DX7TextureType {

inline constexpr uint32_t kErrorNoDevice = 0x80043AA0u;
inline constexpr uint32_t kErrorEnumeration = 0x80043B20u;
inline constexpr uint32_t kErrorCaps = 0x80043B21u;
inline constexpr uint32_t kErrorCode = 0x80043B22u;
inline constexpr uint32_t kErrorNoFormat = 0x80043AF6u;
inline constexpr uint32_t kErrorNoFallback = 0x80043AF5u;
inline constexpr uint32_t kErrorPowerOfTwo = 0x80043AC8u;

// Triangle texture capabilities read here.
inline constexpr uint32_t kTextureCapsPow2 = 0x2;
inline constexpr uint32_t kTextureCapsSquareOnly = 0x20;

// Fills the record from the device's texture formats and capabilities,
// once per process; later calls return at once.
void Initialize(IDX7Device* device);
bool IsInitialized();
bool IsSupported(int32_t code);
// The first supported candidate of the record's fallback row.
void ChooseSupportedFormat(ImagePixelFormat& format);
int32_t BytesPerPixel(int32_t code);
int32_t RoundUpToPowerOfTwo(int32_t n);
int32_t RoundDownToPowerOfTwo(int64_t n);
// Mode 0 rounds down, 1 up, others up to 512 and down above.
void AdjustSize(int32_t& width, int32_t& height, int32_t mode);
// The device description read at initialisation.
DX7DeviceDesc GetDeviceDesc();

// Tests start again from nothing, or set the record directly.
void ResetForTest();
void SetForTest(const bool (&supported)[23], const DX7DeviceDesc& desc);

}  // namespace DX7TextureType
