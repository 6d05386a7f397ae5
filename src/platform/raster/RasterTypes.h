// The raster core's inner records: vertices on their way to the screen, the
// texture stages and the per-pixel state one draw works with.
#pragma once

#include <array>
#include <cstdint>

namespace raster {

constexpr int kStages = 2;
constexpr int kMaxLevels = 13;

// Attributes carried from the vertices to the pixels, in this order.
enum Attribute { kRed, kGreen, kBlue, kAlpha, kU0, kV0, kU1, kV1, kFog, kAttributeCount };

// A vertex in clip space (x, y, z, w after the concatenated transform; z
// from 0 at the near plane to w at the far plane), colours 0..255.
struct ClipVertex {
    float x = 0, y = 0, z = 0, w = 1;
    std::array<float, kAttributeCount> a{};
};

// A vertex on the screen: pixels, depth 0..1, 1 / w, and the attributes
// divided by w so that they interpolate linearly across the screen.
struct ScreenVertex {
    float x = 0, y = 0, z = 0, invW = 1;
    std::array<float, kAttributeCount> a{};
};

struct MipLevel {
    const uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

struct TextureStage {
    std::array<MipLevel, kMaxLevels> levels{};
    int32_t levelCount = 0;     // 0: no texture bound
    int32_t pendingLevels = 0;  // levels named by BeginTextureDefinition
    bool bilinear = false;
    bool clamp = false;
    float lodBias = 0;
    int32_t texCoordIndex = 0;
    bool hasMatrix = false;
    std::array<float, 16> matrix{};
    int32_t colorOp = 2, colorArgument = 0, colorInput = 0;
    int32_t alphaOp = 2, alphaArgument = 0, alphaInput = 0;
};

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    bool Empty() const { return right <= left || bottom <= top; }
};

// What one triangle or line is drawn with, fixed before its pixels.
struct PixelState {
    uint32_t* color = nullptr;
    int32_t colorPitch = 0;  // in pixels
    uint16_t* depth = nullptr;
    int32_t depthPitch = 0;  // in depth values
    Rect scissor;
    bool depthTest = false;
    bool depthWrite = false;
    int32_t compare = 4;
    bool blend = false;
    int32_t sourceFactor = 1;
    int32_t destFactor = 0;
    bool fog = false;
    uint32_t fogColor = 0;
    uint32_t tfactor = 0xFFFFFFFFu;
    std::array<const TextureStage*, kStages> stages{};
    std::array<bool, kStages> textured{};  // false: the stage passes its chosen input on
    bool mipmaps = false;                  // a level per polygon, else level 0
    float depthBias = 0;
};

}  // namespace raster
