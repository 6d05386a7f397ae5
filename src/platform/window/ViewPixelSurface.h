// The picture of a player view that is drawn without the view's GL window:
// the software rasteriser's frames and our Direct3D 7 layer's primary surface
// are written here on a player's control thread, and the GUI thread paints
// the last picture. Each view registers its surface under the window handle
// its players draw into, so that the render contexts find it by that handle.
//
// The surface also says which of the view's two pages shows the
// presentation: the pixels once a frame was written here, the GL window once
// a GL context was bound to it (ShowGL).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "render/soft/SoftPresentTarget.h"
#include "render/soft/SoftRasterizer.h"

class CViewPixelSurface final : public IRasterWindow {
public:
    // repaint: the pixels changed. showPixels: the pixels (true) or the GL
    // window (false) now show the presentation; called only on a change.
    // Both are called on the drawing thread, outside the surface's lock.
    // showingPixels: the pixels show the presentation from the start.
    CViewPixelSurface(std::function<void()> repaint, std::function<void(bool)> showPixels, bool showingPixels = false);

    // Drawing thread: the pixels (32-bit ARGB, top row first) stay locked
    // until UnlockPixels; false while the view has no size.
    bool LockPixels(RasterSurface& surface) override;
    void UnlockPixels() override;
    // A GL context now draws into the view's window.
    void ShowGL();
    bool IsShowingPixels() const { return m_ShowingPixels.load(); }

    // GUI thread: the view's client size. New pixels are opaque black; the
    // old picture keeps its place until the next frame.
    void Resize(int32_t width, int32_t height);
    // Any thread: reads the picture under the surface's lock.
    void Read(const std::function<void(const uint32_t* pixels, int32_t width, int32_t height)>& read) const;

private:
    std::function<void()> m_Repaint;
    std::function<void(bool)> m_ShowPixels;
    std::atomic<bool> m_ShowingPixels{false};
    mutable std::mutex m_Lock;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    std::vector<uint32_t> m_Pixels;
};

// The views' surfaces by the window handle their players are given.
void RegisterViewPixelSurface(WindowHandle window, std::shared_ptr<CViewPixelSurface> surface);
void UnregisterViewPixelSurface(WindowHandle window);
std::shared_ptr<CViewPixelSurface> FindViewPixelSurface(WindowHandle window);
// The same lookup as the software render contexts take it: a view's surface,
// null once the view is gone.
ISoftPresentTargets& GetViewPresentTargets();
