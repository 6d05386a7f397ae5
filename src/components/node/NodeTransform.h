// The local transform of a positioned component (node space to parent
// space), cached with the factors it was built from: scale, then the pivot
// shift, then rotation, then translation. A point v lands at
// ((v - pivot) scale) R + position, so the pivot is the point that lands on
// the position and about which the node turns and scales.
//
// Only the factors whose inputs changed are rebuilt: an unmoving node costs
// four comparisons, a node that only moves one product.
#pragma once

#include "foundation/math/Matrix44.h"
#include "foundation/math/Rotation.h"

class CNodeTransform : public CMatrix44 {
public:
    // Identity, from position 0, rotation 0, scale 1 and pivot 0.
    CNodeTransform();

    // Compares each input with its cached copy (exact float equality; force
    // counts everything as changed). True when the matrix was rebuilt.
    bool Update(const CVector3& position, const CRotation& rotation, const CVector3& scale, const CVector3& pivot,
                bool force);

private:
    CVector3 m_Position;
    CRotation m_Rotation;
    CVector3 m_Scale;
    CVector3 m_Pivot;
    CMatrix44 m_Translation;
    CMatrix44 m_RotationMatrix;
    CMatrix44 m_ScaleMatrix;
    CMatrix44 m_PivotOffset;
    // m_ScaleMatrix x m_PivotOffset x m_RotationMatrix
    CMatrix44 m_Partial;
};
