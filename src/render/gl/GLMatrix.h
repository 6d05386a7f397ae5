// Our matrices are row-major for row vectors in a left-handed space; OpenGL
// reads sixteen floats column by column in a right-handed one with depth in
// [-1, 1]. These two conversions bridge the difference.
#pragma once

#include <array>

#include "foundation/math/Matrix44.h"

using GLMatrix = std::array<float, 16>;

// The matrix as glLoadMatrixf / glMultMatrixf take it, z mirrored.
GLMatrix ToGLMatrix(const CMatrix44& matrix);

// Turns a converted projection made for a [0, 1] depth range into [-1, 1].
void AdjustProjection(GLMatrix& matrix, bool orthographic, float nearPlane, float farPlane);
