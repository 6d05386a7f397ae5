// The local transform of a positioned component (node space to parent
// space), cached with the factors it was built from: scale, then the pivot
// shift, then rotation, then translation. A point v lands at
// ((v - pivot) scale) R + position, so the pivot is the point that lands on
// the position and about which the node turns and scales.
//
// Only the factors whose inputs changed are rebuilt: an unmoving node costs
// four comparisons, a node that only moves one product. Of the factors only
// the rotation (trigonometry) and the product of the three inner ones are
// kept; the translation, scale and pivot shift are made again from their
// inputs when needed, which is cheaper than every node holding them.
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
    CMatrix44 m_RotationMatrix;
    // scale x pivot shift x m_RotationMatrix
    CMatrix44 m_Partial;
};
