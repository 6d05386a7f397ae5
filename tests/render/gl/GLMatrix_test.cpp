#include "render/gl/GLMatrix.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Vec4 = std::array<float, 4>;

// How GL applies a matrix given to glLoadMatrixf: column-major, column vector.
Vec4 ApplyAsGL(const GLMatrix& m, const Vec4& v)
{
    Vec4 out{};
    for (int row = 0; row < 4; ++row)
        for (int k = 0; k < 4; ++k)
            out[row] += m[k * 4 + row] * v[k];
    return out;
}

TEST(GLMatrix, ConversionMirrorsZ)
{
    CMatrix44 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const GLMatrix expected = {1, 2, -3, 4, 5, 6, -7, 8, -9, -10, 11, 12, 13, 14, -15, 16};
    EXPECT_EQ(ToGLMatrix(m), expected);

    // A translation by (1, 2, 3) in our left-handed space moves the origin to
    // (1, 2, -3) in GL's right-handed one.
    const Vec4 moved = ApplyAsGL(ToGLMatrix(CMatrix44::MakeTranslation(CVector3(1, 2, 3))), {0, 0, 0, 1});
    EXPECT_EQ(moved, (Vec4{1, 2, -3, 1}));
}

TEST(GLMatrix, AdjustedProjectionsPutNearAndFarAtMinusOneAndOne)
{
    const float nearPlane = 1.0f;
    const float farPlane = 10.0f;
    for (bool orthographic : {false, true}) {
        CMatrix44 projection;
        projection.SetProjection(orthographic, nearPlane, farPlane, -1.0f, -1.0f, 1.0f, 1.0f);
        GLMatrix m = ToGLMatrix(projection);
        AdjustProjection(m, orthographic, nearPlane, farPlane);
        // GL's eye looks down -z, so the near plane lies at z = -near.
        for (const auto& [z, ndc] : {std::pair{-nearPlane, -1.0f}, std::pair{-farPlane, 1.0f}}) {
            const Vec4 clip = ApplyAsGL(m, {0, 0, z, 1});
            EXPECT_NEAR(clip[2] / clip[3], ndc, 1e-5) << (orthographic ? "orthographic " : "perspective ") << z;
        }
    }
}

}  // namespace
