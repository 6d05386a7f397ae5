// Direct3D 7 textures: each image buffer's pixels in a texture surface of
// the current DirectDraw object, in the first format of the image format's
// fallback row that the device takes, at the size the device's rules give
// (DX7TextureType.h); pixels are converted and scaled into that surface
// within its bounds and the image's. The manager receives the device from the
// context (IDX7DeviceListener); its textures read the set through it, so they
// follow every new device.
#pragma once

#include <cstdint>
#include <memory>

#include "render/Texture.h"
#include "render/TextureManager.h"
#include "render/dx7/DX7DeviceSet.h"
#include "zmfile/image/ImagePixelFormat.h"

class CDX7Texture : public CTexture {
public:
    static constexpr uint32_t kErrorNoDevice = 0x80043AA0u;
    static constexpr uint32_t kErrorBadSize = 0x80004005u;
    static constexpr uint32_t kErrorPixelFormat = 0x80043AF7u;
    static constexpr uint32_t kErrorCreateSurface = 0x80043AF8u;
    static constexpr uint32_t kErrorDescribe = 0x80043AE8u;
    static constexpr uint32_t kErrorLock = 0x80043AF9u;
    static constexpr uint32_t kErrorUnlock = 0x80043AFAu;
    static constexpr int32_t kKindBump = 8;

    explicit CDX7Texture(const DX7DeviceSet* const& device) : m_DeviceSet(device) {}
    ~CDX7Texture() override { Release(); }

    void Create(CImageBuffer& image, int32_t kind) override;
    void Release() override;
    void Apply(int32_t stage) override;
    void Disable(int32_t stage) override;
    int32_t GetMinWidth() const override { return m_MinWidth; }
    int32_t GetMaxWidth() const override { return m_MaxWidth; }
    int32_t GetMinHeight() const override { return m_MinHeight; }
    int32_t GetMaxHeight() const override { return m_MaxHeight; }

    IDX7Surface* GetSurface() const { return m_Surface.get(); }
    // The surface's format code and size.
    const ImagePixelFormat& GetSurfaceFormat() const { return m_SurfaceFormat; }

private:
    void Upload(CImageBuffer& image, int32_t kind);
    void CreateSurface(ImagePixelFormat& format);
    // Level 0 from the image, then every level of the surface's mip chain
    // from the image made smaller, one level at a time.
    void FillLevels(const std::vector<uint8_t>& pixels, const ImagePixelFormat& image);
    // One level: the pixels converted and scaled into it as needed.
    void FillLevel(IDX7Surface& surface, const uint8_t* pixels, size_t byteCount, const ImagePixelFormat& image);
    void CreateBumpSurface(const std::vector<uint8_t>& pixels, int32_t width, int32_t height);
    bool IsHardwareDevice() const;

    // The manager's current set (it changes with the device).
    const DX7DeviceSet* const& m_DeviceSet;
    ImagePixelFormat m_Format;
    ImagePixelFormat m_SurfaceFormat;
    std::shared_ptr<IDX7Surface> m_Surface;
    int32_t m_MinWidth = 64;
    int32_t m_MaxWidth = 512;
    int32_t m_MinHeight = 64;
    int32_t m_MaxHeight = 512;
};

class CDX7TextureManager : public CTextureManager, public IDX7DeviceListener {
public:
    void SetDevice(const DX7DeviceSet* set) override { m_DeviceSet = set; }
    const DX7DeviceSet* GetDeviceSet() const { return m_DeviceSet; }

protected:
    std::unique_ptr<CTexture> NewTexture() override { return std::make_unique<CDX7Texture>(m_DeviceSet); }

private:
    const DX7DeviceSet* m_DeviceSet = nullptr;
};
