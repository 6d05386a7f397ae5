/*
 * Shared half of a back end's texture: re-upload as release and create, filter settings,
 * power-of-two rounding.
 */
#include "render/Texture.h"

#include "media/buffers/ImageBuffer.h"

void CTexture::Recreate(CImageBuffer& image, int32_t kind)
{
    Release();
    Create(image, kind);
}

int32_t CTexture::ReadImageSettings(const CImageBuffer& image)
{
    m_MipMapMode = image.GetMipMapMode();
    m_LodBias = image.GetMipMapLODBias();
    const int32_t degree = image.GetAnisotropyDegree();
    if (degree >= 0 && degree <= 3)
        m_Anisotropy = 1 << degree;
    return degree;
}

int32_t CTexture::RoundUpPow2(int32_t n)
{
    for (int32_t i = 0; i < 20; ++i) {
        // Traced: 4 first fits 2..4 and gives 4, 5 gives 8, and 1 gives 2.
        const int32_t low = 1 << i;
        const int32_t high = low << 1;
        if (n >= low && n <= high)
            return high;
    }
    return 0;
}
