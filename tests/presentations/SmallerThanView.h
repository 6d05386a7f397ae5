// A presentation smaller than its view, as the player checks of every render
// context draw it: a 200 x 150 presentation with a green border, a blue
// scene and a red quad far wider than the presentation, centred in a
// 400 x 200 view once at its own size (exact) and once scaled to the view's
// height with its shape kept (aspect: bands left and right). Every context
// must keep the quad inside the presentation and the border all green; the
// three are held to the same expected image of each case.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "presentations/PrimitivePresentations.h"
#include "render/ImageCheck.h"

namespace smallertest {

constexpr int32_t kExactScale = 16;  // any mode but free and aspect keeps the authored size
constexpr int32_t kAspectScale = 32;
constexpr int32_t kViewWidth = 400;
constexpr int32_t kViewHeight = 200;
constexpr uint32_t kBorder = 0x00A000u;  // 0x00BBGGRR: green
constexpr imagecheck::Rgb kBorderRgb{0, 160, 0};
constexpr imagecheck::Rgb kBlue{0, 0, 255};
constexpr imagecheck::Rgb kRed{255, 0, 0};

struct CViewCase {
    const char* name;
    int32_t scaleMode;
    // Where the player puts the presentation in the view.
    CPixelRect presentation;
    const char* png;
};

inline const CViewCase kViewCases[] = {
    {"exact", kExactScale, {100, 25, 300, 175}, "ExactInAWiderView.png"},
    {"aspect", kAspectScale, {67, 0, 333, 200}, "AspectWithBands.png"},
};

inline std::string CaseName(const ::testing::TestParamInfo<CViewCase>& info)
{
    return info.param.name;
}

inline void PrintTo(const CViewCase& c, std::ostream* out)
{
    *out << c.name;
}

// The quad: the plane primitive stretched twelve times across.
inline std::vector<uint8_t> WideQuadPresentation(int32_t scaleMode)
{
    const tracetest::CFixtureSettings settings(200, 150, scaleMode, kBorder);
    auto root = primitivetest::PrimitiveTree(200, kPrimitivePlane, CRotation(), {255, 0, 0, 255}, nullptr, &settings);
    primitivetest::ScaleModel(*root, CVector3(12.0f, 1.0f, 1.0f));
    return loadtest::WriteFile(*root);
}

// The whole view as one context drew it: green outside the presentation,
// the red quad from its left edge to its right edge across the middle, blue
// above and below the quad; then the case's expected image.
inline void CheckSmallerThanView(const imagecheck::CRgbImage& view, const CViewCase& c)
{
    using imagecheck::Near;
    using imagecheck::Show;
    ASSERT_EQ(view.width, kViewWidth);
    ASSERT_EQ(view.height, kViewHeight);
    const CPixelRect& p = c.presentation;
    const int32_t middle = (p.top + p.bottom) / 2;
    std::vector<std::pair<int32_t, int32_t>> border = {{0, 0}, {kViewWidth - 1, kViewHeight - 1}};
    if (p.left > 0)
        border.insert(border.end(), {{p.left - 1, middle}, {0, middle}, {p.left - 1, p.top}});
    if (p.right < kViewWidth)
        border.insert(border.end(), {{p.right, middle}, {kViewWidth - 1, middle}, {p.right, p.bottom - 1}});
    if (p.top > 0)
        border.insert(border.end(), {{(p.left + p.right) / 2, p.top - 1}, {p.left, p.top - 1}});
    if (p.bottom < kViewHeight)
        border.insert(border.end(), {{(p.left + p.right) / 2, p.bottom}, {p.right - 1, p.bottom}});
    for (const auto& [x, y] : border)
        EXPECT_TRUE(Near(view.At(x, y), kBorderRgb)) << "border " << x << "," << y << " " << Show(view.At(x, y));
    for (const auto& [x, y] : {std::pair{p.left, middle}, {p.right - 1, middle}, {(p.left + p.right) / 2, middle}})
        EXPECT_TRUE(Near(view.At(x, y), kRed)) << "quad " << x << "," << y << " " << Show(view.At(x, y));
    for (const auto& [x, y] : {std::pair{p.left, p.top}, {p.right - 1, p.bottom - 1}, {(p.left + p.right) / 2, p.top}})
        EXPECT_TRUE(Near(view.At(x, y), kBlue)) << "scene " << x << "," << y << " " << Show(view.At(x, y));
    EXPECT_TRUE(imagecheck::MatchesExpected(view, "tests/presentations", c.png, 8, 0.02));
}

}  // namespace smallertest
