/*
 * Draws small scenes through the software rasteriser into memory and compares pixels, coverage
 * masks and depth values with known results. The usual path is a RasterTestFrame, states set on
 * its core, a draw, then a read through Pixel, Mask or Depth; a frame not yet drawn on reads
 * 0xFF000000, by which many checks tell drawn from empty. States stay on a core between draws, so
 * case loops make a new frame each time round. Where no constant would do, the expected result is
 * computed in double or taken from a second draw by another path. Buffers, blits and start-up use
 * a bare CRasterCore.
 */
#include "platform/raster/RasterCore.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/raster/RasterTestFrame.h"

namespace {

// ---- coverage ----

struct CoverageCase {
    const char* name;
    std::vector<TestVertex> vertices;  // triangles, in pixels
    // One string per row of the frame, top row first, with '#' for a drawn pixel.
    std::vector<std::string> expected;
};

// Centres lying exactly on an edge belong to the triangle only on its top
// and left edges, so that neighbours never both or neither draw them.
TEST(RasterCoreTest, CoveredPixelsFollowTheTopLeftRule)
{
    // In the first case row 1 has its centres at y = 1.5, where the hypotenuse stands at x = 3.5.
    // Centre 0.5 lies on the left edge and is kept, 3.5 lies on the right one and is dropped,
    // which leaves pixels 0 to 2: "###.....".
    const CoverageCase cases[] = {
        {"edges through centres, hypotenuse on the lower right",
         {At(0.5f, 0.5f, 0), At(4.5f, 0.5f, 0), At(0.5f, 4.5f, 0)},
         {"####....", "###.....", "##......", "#.......", "........", "........"}},
        {"the same, the other winding",
         {At(0.5f, 0.5f, 0), At(0.5f, 4.5f, 0), At(4.5f, 0.5f, 0)},
         {"####....", "###.....", "##......", "#.......", "........", "........"}},
        {"right edge through centres is left out, the diagonal on the left kept",
         {At(0.5f, 0.5f, 0), At(4.5f, 0.5f, 0), At(4.5f, 4.5f, 0)},
         {"####....", ".###....", "..##....", "...#....", "........", "........"}},
        {"bottom edge through centres is left out",
         {At(2.5f, 0.5f, 0), At(6.5f, 4.5f, 0), At(-1.5f, 4.5f, 0)},
         {"........", ".##.....", "####....", "#####...", "........", "........"}},
        {"a sliver thinner than a pixel between centres draws nothing",
         {At(1.1f, 1.0f, 0), At(1.4f, 1.0f, 0), At(1.2f, 5.0f, 0)},
         {"........", "........", "........", "........", "........", "........"}},
    };
    for (const CoverageCase& c : cases) {
        SCOPED_TRACE(c.name);
        RasterTestFrame frame(8, 6);
        frame.Triangle(c.vertices[0], c.vertices[1], c.vertices[2]);
        EXPECT_EQ(frame.Mask(), c.expected);
    }
}

// Adding one per draw shows every pixel of a square cut along a diagonal
// through pixel centres, and of a fan around a centre, drawn exactly once.
TEST(RasterCoreTest, TrianglesSharingEdgesCoverEachPixelOnce)
{
    RasterTestFrame frame(8, 8);
    frame.core.BlendEnable();
    frame.core.SetSrcBlend(RasterCode::kBlendOne);
    frame.core.SetDestBlend(RasterCode::kBlendOne);
    // With the depth test on, a pixel drawn twice could be rejected the second time, and the
    // overlap this test looks for would stay hidden.
    frame.core.ZDisable();
    frame.Clear(0);
    // Only the lowest bit of blue is set, so with one-plus-one blending the pixel's value counts
    // its draws: 0 is a gap, 2 an overlap.
    const uint32_t one = 0x00000001u;
    frame.Draw({At(1, 1, 0, one), At(7, 1, 0, one), At(7, 7, 0, one), At(1, 7, 0, one)}, {0, 1, 2, 0, 2, 3});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(frame.Pixel(x, y), (x >= 1 && x < 7 && y >= 1 && y < 7) ? 1u : 0u) << x << "," << y;

    // The counts start again from 0. The fan's hub (3.5, 3.5) is itself a pixel centre shared by
    // four triangles, and exactly one of them may draw it.
    frame.Clear(0);
    frame.Draw({At(3.5f, 3.5f, 0, one), At(0, 0, 0, one), At(8, 0, 0, one), At(8, 8, 0, one), At(0, 8, 0, one)},
               {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(frame.Pixel(x, y), 1u) << x << "," << y;
}

// Mode 0 keeps both windings, 1 drops the clockwise one and 2 the counter-clockwise one, as seen
// on the screen with y running down. Both triangles have the same corners in a different order, so
// only the winding can decide.
TEST(RasterCoreTest, CullModesDropOneScreenWinding)
{
    struct Case {
        int32_t mode;
        bool clockwiseDrawn, counterClockwiseDrawn;
    } const cases[] = {{0, true, true}, {1, false, true}, {2, true, false}};
    for (const Case& c : cases) {
        RasterTestFrame frame(8, 8);
        frame.core.SetCullMode(c.mode);
        frame.Triangle(At(0, 0, 0), At(8, 0, 0), At(0, 8, 0));  // clockwise with y downwards
        EXPECT_EQ(frame.Pixel(1, 1) != 0xFF000000u, c.clockwiseDrawn) << c.mode;
        // Wipes the first triangle, whose pixel at (1, 1) would otherwise be taken for the second
        // one's.
        frame.Clear(0xFF000000u);
        frame.Triangle(At(0, 0, 0), At(0, 8, 0), At(8, 0, 0));
        EXPECT_EQ(frame.Pixel(1, 1) != 0xFF000000u, c.counterClockwiseDrawn) << c.mode;
    }
}

// ---- depth ----

TEST(RasterCoreTest, DepthTestAndWriteFollowTheirModes)
{
    const uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u;
    // Each case draws a red rectangle at depth first, sets the modes, then draws a green one at
    // depth second. Compare 4 passes on less or equal and 2 on less; write 8 stores the depth and
    // 0 keeps the old one. The last case shows that switching the test off does not switch off
    // writing: 0.75 replaces 0.5.
    struct Case {
        const char* name;
        bool enabled;
        int32_t compare, write;
        float first, second;
        uint32_t color;
        float depth;
    } const cases[] = {
        {"nearer passes less-equal", true, 4, 8, 0.5f, 0.25f, green, 0.25f},
        {"farther fails less-equal", true, 4, 8, 0.5f, 0.75f, red, 0.5f},
        {"equal passes less-equal", true, 4, 8, 0.5f, 0.5f, green, 0.5f},
        {"equal fails less", true, 2, 8, 0.5f, 0.5f, red, 0.5f},
        {"nearer passes less", true, 2, 8, 0.5f, 0.25f, green, 0.25f},
        {"write off keeps the depth", true, 4, 0, 0.5f, 0.25f, green, 0.5f},
        {"testing off draws and writes", false, 4, 8, 0.5f, 0.75f, green, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RasterTestFrame frame(8, 8);
        frame.Rectangle(0, 0, 8, 8, c.first, red);
        c.enabled ? frame.core.ZEnable() : frame.core.ZDisable();
        EXPECT_EQ(frame.core.IsZEnabled(), c.enabled ? 1 : 0);
        frame.core.SetZCompare(c.compare);
        frame.core.SetZWrite(c.write);
        frame.Rectangle(0, 0, 8, 8, c.second, green);
        EXPECT_EQ(frame.Pixel(4, 4), c.color);
        // Depths are held in 16 bits, with 1.0 as 65535. A depth of 0.25 comes to 16383.75, so one
        // step of rounding is allowed.
        EXPECT_NEAR(frame.Depth(4, 4), c.depth * 65535.0f, 1.0f);
    }
}

TEST(RasterCoreTest, DepthIsInterpolatedAcrossTheTriangle)
{
    RasterTestFrame frame(16, 16);
    // Depth rising from 0 at the left to 1 at the right: a flat quad at 0.5
    // shows on the right half only.
    frame.Draw({At(0, 0, 0), At(16, 0, 1), At(16, 16, 1), At(0, 16, 0)}, {0, 1, 2, 0, 2, 3});
    frame.Rectangle(0, 0, 16, 16, 0.5f, 0xFF0000FFu);
    // Depth at a pixel is taken at its centre: x = 7 has 7.5 / 16 = 0.469, nearer than the quad's
    // 0.5, and hides it; x = 8 has 0.531 and lets it through.
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(frame.Pixel(x, 8) == 0xFF0000FFu, x >= 8) << x;
}

// ---- textures ----

// Texel (x, y) of a 64 x 64 texture holds x in red and y in green.
std::vector<uint32_t> CoordinateTexture()
{
    // Texel (3, 5) becomes 0xFF030500, so a drawn pixel tells which texel it came from.
    std::vector<uint32_t> texels(64 * 64);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            texels[y * 64 + x] = 0xFF000000u | x << 16 | y << 8;
    return texels;
}

// A quad leaning away to the right (z from 2 to 5) seen in perspective: the
// texel drawn at each pixel is the one a ray through the pixel's centre
// meets, computed in double; screen-linear coordinates would miss by up to
// a dozen texels.
TEST(RasterCoreTest, TextureCoordinatesArePerspectiveCorrect)
{
    RasterTestFrame frame(64, 64);
    const double focus = 2.0;
    frame.UsePerspective(static_cast<float>(focus), 0.5f, 100.0f);
    std::vector<uint32_t> texels = CoordinateTexture();
    frame.core.SetTexture(0, 4, 64, 64, texels.data());
    frame.core.SetTextureFilter(0, RasterCode::kFilterPoint);
    frame.core.SetTextureBorder(0, RasterCode::kBorderClamp);
    // P(s, t) = O + s E1 + t E2 with O (-1, -1, 2), E1 (2, 0, 3), E2 (0, 2, 0); u = s, v = t.
    frame.Draw({At(-1, -1, 2, ~0u, 0, 0), At(1, -1, 5, ~0u, 1, 0), At(1, 1, 5, ~0u, 1, 1), At(-1, 1, 2, ~0u, 0, 1)},
               {0, 2, 1, 0, 3, 2});
    int checked = 0, worstAffine = 0;
    for (int py = 0; py < 64; ++py) {
        for (int px = 0; px < 64; ++px) {
            // a and b are X/Z and Y/Z of the ray through the pixel's centre; b is turned round
            // because rows run down and Y runs up. Putting X = -1 + 2s and Z = 2 + 3s into X = aZ
            // gives the s below, and Y = bZ gives t. In the middle of the screen a = 0, so s =
            // 1/2.
            double a = ((px + 0.5) / 32.0 - 1.0) / focus, b = (1.0 - (py + 0.5) / 32.0) / focus;
            double s = (1 + 2 * a) / (2 - 3 * a);
            double t = (1 + (2 + 3 * s) * b) / 2;
            // The quad's rim is left out, since rounding there can decide whether a pixel is
            // covered at all.
            if (s < 0.02 || s > 0.98 || t < 0.02 || t > 0.98)
                continue;
            uint32_t texel = frame.Pixel(px, py);
            EXPECT_NEAR(Channel(texel, 16), std::floor(s * 64), 1.0) << px << "," << py;
            EXPECT_NEAR(Channel(texel, 8), std::floor(t * 64), 1.0) << px << "," << py;
            ++checked;
            // Along a row the quad spans screen x from s = 0 to s = 1.
            double left = 32.0 * (1 - 1.0 / 2.0 * focus), right = 32.0 * (1 + 1.0 / 5.0 * focus);
            // What interpolation straight across the screen would give. The quad runs from x = 0
            // to 44.8, so at x = 32 this is 0.714 where the true s is 0.5, nearly 14 texels away.
            double affine = (px + 0.5 - left) / (right - left);
            worstAffine = std::max(worstAffine, static_cast<int>(std::fabs(affine - s) * 64));
        }
    }
    // Guards the loop itself: had the formulas put the quad off the screen, each pixel would be
    // skipped and the test would pass without checking one.
    EXPECT_GT(checked, 1000);
    EXPECT_GT(worstAffine, 8);  // the case tells perspective from affine
}

TEST(RasterCoreTest, TextureFilteringAndMipLevels)
{
    // Bilinear: halfway between a black and a white texel is grey.
    {
        RasterTestFrame frame(8, 8);
        // Both rows are alike, black then white, so the vertical position has no part in the
        // result.
        const uint32_t texels[4] = {0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu};
        frame.core.SetTexture(0, 4, 2, 2, texels);
        frame.core.SetTextureFilter(0, RasterCode::kFilterBilinear);
        frame.core.SetTextureBorder(0, RasterCode::kBorderClamp);
        frame.Rectangle(0, 0, 8, 8, 0, 0xFFFFFFFFu);
        EXPECT_EQ(frame.Pixel(0, 4), 0xFF000000u);  // clamped to the black texel
        EXPECT_EQ(frame.Pixel(7, 4), 0xFFFFFFFFu);
        EXPECT_NEAR(Channel(frame.Pixel(4, 4), 16), 159, 2);  // centre 4.5 of 8: 0.625 of the way to white
        EXPECT_LT(Channel(frame.Pixel(2, 4), 16), Channel(frame.Pixel(5, 4), 16));
    }
    // Per polygon: level 0 red 8 x 8, level 1 green 4 x 4, level 2 blue 2 x 2.
    std::vector<uint32_t> red(64, 0xFFFF0000u), green(16, 0xFF00FF00u), blue(4, 0xFF0000FFu);
    // The level follows from how much the texture shrinks: 8 texels over 4 pixels is one halving,
    // so level 1, green. The bias is added to it, so -1 brings that case back to red. A side of 1
    // would ask for level 3 and gets the last one there is, 2. Without mipmaps level 0 is used at
    // any size.
    struct Case {
        float side, bias;
        bool mipmaps;
        uint32_t color;
    } const cases[] = {{8, 0, true, 0xFFFF0000u},  {4, 0, true, 0xFF00FF00u}, {2, 0, true, 0xFF0000FFu},
                       {4, -1, true, 0xFFFF0000u}, {8, 1, true, 0xFF00FF00u}, {2, 0, false, 0xFFFF0000u},
                       {1, 0, true, 0xFF0000FFu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.side << " bias " << c.bias << " mipmaps " << c.mipmaps);
        RasterTestFrame frame(8, 8);
        frame.core.SetPolygonMipMap(c.mipmaps ? 1 : 0);
        // The three images are handed over between Begin and End, one call per level, each half as
        // wide and high as the one before.
        frame.core.BeginTextureDefinition(0, 4, 8, 8, 3);
        frame.core.SetMipImage(0, 0, red.data());
        frame.core.SetMipImage(0, 1, green.data());
        frame.core.SetMipImage(0, 2, blue.data());
        frame.core.EndTextureDefinition(0);
        frame.core.SetMipMapLodBias(0, c.bias);
        frame.Rectangle(0, 0, c.side, c.side, 0, 0xFFFFFFFFu);
        EXPECT_EQ(frame.Pixel(0, 0), c.color);
    }
}

// Stage operations as the model renderer sets them: modulate, add, replace,
// the texture factor as stage 0's alpha, the second stage on the first.
TEST(RasterCoreTest, TextureStagesCombineTheirInputs)
{
    const uint32_t texel = 0xFF804020u, diffuse = 0xFF808080u;
    // Worked on red, with texel and diffuse both 0x80: modulate gives 128 x 128 / 255 = 64, add
    // goes past 255 and stops there, subtract gives 0. Green shows the direction of subtract,
    // diffuse less texel: 0x80 - 0x40 = 0x40. Modulate x2 doubles the product, back to 0x80.
    struct Case {
        const char* name;
        int32_t op, argument;
        uint32_t expected;
    } const cases[] = {
        {"modulate", 2, 0, 0xFF402010u},       {"replace", 2, 4, 0xFF804020u},           {"add", 2, 1, 0xFFFFC0A0u},
        {"subtract", 0x10002, 3, 0xFF004060u}, {"modulate x2", 2, 0x10000, 0xFF804020u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RasterTestFrame frame(4, 4);
        frame.core.SetTexture(0, 4, 1, 1, &texel);
        frame.core.SetColorOp(0, c.op, c.argument, 0);
        frame.Rectangle(0, 0, 4, 4, 0, diffuse);
        EXPECT_NEAR(Channel(frame.Pixel(1, 1), 16), Channel(c.expected, 16), 1);
        EXPECT_NEAR(Channel(frame.Pixel(1, 1), 8), Channel(c.expected, 8), 1);
        EXPECT_NEAR(Channel(frame.Pixel(1, 1), 0), Channel(c.expected, 0), 1);
    }
    // Alpha from the texture factor on stage 0 (input 3), blended over blue;
    // stage 1 modulates by its own texture.
    RasterTestFrame frame(4, 4);
    frame.Clear(0xFF0000FFu);
    const uint32_t white = 0xFFFFFFFFu, half = 0xFF808080u;
    frame.core.SetTexture(0, 4, 1, 1, &white);
    frame.core.SetTexture(1, 4, 1, 1, &half);
    // The texture and the diffuse colour both have full alpha, so only the factor's 0x80 can make
    // the quad half transparent. Were it not used, blue would read 128 and not 191.
    frame.core.SetAlphaOp(0, 2, 0, 3);
    frame.core.SetTFactor(0x80FFFFFFu);
    frame.core.BlendEnable();
    frame.core.SetSrcBlend(RasterCode::kBlendSourceAlpha);
    frame.core.SetDestBlend(RasterCode::kBlendInverseSourceAlpha);
    frame.Rectangle(0, 0, 4, 4, 0, 0xFFFFFFFFu);
    uint32_t p = frame.Pixel(1, 1);
    EXPECT_NEAR(Channel(p, 16), 64, 2);  // 128 x 0.5
    EXPECT_NEAR(Channel(p, 0), 191, 2);  // 128 x 0.5 + 255 x 0.5
}

// The common states draw through short spans of their own; blending one
// times the source and zero times the destination gives the same pixels
// through the general pipeline. Overlapping triangles in perspective with
// coordinates past the texture's edges, per case of colour, filter,
// addressing and depth test: colour and depth buffers must agree exactly.
TEST(RasterCoreTest, TheShortSpansDrawWhatTheGeneralPipelineDraws)
{
    enum class EColors { kPerVertex, kShared, kWhite };
    struct Case {
        // The cases with 6 texels matter because 6 is no power of two: wrapping cannot be done
        // there by masking bits, as it can with 8.
        const char* name;
        EColors colors;
        int32_t side;  // of the texture; 0 for none
        int32_t filter, border;
        bool opaqueTexture, depthLessNoWrite;
    } const cases[] = {
        {"bilinear, wrap, per-vertex colours", EColors::kPerVertex, 8, RasterCode::kFilterBilinear,
         RasterCode::kBorderWrap, false, false},
        {"bilinear, wrap, shared colour", EColors::kShared, 8, RasterCode::kFilterBilinear, RasterCode::kBorderWrap,
         false, false},
        {"bilinear, wrap, white", EColors::kWhite, 8, RasterCode::kFilterBilinear, RasterCode::kBorderWrap, false,
         true},
        {"point, clamp, per-vertex colours", EColors::kPerVertex, 8, RasterCode::kFilterPoint, RasterCode::kBorderClamp,
         false, false},
        {"bilinear, clamp, white", EColors::kWhite, 8, RasterCode::kFilterBilinear, RasterCode::kBorderClamp, false,
         false},
        {"bilinear, wrap of 6 texels, white", EColors::kWhite, 6, RasterCode::kFilterBilinear, RasterCode::kBorderWrap,
         false, false},
        {"point, wrap of 6 texels, shared colour", EColors::kShared, 6, RasterCode::kFilterPoint,
         RasterCode::kBorderWrap, false, false},
        {"texture alpha taken as opaque", EColors::kPerVertex, 8, RasterCode::kFilterBilinear, RasterCode::kBorderWrap,
         true, false},
        {"no texture, per-vertex colours", EColors::kPerVertex, 0, 0, 0, false, true},
        {"no texture, shared colour", EColors::kShared, 0, 0, 0, false, false},
    };
    std::vector<uint32_t> texels;
    // Alpha varies from texel to texel too, so a path that mishandles the texture's alpha has
    // something to get wrong.
    for (uint32_t i = 0; i < 64; ++i)
        texels.push_back((i * 37u % 256u) << 24 | (i * 53u % 256u) << 16 | (i * 97u % 256u) << 8 | (i * 11u % 256u));
    uint32_t seed = 7;
    auto random = [&seed] {
        // A fixed seed gives the same scene on each run. The upper 24 bits over 2^24 lie in [0,
        // 1), and a float holds them exactly.
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    // Thirty triangles made once and shared by the cases. Depth differs from corner to corner, so
    // perspective matters, and texture coordinates run from -1.5 to 2.5, past both edges of the
    // texture.
    std::vector<TestVertex> vertices;
    for (int t = 0; t < 30; ++t) {
        const float z = 2 + 6 * random(), cx = random() * 2 - 1, cy = random() * 2 - 1;
        for (int k = 0; k < 3; ++k)
            vertices.push_back(At((cx + random() - 0.5f) * z, (cy + random() - 0.5f) * z, z + random(),
                                  0xFF000000u | static_cast<uint32_t>(random() * 0xFFFFFF), random() * 4 - 1.5f,
                                  random() * 4 - 1.5f));
    }
    std::vector<uint16_t> indices(vertices.size());
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint16_t>(i);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TestVertex> drawn = vertices;
        for (TestVertex& v : drawn)
            v.diffuse = c.colors == EColors::kPerVertex ? v.diffuse
                        : c.colors == EColors::kShared  ? 0xA0C08040u
                                                        : 0xFFFFFFFFu;
        // Index 0 holds the frame drawn through the short spans, index 1 the one through the
        // general pipeline.
        std::vector<uint32_t> frames[2];
        std::vector<uint16_t> depths[2];
        for (int general = 0; general < 2; ++general) {
            RasterTestFrame frame(48, 40);
            frame.Clear(0xFF102030u);
            frame.UsePerspective(1.5f, 0.5f, 50.0f);
            if (c.side > 0) {
                frame.core.SetTexture(0, 4, c.side, c.side, texels.data());
                frame.core.SetTextureFilter(0, c.filter);
                frame.core.SetTextureBorder(0, c.border);
                if (c.opaqueTexture)
                    frame.core.SetAlphaOp(0, RasterCode::kStageCombine | RasterCode::kStageOpaqueTexture,
                                          RasterCode::kCombineModulate, RasterCode::kInputPrevious);
            }
            // With writing off, the depth buffers keep their cleared values in both passes, so in
            // these cases the colours carry the comparison.
            if (c.depthLessNoWrite) {
                frame.core.SetZCompare(RasterCode::kCompareLess);
                frame.core.SetZWrite(0);
            }
            // Source times one plus destination times zero is the source itself. Blending changes
            // the path taken and not the result.
            if (general == 1) {
                frame.core.BlendEnable();
                frame.core.SetSrcBlend(RasterCode::kBlendOne);
                frame.core.SetDestBlend(RasterCode::kBlendZero);
            }
            frame.Draw(drawn, indices);
            frames[general] = frame.color;
            depths[general] = frame.depth;
        }
        // Two empty frames would agree as well, so at least one pixel must differ from the
        // background.
        EXPECT_NE(std::count(frames[0].begin(), frames[0].end(), 0xFF102030u), 48 * 40);
        EXPECT_EQ(frames[0], frames[1]);
        EXPECT_EQ(depths[0], depths[1]);
    }
}

// ---- blending ----

// The seven material blend modes as source and destination factors: a
// source (alpha 128, 255, 0, 100) over a destination (255, 200, 100, 0).
TEST(RasterCoreTest, BlendModesMixSourceAndDestination)
{
    // Mode 0 on red: the source's alpha is 128, so 255 x 128/255 + 200 x 127/255 = 128 + 99.6, or
    // 228. Mode 1 adds the whole destination, 128 + 200, which stops at 255. The alpha channel
    // goes through the same factors: in mode 0 it is 64 + 127 = 191, not the source's 128.
    struct Case {
        int32_t mode, source, dest;
        int32_t a, r, g, b;
    } const cases[] = {
        {0, 4, 5, 191, 228, 50, 50}, {1, 4, 1, 255, 255, 100, 50}, {2, 4, 2, 192, 255, 0, 50},
        {3, 6, 4, 255, 255, 50, 0},  {4, 1, 4, 255, 255, 50, 100}, {5, 7, 4, 128, 155, 50, 100},
        {6, 6, 2, 255, 255, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "blend mode " << c.mode);
        RasterTestFrame frame(4, 4);
        frame.Clear(0xFFC86400u);
        frame.core.ZDisable();
        frame.core.BlendEnable();
        frame.core.SetBlendOp(0);
        frame.core.SetSrcBlend(c.source);
        frame.core.SetDestBlend(c.dest);
        frame.Rectangle(0, 0, 4, 4, 0, 0x80FF0064u);
        uint32_t p = frame.Pixel(2, 2);
        EXPECT_NEAR(Channel(p, 24), c.a, 1);
        EXPECT_NEAR(Channel(p, 16), c.r, 1);
        EXPECT_NEAR(Channel(p, 8), c.g, 1);
        EXPECT_NEAR(Channel(p, 0), c.b, 1);
    }
    RasterTestFrame frame(4, 4);
    frame.Clear(0xFFC86400u);
    // Without blending the source replaces the destination whole, its alpha of 0x80 included.
    frame.core.BlendDisable();
    frame.Rectangle(0, 0, 4, 4, 0, 0x80FF0064u);
    EXPECT_EQ(frame.Pixel(2, 2), 0x80FF0064u);
}

// ---- clipping ----

// Whether the ray through a pixel's centre meets the triangle in front of the
// near plane, in double.
bool RayMeets(double a, double b, const double (*p)[3], double nearZ)
{
    // The direction has a Z of 1, so the distance t along the ray is also the depth of the point
    // met. For corners (-1, -1, 3), (1, -1, 3), (0, 1, 3) and the ray a = b = 0 the steps below
    // give u = 0.25, v = 0.5 and t = 3, a hit at (0, 0, 3).
    const double d[3] = {a, b, 1};
    double e1[3], e2[3];
    for (int i = 0; i < 3; ++i) {
        e1[i] = p[1][i] - p[0][i];
        e2[i] = p[2][i] - p[0][i];
    }
    auto cross = [](const double* x, const double* y, double* out) {
        out[0] = x[1] * y[2] - x[2] * y[1];
        out[1] = x[2] * y[0] - x[0] * y[2];
        out[2] = x[0] * y[1] - x[1] * y[0];
    };
    auto dot = [](const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
    // s runs from the first corner to the camera, which sits at the origin, hence the bare minus
    // signs.
    double h[3], q[3], s[3] = {-p[0][0], -p[0][1], -p[0][2]};
    cross(d, e2, h);
    double det = dot(e1, h);
    // A determinant near zero means the ray runs along the triangle's plane; it counts as a miss,
    // and the divisions below are spared a zero.
    if (std::fabs(det) < 1e-12)
        return false;
    double u = dot(s, h) / det;
    cross(s, e1, q);
    double v = dot(d, q) / det;
    double t = dot(e2, q) / det;
    return u >= 0 && v >= 0 && u + v <= 1 && t * d[2] >= nearZ;
}

// A corner behind the camera has a negative depth, and dividing by it would throw the corner to
// the opposite side of the screen. The core must therefore cut the triangle at the near plane
// before it projects; RayMeets gives the right coverage without projecting anything.
TEST(RasterCoreTest, TrianglesCrossingTheCameraAreClippedAtTheNearPlane)
{
    struct Case {
        const char* name;
        double p[3][3];
        int minimumCovered;
    } const cases[] = {
        {"one corner behind the camera", {{-1, -1, 3}, {1, -1, 3}, {0, 3, -3}}, 300},
        {"two corners behind the camera", {{-2, 1, 4}, {2, -1, -2}, {-2, -1, -2}}, 100},
        {"wholly behind the camera", {{-1, -1, -3}, {1, -1, -3}, {0, 1, -3}}, 0},
    };
    const double nearZ = 1.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RasterTestFrame frame(64, 64);
        frame.UsePerspective(1.0f, static_cast<float>(nearZ), 100.0f);
        std::vector<TestVertex> v;
        for (const auto& p : c.p)
            v.push_back(At(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])));
        frame.Draw(v, {0, 1, 2});
        int covered = 0, mismatched = 0;
        for (int py = 0; py < 64; ++py)
            for (int px = 0; px < 64; ++px) {
                // The focus is 1, so the pixel's place between -1 and 1 is already X/Z and Y/Z of
                // its ray.
                bool expected = RayMeets((px + 0.5) / 32.0 - 1.0, 1.0 - (py + 0.5) / 32.0, c.p, nearZ);
                bool drawn = frame.Pixel(px, py) != 0xFF000000u;
                covered += expected;
                mismatched += expected != drawn;
            }
        // Keeps the comparison meaningful: if the computed coverage were empty, a core that drew
        // nothing would pass.
        EXPECT_GE(covered, c.minimumCovered);
        // 300 covered pixels allow 300 / 50 + 2 = 8 differences, room for float against double on
        // the rim but not for a wrongly cut triangle.
        EXPECT_LE(mismatched, covered / 50 + 2);  // only along the edges
    }
}

// Scripts can give any transform: positions that are not numbers or lie far
// outside draw nothing wrong and never reach memory outside the frame.
TEST(RasterCoreTest, NonFiniteAndFarPositionsStayInsideTheFrame)
{
    const float nan = std::nanf(""), inf = INFINITY;
    struct Case {
        const char* name;
        TestVertex a, b, c;
        int drawsCentre;  // 2: either, float precision decides
    } const cases[] = {
        {"not a number", At(nan, 0, 2), At(1, 0, 2), At(0, 1, 2), 0},
        {"infinite", At(-inf, -1, 2), At(1, -1, 2), At(0, 1, 2), 0},
        {"far beyond the guard band, covering the view", At(-1e4f, -1e4f, 2), At(1e4f, -1e4f, 2), At(0, 1e4f, 2), 1},
        {"beyond float precision", At(-1e30f, -1e30f, 2), At(1e30f, -1e30f, 2), At(0, 1e30f, 2), 2},
        {"far outside on one side", At(1e6f, 0, 2), At(1e6f + 1, 0, 2), At(1e6f, 1, 2), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RasterTestFrame frame(16, 16);
        frame.UsePerspective(1.0f, 1.0f, 100.0f);
        frame.Triangle(c.a, c.b, c.c);
        // The line takes the same positions through its own clipping. In the cases that expect an
        // empty centre it must leave that pixel alone too.
        frame.core.DebugLine3f(c.a.x, c.a.y, c.a.z, c.b.x, c.b.y, c.b.z, 0xFFFFFFFFu);
        if (c.drawsCentre != 2) {
            EXPECT_EQ(frame.Pixel(8, 8) != 0xFF000000u, c.drawsCentre == 1);
        }
    }
}

// ---- fog, wire frames, lines, immediate quads ----

TEST(RasterCoreTest, DistanceFogMixesTowardsTheFogColour)
{
    struct Case {
        float z;
        int32_t red;
    } const cases[] = {{2, 255}, {6, 128}, {10, 0}, {20, 0}};
    // The quad reaches from -z to z at depth z, so it fills the view at each distance and the
    // centre pixel is always on it.
    for (const Case& c : cases) {
        RasterTestFrame frame(16, 16);
        frame.UsePerspective(1.0f, 1.0f, 100.0f);
        frame.core.SetFog(1);
        frame.core.SetFogColor(0xFF0000FFu);
        // Fog grows evenly from depth 2 to 10. At 6 the surface keeps (10 - 6) / (10 - 2) = 0.5 of
        // its red, 128, and blue fog makes up the rest; at 20 the share stays at 0 and does not go
        // negative.
        frame.core.SetVertexDistanceFog(0, 2.0f, 10.0f, 2);  // camera-space depth
        const float z = c.z;
        frame.Draw({At(-z, -z, z, 0xFFFF0000u), At(z, -z, z, 0xFFFF0000u), At(z, z, z, 0xFFFF0000u),
                    At(-z, z, z, 0xFFFF0000u)},
                   {0, 1, 2, 0, 2, 3});
        uint32_t p = frame.Pixel(8, 8);
        EXPECT_NEAR(Channel(p, 16), c.red, 1) << c.z;
        EXPECT_NEAR(Channel(p, 0), 255 - c.red, 1) << c.z;
    }
}

TEST(RasterCoreTest, WireFramesAndLinesDrawEdgesOnly)
{
    RasterTestFrame frame(16, 16);
    frame.core.SetWireFrame(2, 0xFF00FF00u);
    frame.Triangle(At(1, 1, 0.5f), At(14, 1, 0.5f), At(1, 14, 0.5f));
    EXPECT_EQ(frame.Pixel(1, 1), 0xFF00FF00u);
    EXPECT_EQ(frame.Pixel(8, 1), 0xFF00FF00u);
    EXPECT_EQ(frame.Pixel(1, 8), 0xFF00FF00u);
    EXPECT_EQ(frame.Pixel(4, 4), 0xFF000000u);  // the inside stays empty
    // Back to filled drawing, or the rectangle below would be an outline that leaves most of the
    // line uncovered.
    frame.core.SetWireFrame(0, 0);
    frame.Clear(0xFF000000u);

    // A line behind a nearer surface is hidden by the depth test.
    frame.Rectangle(8, 0, 16, 16, 0.25f, 0xFF0000FFu);
    // The ends lie on the centres of row 10, at depth 0.5. The rectangle at 0.25 covers the right
    // half, so only pixels 0 to 7 show the line; row 9 staying black shows that it is one pixel
    // thick.
    frame.core.DebugLine3f(0.5f, 10.5f, 0.5f, 15.5f, 10.5f, 0.5f, 0xFFFF0000u);
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(frame.Pixel(x, 10), x < 8 ? 0xFFFF0000u : 0xFF0000FFu) << x;
    EXPECT_EQ(frame.Pixel(4, 9), 0xFF000000u);
}

// The text renderer's quad: six immediate vertices with colour and texture
// coordinates, alpha from the texture factor.
TEST(RasterCoreTest, ImmediateQuadsDrawTexturedTriangles)
{
    RasterTestFrame frame(16, 16);
    frame.Clear(0xFF000000u);
    const uint32_t texels[2] = {0xFFFF0000u, 0xFF00FF00u};  // red left, green right
    frame.core.SetTexture(0, 4, 2, 1, texels);
    frame.core.SetTextureFilter(0, RasterCode::kFilterPoint);
    frame.core.SetAlphaOp(0, 2, 0, 3);
    frame.core.SetTFactor(0xFFFFFFFFu);
    frame.core.BeginPrimitive(0);
    // Each row is x, y, u, v, and three rows make a triangle. The two triangles share the edge
    // from (12, 12) to (4, 4).
    const float quad[6][4] = {{12, 12, 1, 1}, {4, 4, 0, 0}, {4, 12, 0, 1}, {12, 12, 1, 1}, {12, 4, 1, 0}, {4, 4, 0, 0}};
    for (const auto& q : quad) {
        // Colour and texture coordinate are set first and the position is given last, for each
        // vertex anew.
        frame.core.Diffuse1up(0xFFFFFFFFu);
        frame.core.TexCoord2f(0, q[2], q[3]);
        frame.core.Vertex2f(q[0], q[1]);
    }
    frame.core.EndPrimitive();
    // Pixel 5 has u = 5.5 - 4 over 8 = 0.19, in the red texel; pixel 10 has 0.81, in the green
    // one. Pixels 2 and 13 lie outside the quad's 4 to 12.
    EXPECT_EQ(frame.Pixel(5, 8), 0xFFFF0000u);
    EXPECT_EQ(frame.Pixel(10, 8), 0xFF00FF00u);
    EXPECT_EQ(frame.Pixel(2, 8), 0xFF000000u);
    EXPECT_EQ(frame.Pixel(13, 8), 0xFF000000u);
}

// Screen-space vertices skip the transforms and draw at depth 0; a depth
// bias lets a coplanar surface win the less-than test.
TEST(RasterCoreTest, ScreenVerticesAndDepthBias)
{
    RasterTestFrame frame(8, 8);
    // Its scale of 5 would make the triangle far larger than 4 pixels, so the mask below would
    // show it if screen vertices went through the projection.
    const float perspective[16] = {5, 0, 0, 0, 0, 5, 0, 0, 0, 0, 1, 1, 0, 0, -1, 0};
    frame.core.SetProjectionTransformMatrix(perspective);  // ignored by screen vertices
    frame.core.BeginPrimitive(0);
    for (const auto& p : {std::pair{0.0f, 0.0f}, std::pair{4.0f, 0.0f}, std::pair{0.0f, 4.0f}}) {
        frame.core.Diffuse1up(0xFFFF0000u);
        frame.core.VertexScreen2f(p.first, p.second);
    }
    frame.core.EndPrimitive();
    EXPECT_EQ(frame.Mask()[0], "###.....");  // (3.5, 0.5) lies on the lower-right edge
    EXPECT_EQ(frame.Depth(0, 0), 0);

    // Puts the frame's own pixel transforms back in place of the projection set above, which the
    // rectangles would go through.
    frame.UsePixelSpace();
    frame.Clear(0xFF000000u);
    frame.core.SetZCompare(RasterCode::kCompareLess);
    frame.Rectangle(0, 0, 8, 8, 0.5f, 0xFFFF0000u);
    // Same depth as the red one, so it fails the less-than test and red stays. With the bias set
    // below, the same rectangle counts as nearer and wins.
    frame.Rectangle(0, 0, 8, 8, 0.5f, 0xFF00FF00u);
    EXPECT_EQ(frame.Pixel(4, 4), 0xFFFF0000u);
    frame.core.SetPolygonZBias(2);
    frame.Rectangle(0, 0, 8, 8, 0.5f, 0xFF00FF00u);
    EXPECT_EQ(frame.Pixel(4, 4), 0xFF00FF00u);
}

// ---- vertex processing ----

struct CallbackSeen {
    // The callback overwrites the two floats on each call, so after a draw they describe the last
    // vertex, while calls adds up.
    int calls = 0;
    float normalZ = 0;
    float positionX = 0;
};

// The callback is a plain function without captures and gets no core as an argument. It reaches
// its user data through this pointer, which must be set before a draw that uses the callback.
CRasterCore* g_CallbackCore = nullptr;

void RecordAndPaint(RasterVertexRecord* vertex, const float*)
{
    auto* seen = static_cast<CallbackSeen*>(g_CallbackCore->GetVertexCallbackUserData());
    ++seen->calls;
    seen->normalZ = vertex->normal[2];
    // -1 stands for a record without a position, a value the rectangle's own x of 0 or 8 cannot
    // produce.
    seen->positionX = vertex->position != nullptr ? vertex->position[0] : -1;
    vertex->diffuse = 0xFFFF0000u;
}

TEST(RasterCoreTest, TheVertexCallbackSeesEachVertexAndSetsItsColour)
{
    RasterTestFrame frame(8, 8);
    CallbackSeen seen;
    g_CallbackCore = &frame.core;
    frame.core.SetVertexCallback(&RecordAndPaint, 1);
    frame.core.SetVertexCallbackUserData(&seen);
    frame.Rectangle(0, 0, 8, 8, 0, 0xFF0000FFu);
    // Four calls for a rectangle of two triangles: the callback runs once per vertex and not once
    // per index, which would be six.
    EXPECT_EQ(seen.calls, 4);
    EXPECT_EQ(seen.normalZ, 1.0f);
    EXPECT_EQ(seen.positionX, 0.0f);  // the last vertex, (0, 8)
    EXPECT_EQ(frame.Pixel(4, 4), 0xFFFF0000u);
    frame.core.SetVertexCallback(nullptr, 0);
    frame.Rectangle(0, 0, 8, 8, 0, 0xFF0000FFu);
    EXPECT_EQ(frame.Pixel(4, 4), 0xFF0000FFu);
    // The pointer leads into frame, which goes away with this test.
    g_CallbackCore = nullptr;
}

TEST(RasterCoreTest, StreamDefinitionsAndIndicesAreChecked)
{
    CRasterCore core;
    void* code = core.AllocCodeBuffer(core.GetMaximumStreamDefCodeBufferSize());
    const uint32_t noPosition[] = {0x20000000u, 0x205u, 0xFFFFFFFFu};
    const uint32_t unknownElement[] = {0x20000000u, 0x277u, 0x40000300u, 0xFFFFFFFFu};
    const uint32_t secondStream[] = {0x20000001u, 0x40000300u, 0xFFFFFFFFu};
    const uint32_t positionOnly[] = {0x20000000u, 0x40000300u, 0xFFFFFFFFu};
    // A refused definition gives null. An accepted one gives back the very buffer passed in, so
    // there is nothing new to own and a single FreeCodeBuffer releases it after all four attempts.
    EXPECT_EQ(core.BuildStreamDefCodeBuffer(code, noPosition, 0), nullptr);
    EXPECT_EQ(core.BuildStreamDefCodeBuffer(code, unknownElement, 0), nullptr);
    EXPECT_EQ(core.BuildStreamDefCodeBuffer(code, secondStream, 0), nullptr);
    EXPECT_EQ(core.BuildStreamDefCodeBuffer(code, positionOnly, 0), code);
    core.FreeCodeBuffer(code);

    // Indices past the transformed vertices draw nothing.
    RasterTestFrame frame(8, 8);
    // Three vertices allow indices 0 to 2. The 7 drops the whole triangle, though its other two
    // corners are good.
    frame.Draw({At(0, 0, 0), At(8, 0, 0), At(0, 8, 0)}, {0, 1, 7});
    EXPECT_EQ(frame.Pixel(1, 1), 0xFF000000u);
}

// ---- buffers, blits, start-up ----

class MemoryWindow : public IRasterWindow {
public:
    MemoryWindow(int32_t width, int32_t height) : width(width), height(height), pixels(width * height, 0u) {}
    bool LockPixels(RasterSurface& surface) override
    {
        if (gone)
            return false;
        // The last member is the pitch in bytes, four for each 32-bit pixel.
        surface = {pixels.data(), width, height, width * 4};
        return true;
    }
    void UnlockPixels() override {}
    int32_t width, height;
    std::vector<uint32_t> pixels;
    // Set by a test to play a window that has gone: locking then fails, and surface is left
    // untouched.
    bool gone = false;
};

TEST(RasterCoreTest, BuffersLockDrawAndBlitIntoTheirWindow)
{
    CRasterCore core;
    MemoryWindow window(8, 8);
    // A buffer without width is refused with null, not opened empty.
    EXPECT_EQ(core.BufferOpen(&window, 0, 4, 0), nullptr);
    RasterBufferRecord* buffer = core.BufferOpen(&window, 4, 4, 0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->pixels, nullptr);
    core.BufferLock(buffer, 0);
    ASSERT_NE(buffer->pixels, nullptr);
    EXPECT_EQ(buffer->pitch, 16);
    // Has to stand between lock and unlock, because the buffer has a pixel pointer only while it
    // is locked. The pitch is in bytes: 4 pixels x 4 = 16.
    core.SetFrameBuffer(buffer->pixels, buffer->pitch, buffer->width, buffer->height);
    core.SetViewport(0, 0, 4, 4);
    core.ClearViewport(RasterCode::kClearColor | RasterCode::kClearDepth, 0xFF112233u, 1.0f, 0);
    core.BufferUnlock(buffer);
    EXPECT_EQ(buffer->pixels, nullptr);

    // The 4 x 4 buffer at (6, -1) would cover columns 6 to 9 and rows -1 to 2. Clipped to the 8 x
    // 8 window, columns 6 and 7 and rows 0 to 2 are left, so (7, 2) is written while (7, 3) and
    // (5, 0) stay 0.
    EXPECT_EQ(core.BufferBlit(buffer, 0, 6, -1), 1);  // partly outside the window
    EXPECT_EQ(window.pixels[0 * 8 + 6], 0xFF112233u);
    EXPECT_EQ(window.pixels[2 * 8 + 7], 0xFF112233u);
    EXPECT_EQ(window.pixels[3 * 8 + 7], 0u);
    EXPECT_EQ(window.pixels[0 * 8 + 5], 0u);
    window.gone = true;
    EXPECT_EQ(core.BufferBlit(buffer, 0, 0, 0), 0);

    core.BufferClose(buffer);
    // The closed buffer was the frame: drawing afterwards touches nothing.
    core.ClearViewport(RasterCode::kClearColor, 0, 1.0f, 0);
    core.DebugLine3f(0, 0, 0, 1, 1, 0, 0xFFFFFFFFu);
}

TEST(RasterCoreTest, AlphaBlitsAndFills)
{
    CRasterCore core;
    std::vector<uint32_t> dest(4 * 4, 0xFF000000u);
    // The colours are not multiplied by their alpha beforehand. White at alpha 0x80 over black
    // gives 0x80, and white at alpha 0 must leave the destination as it was.
    const uint32_t source[2] = {0x80FFFFFFu, 0x00FFFFFFu};
    core.AlphaBlitARGB8888(dest.data(), 16, 1, 1, source, 8, 0, 0, 2, 1);
    EXPECT_EQ(dest[1 * 4 + 1], 0xFF808080u);
    EXPECT_EQ(dest[1 * 4 + 2], 0xFF000000u);
    // Takes the second source pixel, whose own alpha is 0. It is still drawn in full, because this
    // blit goes by the constant alpha of 255 given last.
    core.AlphaBlitRGB8888(dest.data(), 16, 0, 2, source, 8, 1, 0, 1, 1, 255);
    EXPECT_EQ(dest[2 * 4 + 0], 0xFFFFFFFFu);
    // Red 255 at alpha 0x40 over black is 255 x 64/255 = 64, or 0x40. Checking the last of the
    // four columns shows that the fill reaches its full width.
    core.AlphaFillARGB8888(dest.data(), 16, 0, 3, 4, 1, 0x40FF0000u);
    EXPECT_EQ(dest[3 * 4 + 3], 0xFF400000u);
}

// The core asks its caller for no processor mode, and drawing leaves the
// thread's floating-point control as it found it.
TEST(RasterCoreTest, FloatingPointModesAreLeftAlone)
{
    // The modes only: the low six bits record which exceptions any float
    // operation raised (an inexact result always sets one of them).
    constexpr unsigned int kExceptionFlags = 0x3Fu;
    unsigned int before = _mm_getcsr() & ~kExceptionFlags;
    RasterTestFrame frame(16, 16);
    // Starts with all bits set, so a clear bit afterwards shows that the core wrote the value and
    // did not just leave it.
    uint32_t features = 0xFFFFFFFFu;
    EXPECT_EQ(frame.core.GetCPUIDFeatures(&features, 0) & 0x200u, 0u);
    EXPECT_EQ(features & 0x200u, 0u);
    frame.UsePerspective(1.0f, 1.0f, 100.0f);
    frame.core.SetFog(1);
    // One corner lies behind the camera, so near-plane clipping and fog both run between the two
    // readings of the control register.
    frame.Triangle(At(-1, -1, 3), At(1, -1, 3), At(0, 3, -3));
    EXPECT_EQ(_mm_getcsr() & ~kExceptionFlags, before);
}

// Start-ups are counted: after two, one Shutdown leaves 1. A Shutdown too many stays at 0, so a
// later Startup still counts from there.
TEST(RasterCoreTest, StartupsNestAndColoursAreMade)
{
    CRasterCore core;
    core.Startup(1);
    core.Startup(1);
    core.Shutdown();
    EXPECT_EQ(core.GetStartupCount(), 1);
    core.Shutdown();
    core.Shutdown();
    EXPECT_EQ(core.GetStartupCount(), 0);
    EXPECT_EQ(core.MakeArgb04f(1, 1, 0.5f, 0), 0xFFFF8000u);
    // Components stop at 0 and 1, and one that is not a number becomes 0: 2 gives FF, -1 and the
    // NaN give 00, and 0.25 x 255 = 63.75 rounds to 64, or 40.
    EXPECT_EQ(core.MakeArgb04f(2, -1, std::nanf(""), 0.25f), 0xFF000040u);
}

}  // namespace
