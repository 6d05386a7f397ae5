// OpenGL textures made from image buffers, and the manager that caches them.
// Image buffers hold 4-byte pixels in blue, green, red, alpha order with
// power-of-two sides, which GL takes directly through its BGRA path; a bump
// map's du/dv pairs, packed two bytes a pixel at the start of them, go up in
// the bump extension's own format where the driver has one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/Texture.h"
#include "render/TextureManager.h"
#include "zmfile/image/ImagePixelFormat.h"

class CGLTexture : public CTexture {
public:
    // A side that is not a power of two, or one the driver does not take.
    static constexpr uint32_t kErrorBadSize = 0x80004005u;

    CGLTexture();
    ~CGLTexture() override;

    void Create(CImageBuffer& image, int32_t kind) override;
    // New pixels of the same shape go into the texture in place (a video's
    // frames): the driver neither frees nor makes a texture for each.
    void Recreate(CImageBuffer& image, int32_t kind) override;
    void Release() override;
    // The filtering of the currently active texture unit; the caller selected it.
    void Apply(int32_t stage) override;
    void Disable(int32_t stage) override;
    int32_t GetMinWidth() const override { return 64; }
    int32_t GetMaxWidth() const override { return m_MaxWidth; }
    int32_t GetMinHeight() const override { return 64; }
    int32_t GetMaxHeight() const override { return m_MaxHeight; }

    uint32_t GetName() const { return m_TextureName; }

private:
    void Upload(const std::vector<uint8_t>& pixels, const ImagePixelFormat& format, int32_t kind);

    uint32_t m_TextureName = 0;
    int32_t m_FormatCode = -1;  // of the pixels uploaded last
    int32_t m_Kind = -1;
    int32_t m_MaxWidth = 0;
    int32_t m_MaxHeight = 0;
};

class CGLTextureManager : public CTextureManager {
protected:
    std::unique_ptr<CTexture> NewTexture() override { return std::make_unique<CGLTexture>(); }
};
