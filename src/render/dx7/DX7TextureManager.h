// Direct3D 7 textures: each image buffer's pixels in a texture surface of
// the current DirectDraw object, set on a stage of the device. The manager
// receives the device from the context (IDX7DeviceListener) and hands it to
// the textures it makes.
#pragma once

#include <cstdint>
#include <memory>

#include "render/Texture.h"
#include "render/TextureManager.h"
#include "render/dx7/DX7DeviceSet.h"

class CDX7Texture : public CTexture {
public:
    static constexpr uint32_t kErrorNoDevice = 0x80043AA0u;
    static constexpr uint32_t kErrorBadImage = 0x80004005u;
    static constexpr uint32_t kErrorCreateSurface = 0x80043AF8u;
    static constexpr uint32_t kErrorLock = 0x80043AF9u;

    explicit CDX7Texture(const DX7DeviceSet* const& device) : m_DeviceSet(device) {}

    void Create(CImageBuffer& image, int32_t kind) override;
    void Release() override;
    void Apply(int32_t stage) override;
    void Disable(int32_t stage) override;
    int32_t GetMinWidth() const override { return 1; }
    int32_t GetMaxWidth() const override;
    int32_t GetMinHeight() const override { return 1; }
    int32_t GetMaxHeight() const override;

    IDX7Surface* GetSurface() const { return m_Surface.get(); }

private:
    // The manager's current set (may change between frames).
    const DX7DeviceSet* const& m_DeviceSet;
    std::shared_ptr<IDX7Surface> m_Surface;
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
