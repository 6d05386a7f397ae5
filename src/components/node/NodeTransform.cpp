/*
 * Builds the local matrix in stages, each skipped while its inputs equal the cached copies: the
 * rotation matrix, then the product of the three inner factors, then that product times the
 * translation.
 */
#include "components/node/NodeTransform.h"

CNodeTransform::CNodeTransform()
{
    // Forced, so that the matrices are built whatever values the cached members start with.
    Update(CVector3(0, 0, 0), CRotation(), CVector3(1, 1, 1), CVector3(0, 0, 0), true);
}

bool CNodeTransform::Update(const CVector3& position, const CRotation& rotation, const CVector3& scale,
                            const CVector3& pivot, bool force)
{
    // A NaN input never equals its copy, so it is rebuilt each time: a wrong
    // picture, nothing worse.
    const bool positionChanged = force || position != m_Position;
    const bool rotationChanged = force || static_cast<const CVector3&>(rotation) != m_Rotation;
    const bool scaleChanged = force || scale != m_Scale;
    const bool pivotChanged = force || pivot != m_Pivot;
    if (positionChanged)
        m_Position.SetFrom(position);
    if (rotationChanged) {
        m_RotationMatrix.SetRotation(rotation);
        m_Rotation.SetFrom(rotation);
    }
    if (scaleChanged)
        m_Scale.SetFrom(scale);
    if (scaleChanged || pivotChanged)
        m_Pivot.SetFrom(pivot);
    if (rotationChanged || scaleChanged || pivotChanged) {
        CMatrix44 scaling;
        scaling.SetScale(m_Scale);
        CMatrix44 pivotShift;
        // The shift is applied after the scaling, so the pivot must be scaled too: with scale 2
        // and pivot 3, x = 3 becomes 6 and the shift of -6 brings it to 0, which rotation leaves
        // in place.
        pivotShift.SetTranslation(CVector3(-m_Scale.x * m_Pivot.x, -m_Scale.y * m_Pivot.y, -m_Scale.z * m_Pivot.z));
        m_Partial = scaling * pivotShift * m_RotationMatrix;
    }
    if (!(positionChanged || rotationChanged || scaleChanged || pivotChanged))
        return false;
    CMatrix44 translation;
    translation.SetTranslation(m_Position);
    CMatrix44::operator=(m_Partial* translation);
    return true;
}
