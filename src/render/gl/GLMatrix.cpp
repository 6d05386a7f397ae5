#include "render/gl/GLMatrix.h"

#include <algorithm>

GLMatrix ToGLMatrix(const CMatrix44& matrix)
{
    GLMatrix m;
    std::copy_n(matrix.GetData(), 16, m.begin());
    // Negating the z column of rows 0-1 and 3 and the x, y of row 2 mirrors z.
    for (int index : {2, 6, 8, 9, 14})
        m[index] = -m[index];
    return m;
}

void AdjustProjection(GLMatrix& m, bool orthographic, float nearPlane, float farPlane)
{
    if (orthographic) {
        m[10] = -2.0f * m[10];
        m[11] = -m[11];
        m[14] = -2.0f * m[14] - 1.0f;
    } else {
        m[10] = -(m[10] + nearPlane / (farPlane - nearPlane));
        m[11] = -m[11];
        m[14] = -2.0f * m[14];
    }
}
