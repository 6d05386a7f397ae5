// Where a software render context shows its frames. On screen the desktop
// side answers with the view's image surface; headless, a context keeps its
// frames in memory (CMemoryPresentTarget).
#pragma once

#include <cstdint>
#include <vector>

#include "playback/player/RenderContext.h"
#include "render/soft/SoftRasterizer.h"

class ISoftPresentTargets {
public:
    virtual ~ISoftPresentTargets() = default;
    // The window's pixels, or null once the window is gone. The target
    // stays valid while the window lives; asked on the control thread.
    virtual IRasterWindow* FindPresentTarget(WindowHandle window) = 0;
};

// A window's pixels in memory, 32-bit ARGB, top row first.
class CMemoryPresentTarget final : public IRasterWindow {
public:
    // New pixels are opaque black; the old ones go.
    void Resize(int32_t width, int32_t height);
    bool LockPixels(RasterSurface& surface) override;
    void UnlockPixels() override {}

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    const std::vector<uint32_t>& GetPixels() const { return m_Pixels; }

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    std::vector<uint32_t> m_Pixels;
};
