/*
 * Grows a box by taking the minimum and maximum of each axis, starting from an inverted empty box
 * that needs no special case when points or other boxes are added.
 */
#include "foundation/math/BoundingBox.h"

#include <cfloat>

#include "foundation/math/MatrixRoutines.h"

CBoundingBox::CBoundingBox() : m_Min(FLT_MAX, FLT_MAX, FLT_MAX), m_Max(-FLT_MAX, -FLT_MAX, -FLT_MAX) {}

CBoundingBox::CBoundingBox(const CVector3& a, const CVector3& b) : m_Min(a), m_Max(a)
{
    m_Min.SetMin(b);
    m_Max.SetMax(b);
}

void CBoundingBox::Reset()
{
    m_Min.Set(FLT_MAX, FLT_MAX, FLT_MAX);
    m_Max.Set(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    m_Flag = 0;
}

bool CBoundingBox::IsEmpty() const
{
    // Exact comparison works because the empty corners are stored constants, never computed.
    return m_Min.x == FLT_MAX && m_Min.y == FLT_MAX && m_Min.z == FLT_MAX && m_Max.x == -FLT_MAX &&
           m_Max.y == -FLT_MAX && m_Max.z == -FLT_MAX;
}

void CBoundingBox::AddPoint(const CVector3& point)
{
    m_Min.SetMin(point);
    m_Max.SetMax(point);
}

void CBoundingBox::Union(const CBoundingBox& other)
{
    // An empty other changes nothing, since its corners lose every comparison. The flag is not
    // merged.
    m_Min.SetMin(other.m_Min);
    m_Max.SetMax(other.m_Max);
}

void CBoundingBox::Transform(const CMatrix44& matrix)
{
    // Transforming the extreme corners would destroy the pattern IsEmpty looks for.
    if (!IsEmpty())
        g_MatrixRoutines.TransformBox(m_Min, m_Max, matrix);
}

void CBoundingBox::GetCorners(CVector3 (&corners)[8]) const
{
    for (int i = 0; i < 8; ++i)
        corners[i].Set((i & 1) ? m_Max.x : m_Min.x, (i & 2) ? m_Max.y : m_Min.y, (i & 4) ? m_Max.z : m_Min.z);
}
