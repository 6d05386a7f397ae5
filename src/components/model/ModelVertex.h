// One vertex of a model's geometry as renderers read it: position, normal and
// texture coordinates. New records are all zero.
#pragma once

#include "foundation/math/Vector2.h"
#include "foundation/math/Vector3.h"

struct CModelVertex {
    CVector3 Position;
    CVector3 Normal;
    CVector2 TexCoord;
};
