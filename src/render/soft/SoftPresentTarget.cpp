/*
 * Holds a frame in a vector; Resize clamps negative sides to 0 and replaces the pixels, so
 * pointers from an earlier LockPixels must not be used afterwards.
 */
#include "render/soft/SoftPresentTarget.h"

#include <algorithm>

void CMemoryPresentTarget::Resize(int32_t width, int32_t height)
{
    m_Width = std::max(width, 0);
    m_Height = std::max(height, 0);
    m_Pixels.assign(static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height), 0xFF000000u);
}

bool CMemoryPresentTarget::LockPixels(RasterSurface& surface)
{
    if (m_Pixels.empty())
        return false;
    surface = {m_Pixels.data(), m_Width, m_Height, m_Width * 4};
    return true;
}
