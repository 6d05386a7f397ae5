/*
 * Places a layer in the view, lends its rectangles and view record to the subtree during the walk,
 * and takes a camera back at the end of it. Rendering and picking run later on what the walk left:
 * Render needs the camera itself to be alive, while Pick works from the copied view record alone.
 * The placement percentages are stored unchecked in the memento and are made harmless only when
 * the rectangles are computed.
 */
#include "components/node/Layer.h"

#include <algorithm>
#include <cstdint>

#include "components/asset/ComponentErrors.h"
#include "components/node/Camera.h"
#include "components/traversal/PickRequest.h"
#include "components/traversal/RenderPass.h"
#include "components/traversal/UpdateMessenger.h"
#include "foundation/math/FloatToInt.h"
#include "foundation/values/ComponentTypes.h"
#include "properties/ids/PropertyTable.h"

namespace {

int64_t ClampToInt32(int64_t value)
{
    return std::clamp<int64_t>(value, INT32_MIN, INT32_MAX);
}

// The percentage of a pixel extent, truncated toward zero (NaN and values
// beyond the 32-bit range give INT32_MIN, as the conversion always has).
int64_t PercentOf(int64_t extent, float percent)
{
    // The product is taken in double, so a 32-bit extent enters it exactly; 50 percent of 1920
    // gives 960.
    return FloatToInt(static_cast<double>(extent) * percent * 0.01);
}

}  // namespace

void ComputeLayerRectangles(const CPixelRect& view, const CLayerPlacement& placement, CPixelRect& layer,
                            CPixelRect& visible)
{
    // Widened before subtracting, because the distance between two 32-bit edges may not fit in 32
    // bits.
    const int64_t viewWidth = static_cast<int64_t>(view.right) - view.left;
    const int64_t viewHeight = static_cast<int64_t>(view.bottom) - view.top;
    // Clamped before the size is added, so the far edges and the pivot shift start from the edge
    // actually used. In a view from 0 to 1000, X 50 and Width 50 give 500 to 1000.
    int64_t left = ClampToInt32(view.left + PercentOf(viewWidth, placement.X));
    int64_t top = ClampToInt32(view.top + PercentOf(viewHeight, placement.Y));
    int64_t right = ClampToInt32(left + PercentOf(viewWidth, placement.Width));
    int64_t bottom = ClampToInt32(top + PercentOf(viewHeight, placement.Height));
    // The pivot point of the layer lands on the position.
    const int64_t dy = PercentOf(-(bottom - top), placement.PivotY);
    // The shift is a share of the layer's own size, negated: PivotX 50 on a width of 500 gives
    // -250, so an edge pair of 500 and 1000 becomes 250 and 750.
    const int64_t dx = PercentOf(-(right - left), placement.PivotX);
    layer.left = static_cast<int32_t>(ClampToInt32(left + dx));
    layer.top = static_cast<int32_t>(ClampToInt32(top + dy));
    layer.right = static_cast<int32_t>(ClampToInt32(right + dx));
    layer.bottom = static_cast<int32_t>(ClampToInt32(bottom + dy));
    // The intersection is not normalised. A layer from 1200 to 1500 in a view from 0 to 1000 gets
    // left 1200 and right 1000, so callers must test for an empty rectangle before using it.
    visible.left = std::max(layer.left, view.left);
    visible.top = std::max(layer.top, view.top);
    visible.right = std::min(layer.right, view.right);
    visible.bottom = std::min(layer.bottom, view.bottom);
}

CLayer::CLayer() : CNode(GetComponentTypeName(kTypeLayer), kTypeLayer)
{
    GetBoundsItemForUpdate(kOwnBounds).Color.SetBytes(0, 0, 255, 255);
    GetBoundsItemForUpdate(kSubtreeBounds).Color.SetBytes(0, 0, 128, 255);
    SetAlwaysSubmit(true);
    SetPickExempt(true);
}

void CLayer::Assign(const CAsset* other)
{
    ZV_CHECK(other, kErrorComponent, "layer assigned from nothing");
    // Assigning from a different type of asset or from itself leaves the layer as it is.
    if (other != this && other->GetTypeCode() == kTypeLayer)
        CNode::Assign(other);
}

void CLayer::ComputeRectangles(const CPixelRect& view)
{
    CLayerPlacement placement;
    placement.X = GetX();
    placement.Y = GetY();
    placement.PivotX = GetPivotX();
    placement.PivotY = GetPivotY();
    placement.Width = GetWidth();
    placement.Height = GetHeight();
    ComputeLayerRectangles(view, placement, m_LayerRect, m_VisibleRect);
}

bool CLayer::PreTraverse(CUpdateMessenger& context)
{
    // When the base refuses the walk, the rectangles and the view record stay as the previous walk
    // left them.
    if (!CNode::PreTraverse(context))
        return false;
    ComputeRectangles(context.GetLayoutRect());
    // The camera below builds its projection from these.
    context.SetLayerRects(m_LayerRect, m_VisibleRect);
    // The subtree gets the record before this walk's camera is known; PostTraverse refills the
    // same object, so holders of the pointer see the new values without being told.
    context.SetLayerView(m_View);
    if (CFrameStatistics* statistics = context.GetFrameStatistics())
        ++statistics->VisitedLayers;
    return true;
}

void CLayer::PostTraverse(CUpdateMessenger& context)
{
    // Read only after the subtree has been walked, since a camera registers itself in its own
    // PostTraverse. The last one walked wins.
    CCamera* camera = context.GetLastCamera();
    CLayerView& view = *m_View;
    if (camera) {
        m_Camera = camera->GetHandle();
        view.Capture(*camera);
    } else {
        m_Camera.reset();
        // Only the flag is cleared and the other fields keep old values, so readers must test
        // Valid first.
        view.Valid = false;
    }
    CNode::PostTraverse(context);
}

bool CLayer::Render(CRenderPass& pass)
{
    // An inactive or frozen layer keeps the camera of an earlier walk;
    // the handle tells whether it still lives.
    const std::shared_ptr<CCamera> camera = m_Camera.lock();
    if (!camera || m_VisibleRect.IsEmpty())
        return false;
    // Must come before the node renders, because the subtree is drawn with the view and culled
    // with the frustum that this puts into the pass.
    camera->SetupRenderPass(pass);
    return CNode::Render(pass);
}

bool CLayer::Pick(CPickRequest& query)
{
    const int32_t x = query.MouseX, y = query.MouseY;
    const CPixelRect& visible = m_VisibleRect;
    // This test uses the layer's own rectangle and lets edges through, whereas the ray test is
    // strict and uses the camera's rectangle, which may belong to an earlier layer. With a left
    // edge at 100, x = 100 passes here and then gets no ray.
    if (!m_View->Valid || visible.IsEmpty() || x < visible.left || x > visible.right || y < visible.top ||
        y > visible.bottom)
        return false;
    // Where no ray can be built, the query's ray is another layer's or none:
    // searching with it would hit what is not under the point.
    if (!m_View->BuildPickRay(x, y, query))
        return false;
    return CNode::Pick(query);
}

// ---------------------------------------------------------------------------
// Properties

const float& CLayer::GetOpacity() const
{
    return GetMemento().GetFloat(kPropertyOpacity);
}
void CLayer::SetOpacity(float opacity)
{
    GetMemento().SetFloat(kPropertyOpacity, opacity);
}
float CLayer::GetX() const
{
    return GetMemento().GetFloat(kPropertyX);
}
void CLayer::SetX(float percent)
{
    // Moves the pivot point, not the left edge, and shows in the rectangles only when they are
    // next computed.
    GetMemento().SetFloat(kPropertyX, percent);
}
float CLayer::GetY() const
{
    return GetMemento().GetFloat(kPropertyY);
}
void CLayer::SetY(float percent)
{
    GetMemento().SetFloat(kPropertyY, percent);
}
float CLayer::GetPivotX() const
{
    return GetMemento().GetFloat(kPropertyPivotX);
}
void CLayer::SetPivotX(float percent)
{
    GetMemento().SetFloat(kPropertyPivotX, percent);
}
float CLayer::GetPivotY() const
{
    return GetMemento().GetFloat(kPropertyPivotY);
}
void CLayer::SetPivotY(float percent)
{
    GetMemento().SetFloat(kPropertyPivotY, percent);
}
float CLayer::GetWidth() const
{
    return GetMemento().GetFloat(kPropertyLayerWidth);
}
void CLayer::SetWidth(float percent)
{
    GetMemento().SetFloat(kPropertyLayerWidth, percent);
}
float CLayer::GetHeight() const
{
    return GetMemento().GetFloat(kPropertyLayerHeight);
}
void CLayer::SetHeight(float percent)
{
    GetMemento().SetFloat(kPropertyLayerHeight, percent);
}
bool CLayer::GetBorder() const
{
    return GetMemento().GetBool(kPropertyBorder);
}
void CLayer::SetBorder(bool border)
{
    GetMemento().SetBool(kPropertyBorder, border);
}
const CSharedColor& CLayer::GetColor() const
{
    return GetMemento().GetSharedColor(kPropertyColor);
}
void CLayer::SetColor(const CSharedColor& color)
{
    // Colours go through the general setter, wrapped in an attribute.
    GetMemento().Set(kPropertyColor, CAttribute(color));
}
bool CLayer::IsBackgroundTransparent() const
{
    return GetMemento().GetBool(kPropertyTransparent);
}
void CLayer::SetBackgroundTransparent(bool transparent)
{
    GetMemento().SetBool(kPropertyTransparent, transparent);
}
