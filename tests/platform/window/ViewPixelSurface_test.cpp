#include "platform/window/ViewPixelSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/window/ViewPixelFrames.h"

namespace {

struct CNotes {
    std::atomic<int32_t> repaints{0};
    std::vector<bool> shown;  // the drawing thread's only
};

std::shared_ptr<CViewPixelSurface> MakeSurface(CNotes& notes)
{
    return std::make_shared<CViewPixelSurface>([&notes] { ++notes.repaints; },
                                               [&notes](bool pixels) { notes.shown.push_back(pixels); });
}

std::vector<uint32_t> Picture(const CViewPixelSurface& surface, int32_t& width, int32_t& height)
{
    std::vector<uint32_t> copy;
    surface.Read([&](const uint32_t* pixels, int32_t w, int32_t h) {
        width = w;
        height = h;
        if (pixels != nullptr)
            copy.assign(pixels, pixels + static_cast<size_t>(w) * h);
    });
    return copy;
}

// Every frame asks for a repaint; only a change of page is told, and a GL
// context binding the window is one.
TEST(ViewPixelSurface, FramesAskForRepaintsAndTheFirstShowsThePixelPage)
{
    CNotes notes;
    auto surface = MakeSurface(notes);
    RasterSurface none;
    EXPECT_FALSE(surface->LockPixels(none));  // no size yet: nothing to draw into
    surface->Resize(4, 3);
    PresentColour(*surface, 0xFF112233u);
    PresentColour(*surface, 0xFF112233u);
    EXPECT_EQ(notes.repaints.load(), 2);
    EXPECT_EQ(notes.shown, std::vector<bool>{true});
    surface->ShowGL();
    surface->ShowGL();
    PresentColour(*surface, 0xFF112233u);
    EXPECT_EQ(notes.shown, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(surface->IsShowingPixels());
}

// A resize keeps the picture where it was and makes the new part black.
TEST(ViewPixelSurface, AResizeKeepsThePictureInPlace)
{
    CNotes notes;
    auto surface = MakeSurface(notes);
    surface->Resize(2, 2);
    PresentColour(*surface, 0xFF00FF00u);
    surface->Resize(3, 1);
    int32_t width = 0, height = 0;
    EXPECT_EQ(Picture(*surface, width, height), (std::vector<uint32_t>{0xFF00FF00u, 0xFF00FF00u, 0xFF000000u}));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 1);
    surface->Resize(-5, 4);
    Picture(*surface, width, height);
    EXPECT_EQ(width, 0);
}

TEST(ViewPixelSurface, ARegisteredSurfaceIsFoundByItsWindowUntilItsViewGoes)
{
    CNotes notes;
    auto surface = MakeSurface(notes);
    constexpr WindowHandle kWindow = 0x5150;
    EXPECT_EQ(GetViewPresentTargets().FindPresentTarget(kWindow), nullptr);
    RegisterViewPixelSurface(kWindow, surface);
    EXPECT_EQ(FindViewPixelSurface(kWindow), surface);
    EXPECT_EQ(GetViewPresentTargets().FindPresentTarget(kWindow), surface.get());
    UnregisterViewPixelSurface(kWindow);
    EXPECT_EQ(FindViewPixelSurface(kWindow), nullptr);
    UnregisterViewPixelSurface(kWindow);
}

// A drawing thread presents whole frames while the GUI thread paints and
// resizes: every picture painted is one frame, never half of two.
TEST(ViewPixelSurface, TheGuiThreadNeverPaintsAHalfWrittenFrame)
{
    CNotes notes;
    auto surface = MakeSurface(notes);
    surface->Resize(64, 48);
    std::atomic<bool> done{false};
    std::thread drawing([&] {
        for (uint32_t frame = 0; frame < 300; ++frame)
            PresentColour(*surface, 0xFF000000u | frame);
        done = true;
    });
    int32_t mixed = 0;
    for (int32_t round = 0; !done; ++round) {
        if (round % 50 == 0)
            surface->Resize(64 + round % 3, 48);
        surface->Read([&](const uint32_t* pixels, int32_t width, int32_t height) {
            if (pixels == nullptr)
                return;
            // A frame fills the whole surface it was drawn into: only pixels
            // a resize added since then (black) may differ from its first.
            const uint32_t first = pixels[0];
            for (int32_t i = 0; i < width * height; ++i)
                if (pixels[i] != first && pixels[i] != 0xFF000000u)
                    ++mixed;
        });
    }
    drawing.join();
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(notes.repaints.load(), 300);
}

}  // namespace
