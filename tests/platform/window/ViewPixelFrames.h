// A frame as a drawing thread writes one into a view's pixels: all one colour.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "platform/window/ViewPixelSurface.h"

inline void PresentColour(CViewPixelSurface& surface, uint32_t argb)
{
    RasterSurface pixels;
    ASSERT_TRUE(surface.LockPixels(pixels));
    for (int32_t y = 0; y < pixels.height; ++y)
        std::fill_n(pixels.pixels + static_cast<size_t>(y) * (pixels.pitch / 4), pixels.width, argb);
    surface.UnlockPixels();
}
