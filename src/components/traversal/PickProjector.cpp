/*
 * Both calls share one stored layer view, so a ray reflects the camera as last captured.
 */
#include "components/traversal/PickProjector.h"

void CPickProjector::Capture(const CCamera& camera)
{
    m_View.Capture(camera);
}

bool CPickProjector::ScreenToRay(CPickRay& ray) const
{
    return m_View.ComputePickRay(ray.x, ray.y, ray.origin, ray.direction);
}
