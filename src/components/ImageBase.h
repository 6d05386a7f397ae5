// The base of the image-like components (image and video): what materials
// and layers use of an image. A material orders its textures by the image's
// texture-order key and MappingType, and asks each whether it takes part as
// a texture source and whether it carries transparency.
#pragma once

#include <cstdint>

#include "components/Asset.h"

class CImageBase : public CAsset {
public:
    CImageBase* AsImage() override { return this; }
    const CImageBase* AsImage() const override { return this; }

    // Kept by the material that holds the image: -1 when attached, then 0,
    // or 1 for MappingType 2, so that those come last.
    int32_t GetTextureOrderKey() const { return m_TextureOrderKey; }
    void SetTextureOrderKey(int32_t key) { m_TextureOrderKey = key; }

    // Property 118.
    int32_t GetMappingType() const;
    void SetMappingType(int32_t type);

    // Whether the image is drawn as one of its material's textures.
    virtual bool IsTextureSource() const { return true; }
    // Whether its pixels carry transparency, so that the surface must blend.
    virtual bool HasTransparency() const { return false; }

protected:
    CImageBase(const CString& typeName, int32_t typeCode);

private:
    int32_t m_TextureOrderKey = 0;
};
