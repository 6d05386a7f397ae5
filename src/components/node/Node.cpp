// CNode: construction, properties, copies and queries.
#include "components/node/Node.h"

#include <cmath>

#include "components/asset/ComponentErrors.h"
#include "foundation/values/ComponentTypes.h"
#include "properties/ids/PropertyTable.h"

namespace {

// Both bits must be present for a component to count as a node.
constexpr uint32_t kNodeTypeBits = kComponentTypeBit | kNodeTypeBit;

}  // namespace

CNode::CNode(const CString& typeName, int32_t typeCode) : CAsset(typeName, typeCode) {}

// ---------------------------------------------------------------------------
// Copies

void CNode::Assign(const CAsset* other)
{
    ZV_CHECK(other, kErrorComponent, "node assigned from nothing");
    // The type bits are tested first and AsNode confirms them, so a component that carries the
    // bits but is no CNode is ignored before anything has been copied.
    if (other == this || (static_cast<uint32_t>(other->GetTypeCode()) & kNodeTypeBits) != kNodeTypeBits)
        return;
    const CNode* node = other->AsNode();
    if (!node)
        return;
    CopyFrom(*other);
    CopyNodeStateFrom(*node);
}

const CPivotAxesItem& CNode::GetPivotAxes() const
{
    // One constant item shared by the nodes without axes, so asking allocates nothing. A reference
    // to it does not follow the node once SetPivotAxesVisible makes the node's own item.
    static const CPivotAxesItem kHidden;
    return m_PivotAxes ? *m_PivotAxes : kHidden;
}

void CNode::SetPivotAxesVisible(bool visible)
{
    // Hiding axes that were never shown allocates nothing. Once made, the item stays when hidden
    // and keeps its colours and extents for the next showing.
    if (!m_PivotAxes) {
        if (!visible)
            return;
        m_PivotAxes = std::make_unique<CPivotAxesItem>();
    }
    m_PivotAxes->Visible = visible;
}

void CNode::CopyNodeStateFrom(const CNode& other)
{
    for (int i = 0; i < kBoundsCount; ++i)
        m_BoundsItems[i].CopyStateFrom(other.m_BoundsItems[i]);
    // The target ends up as the source is, including having no axes at all. An existing item is
    // overwritten in place, but the reset destroys it, and references obtained from GetPivotAxes
    // die with it.
    if (other.m_PivotAxes) {
        if (!m_PivotAxes)
            m_PivotAxes = std::make_unique<CPivotAxesItem>();
        m_PivotAxes->CopyStateFrom(*other.m_PivotAxes);
    } else {
        m_PivotAxes.reset();
    }
    // The subtree's always-submit flag is left out: it is a result of the walk over this node's
    // own children, not a setting.
    m_Billboard = other.m_Billboard;
    m_AlwaysSubmit = other.m_AlwaysSubmit;
    m_Transparent = other.m_Transparent;
    m_FadeFactor = other.m_FadeFactor;
}

// ---------------------------------------------------------------------------
// Properties

const CSharedVector3& CNode::GetPosition() const
{
    return GetMemento().GetSharedVector3(kPropertyPosition);
}
void CNode::SetPosition(const CSharedVector3& position)
{
    GetMemento().Set(kPropertyPosition, CAttribute(position));
}
const CSharedRotation& CNode::GetRotation() const
{
    return GetMemento().GetSharedRotation(kPropertyRotation);
}
void CNode::SetRotation(const CSharedRotation& rotation)
{
    GetMemento().Set(kPropertyRotation, CAttribute(rotation));
}
const CSharedVector3& CNode::GetScale() const
{
    return GetMemento().GetSharedVector3(kPropertyScale);
}
void CNode::SetScale(const CSharedVector3& scale)
{
    GetMemento().Set(kPropertyScale, CAttribute(scale));
}
const CSharedVector3& CNode::GetPivot() const
{
    return GetMemento().GetSharedVector3(kPropertyPivot);
}
void CNode::SetPivot(const CSharedVector3& pivot)
{
    GetMemento().Set(kPropertyPivot, CAttribute(pivot));
}
const CSharedVector3& CNode::GetPositionVelocity() const
{
    return GetMemento().GetSharedVector3(kPropertyPositionVelocity);
}
void CNode::SetPositionVelocity(const CSharedVector3& velocity)
{
    GetMemento().Set(kPropertyPositionVelocity, CAttribute(velocity));
}
const CSharedVector3& CNode::GetRotationVelocity() const
{
    return GetMemento().GetSharedVector3(kPropertyRotationVelocity);
}
void CNode::SetRotationVelocity(const CSharedVector3& velocity)
{
    GetMemento().Set(kPropertyRotationVelocity, CAttribute(velocity));
}

const bool* CNode::GetClickable() const
{
    return &GetMemento().GetBool(kPropertyClickable);
}
void CNode::SetClickable(bool clickable)
{
    GetMemento().SetBool(kPropertyClickable, clickable);
}

// The result is a reference, so the constant must be static; a local would be gone on return.
// Kinds that do not override this ignore SetOpacity and stay at 100.
const float& CNode::GetOpacity() const
{
    static const float opaque = 100.0f;
    return opaque;
}

// ---------------------------------------------------------------------------
// Queries

CNode* CNode::GetParentNode() const
{
    // Null both for a node without a parent and for one whose parent is not a node.
    return GetParent() ? GetParent()->AsNode() : nullptr;
}

const CBoundingBox& CNode::GetBoundingBox(bool parentSpace) const
{
    return m_BoundsItems[parentSpace ? kParentSpaceBounds : kSubtreeBounds].Box;
}

// The two boxes are switched independently: showing one does not hide the other. A null colour
// keeps the present one, and the box in the parent's space is never touched here.
void CNode::SetBoundsItem(bool visible, bool subtreeBox, const CColor* color)
{
    CBoundsItem& item = m_BoundsItems[subtreeBox ? kSubtreeBounds : kOwnBounds];
    item.Visible = visible;
    if (color)
        item.Color = *color;
}

// Takes the node's world position into camera space to learn its depth, places the window point at
// that depth, then goes back through the world into the parent's space. Whatever prevents this,
// such as a missing view, a singular matrix or a node too near the camera plane, ends in the
// fallback at the bottom.
CVector3 CNode::WindowToLocal(int32_t x, int32_t y, float depthOffset) const
{
    // The lock keeps the record alive for the whole call, even if its layer lets go of it
    // meanwhile.
    const std::shared_ptr<const CLayerView> view = m_ViewRecord.lock();
    if (view && view->Valid) {
        const CNode* parent = GetParentNode();
        if (!parent)
            return CVector3(0, 0, 0);
        const CVector3 world = m_WorldMatrix.GetTranslation();
        const double w = view->LayerRect.Width(), h = view->LayerRect.Height();
        // Half the field of view in radians: 60 degrees gives about 0.524, whose tangent is 0.577.
        const double half = static_cast<double>(view->Fov) * M_PI / 360.0;
        if (half == 0 || w == 0 || h == 0)
            return world;
        // Copies, because Invert works in place and the camera matrix is needed again uninverted
        // for the way back.
        CMatrix44 toCamera(view->CameraMatrix);
        CMatrix44 toParent(parent->m_WorldMatrix);
        // A singular camera or parent has no inverse: fall back as without a view.
        if (toCamera.Invert() != 0 && toParent.Invert() != 0) {
            CVector3 camera(world);
            camera.Transform(toCamera, true);
            // Close to the camera plane the perspective scale shrinks towards nothing and the
            // point would be useless for dragging. NaN fails the test as well.
            if (std::fabs(camera.z) > 1.0f) {
                double px = x, py = -static_cast<double>(y);
                if (!view->Orthographic) {
                    // Window coordinates become -1..1 from the centre, and Fov spans the shorter
                    // side. Example: 800 x 600, Fov 60, depth 10, point (600, 150) gives nx 0.5
                    // and ny -0.5, hence px about 3.85 and py about 2.89; y changes sign because
                    // window rows count downwards.
                    const double nx = (x - w / 2) / (w / 2), ny = (y - h / 2) / (h / 2);
                    const double aspect = w / h, t = std::tan(half);
                    px = nx * t * std::max(aspect, 1.0) * camera.z;
                    py = -(ny * t / std::min(aspect, 1.0) * camera.z);
                }
                if (camera.z < 0)
                    px = -px, py = -py;
                CVector3 point(static_cast<float>(px), static_cast<float>(py), camera.z + depthOffset);
                point.Transform(view->CameraMatrix, true);
                point.Transform(toParent, true);
                return point;
            }
        }
    }
    // Position is already in the parent's space and needs no matrix. Without a stored vector the
    // node counts as standing at the origin.
    const CVector3* position = GetPosition().Get();
    return position ? CVector3(position->x, position->y, position->z + depthOffset) : CVector3(0, 0, depthOffset);
}
