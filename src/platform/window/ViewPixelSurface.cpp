/*
 * Keeps a picture in memory that a drawing thread fills between LockPixels and UnlockPixels, while
 * Resize replaces the buffer and Read hands it out, all under one mutex. UnlockPixels and ShowGL
 * also swap an atomic flag that says whether pixels or GL are showing, and report it only when it
 * changes. A map with its own lock finds surfaces by window handle for the present targets.
 */
#include "platform/window/ViewPixelSurface.h"

#include <algorithm>
#include <map>
#include <utility>

#include "foundation/threads/StartupMarks.h"

CViewPixelSurface::CViewPixelSurface(std::function<void()> repaint, std::function<void(bool)> showPixels,
                                     bool showingPixels)
    : m_Repaint(std::move(repaint)), m_ShowPixels(std::move(showPixels)), m_ShowingPixels(showingPixels)
{
}

bool CViewPixelSurface::LockPixels(RasterSurface& surface)
{
    m_Lock.lock();
    // On success the mutex stays held past the return, and UnlockPixels releases it. With no
    // pixels it is released here, so a caller that gets false must not call UnlockPixels.
    if (m_Pixels.empty()) {
        m_Lock.unlock();
        return false;
    }
    // The last value is the row pitch in bytes: 100 pixels of 4 bytes make 400.
    surface = {m_Pixels.data(), m_Width, m_Height, m_Width * 4};
    return true;
}

void CViewPixelSurface::UnlockPixels()
{
    // Released before the callbacks, because the mutex is not recursive and a callback that calls
    // Read would otherwise deadlock.
    m_Lock.unlock();
    MarkStartup("frame");
    // The exchange returns the previous value, so only the first frame after GL was showing gets
    // through.
    if (!m_ShowingPixels.exchange(true) && m_ShowPixels)
        m_ShowPixels(true);
    if (m_Repaint)
        m_Repaint();
}

void CViewPixelSurface::ShowGL()
{
    if (m_ShowingPixels.exchange(false) && m_ShowPixels)
        m_ShowPixels(false);
}

void CViewPixelSurface::Resize(int32_t width, int32_t height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    std::lock_guard hold(m_Lock);
    if (width == m_Width && height == m_Height)
        return;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF000000u);
    const int32_t rows = std::min(height, m_Height);
    const int32_t columns = std::min(width, m_Width);
    // Copied row by row because the row offsets change with the width: growing from 4 to 6 columns
    // moves row 2 from index 8 to 12.
    for (int32_t y = 0; y < rows; ++y)
        std::copy_n(m_Pixels.begin() + static_cast<ptrdiff_t>(y) * m_Width, columns,
                    pixels.begin() + static_cast<ptrdiff_t>(y) * width);
    m_Pixels = std::move(pixels);
    m_Width = width;
    m_Height = height;
}

void CViewPixelSurface::Read(const std::function<void(const uint32_t*, int32_t, int32_t)>& read) const
{
    std::lock_guard hold(m_Lock);
    read(m_Pixels.empty() ? nullptr : m_Pixels.data(), m_Width, m_Height);
}

namespace {

struct CSurfaceRegistry {
    std::mutex lock;
    std::map<WindowHandle, std::shared_ptr<CViewPixelSurface>> surfaces;
};

CSurfaceRegistry& Registry()
{
    static CSurfaceRegistry registry;
    return registry;
}

class CViewPresentTargets final : public ISoftPresentTargets {
public:
    // The registry keeps the surface alive until the view unregisters it,
    // which happens only after the view's player is gone.
    IRasterWindow* FindPresentTarget(WindowHandle window) override { return FindViewPixelSurface(window).get(); }
};

}  // namespace

void RegisterViewPixelSurface(WindowHandle window, std::shared_ptr<CViewPixelSurface> surface)
{
    CSurfaceRegistry& registry = Registry();
    std::lock_guard hold(registry.lock);
    registry.surfaces[window] = std::move(surface);
}

void UnregisterViewPixelSurface(WindowHandle window)
{
    // Declared before the guard and so destroyed after it: if this is the last reference, the
    // surface is freed with the registry unlocked.
    std::shared_ptr<CViewPixelSurface> gone;
    CSurfaceRegistry& registry = Registry();
    std::lock_guard hold(registry.lock);
    if (auto found = registry.surfaces.find(window); found != registry.surfaces.end()) {
        gone = std::move(found->second);
        registry.surfaces.erase(found);
    }
}

std::shared_ptr<CViewPixelSurface> FindViewPixelSurface(WindowHandle window)
{
    CSurfaceRegistry& registry = Registry();
    std::lock_guard hold(registry.lock);
    auto found = registry.surfaces.find(window);
    return found != registry.surfaces.end() ? found->second : nullptr;
}

ISoftPresentTargets& GetViewPresentTargets()
{
    static CViewPresentTargets targets;
    return targets;
}
