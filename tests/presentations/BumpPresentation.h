// A presentation with a bump layer, written by the system's writer: a white
// emissive quad whose material has a red and white checker and, when bumped,
// a du/dv map before it whose pairs ripple out from its centre, so that the
// checker behind it is drawn rippled. Both maps are kept losslessly.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "presentations/PrimitivePresentations.h"
#include "presentations/TraceFixtures.h"
#include "render/DuDvPixels.h"

namespace bumptest {

constexpr int32_t kTexels = 64;  // both maps' side
constexpr int32_t kCells = 8;    // checker cells a side

inline primitivetest::CTextureLayer Checker()
{
    imagecheck::CRgbImage png{kTexels, kTexels, std::vector<uint8_t>(kTexels * kTexels * 3)};
    for (int32_t y = 0; y < kTexels; ++y)
        for (int32_t x = 0; x < kTexels; ++x) {
            const bool white = (x / (kTexels / kCells) + y / (kTexels / kCells)) % 2 == 0;
            uint8_t* at = &png.rgb[static_cast<size_t>(y * kTexels + x) * 3];
            at[0] = 255, at[1] = white ? 255 : 0, at[2] = white ? 255 : 0;
        }
    return primitivetest::TextureOf(png);
}

// Offsets of up to 10 / 127 of the texture along the ripple's slope: rings
// 16 texels apart around the map's centre.
inline std::vector<DuDvPair> RipplePairs()
{
    std::vector<DuDvPair> pairs;
    for (int32_t y = 0; y < kTexels; ++y)
        for (int32_t x = 0; x < kTexels; ++x) {
            const double dx = x + 0.5 - kTexels / 2.0, dy = y + 0.5 - kTexels / 2.0;
            const double r = std::sqrt(dx * dx + dy * dy);
            const double slope = 10.0 * std::cos(r * 2.0 * 3.14159265358979 / 16.0);
            pairs.emplace_back(static_cast<int8_t>(std::lround(slope * dx / r)),
                               static_cast<int8_t>(std::lround(slope * dy / r)));
        }
    return pairs;
}

// A size x size presentation; the quad, scaled up, covers most of it.
inline std::vector<uint8_t> BumpQuadPresentation(bool bumped, int32_t size)
{
    std::vector<primitivetest::CTextureLayer> layers;
    if (bumped)
        layers.push_back({kTexels, kTexels, DuDvImagePixels(kTexels, RipplePairs()), 8});
    layers.push_back(Checker());
    auto root = primitivetest::PrimitiveTree(size, kPrimitivePlane, CRotation(), {255, 255, 255, 255}, layers);
    primitivetest::ScaleModel(*root, CVector3(3.0f, 3.0f, 1.0f));
    return loadtest::WriteFile(*root);
}

}  // namespace bumptest
