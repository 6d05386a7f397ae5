// The software back end's textures: 32-bit pixels in system memory with the
// mip chain the program makes, bound to the rasteriser's stages by Apply.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/Texture.h"
#include "render/TextureManager.h"

class CRasterizerBinding;

class CSWTexture final : public CTexture {
public:
    static constexpr int32_t kMaxLevels = 13;
    static constexpr int32_t kMaxSide = 4096;
    static constexpr int32_t kMinSide = 64;

    explicit CSWTexture(const CRasterizerBinding& binding) : m_Binding(binding) {}
    ~CSWTexture() override = default;

    // Sides must be powers of two (kErrorGeneric otherwise); with mipmaps on,
    // each level down to a side of 2 is resampled from level 0.
    void Create(CImageBuffer& image, int32_t kind) override;
    void Release() override;
    // The rasteriser reads the pixels where they are: they stay owned here.
    void Apply(int32_t stage) override;
    void Disable(int32_t stage) override;
    int32_t GetMinWidth() const override { return kMinSide; }
    int32_t GetMaxWidth() const override { return kMaxSide; }
    int32_t GetMinHeight() const override { return kMinSide; }
    int32_t GetMaxHeight() const override { return kMaxSide; }

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    // Level pixels, null when the level is absent.
    const uint32_t* GetLevel(int32_t level) const;

private:
    const CRasterizerBinding& m_Binding;
    std::vector<uint32_t> m_Levels[kMaxLevels];
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};

class CSWTextureManager final : public CTextureManager {
public:
    explicit CSWTextureManager(const CRasterizerBinding& binding) : m_Binding(binding) {}

protected:
    std::unique_ptr<CTexture> NewTexture() override { return std::make_unique<CSWTexture>(m_Binding); }

private:
    const CRasterizerBinding& m_Binding;
};
