// CText: the walk, the rectangle and picking.
#include <algorithm>
#include <cmath>

#include "components/text/Text.h"
#include "components/traversal/PickRequest.h"
#include "components/traversal/UpdateMessenger.h"
#include "foundation/math/MatrixRoutines.h"
#include "properties/containers/ClientMode.h"

namespace {

// Walks without a change before the face and layout are given back.
constexpr int32_t kIdleWalksBeforeRelease = 10;

CColor ColorOf(const CSharedColor& value, const CColor& fallback)
{
    const CColor* stored = value.Get();
    return stored ? *stored : fallback;
}

}  // namespace

bool CText::PreTraverse(CUpdateMessenger& context)
{
    // A walk the node refuses ends here, leaving the image, the idle count and the rectangle as
    // they were.
    if (!CNode::PreTraverse(context))
        return false;
    SetBillboard(GetRenderStyle() != 2);
    // Both checks come before the dirty test because they can set it, and the rasterisation reads
    // the viewport and colours they cache.
    CheckViewport(context);
    CheckColors();

    if (m_ImageDirty) {
        m_IdleCount = 0;
        UpdateImageForWalk();
    } else if (++m_IdleCount > kIdleWalksBeforeRelease) {
        // The image stays; the face is loaded again at the next rasterisation.
        ReleaseRenderer();
        // Counting starts over, so a text that stays unchanged comes back here on every eleventh
        // walk.
        m_IdleCount = 0;
    }

    // The opacity stack's top already carries this text's Opacity: the text's
    // own factor applies twice.
    m_EffectiveOpacity = GetOpacity() * 0.01f * context.GetOpacityStack().Top();
    // Without a back colour the canvas around the glyphs is clear, so the text counts as
    // transparent even at full opacity.
    SetTransparent(m_EffectiveOpacity < 0.99f || !GetUseBackColor());
    // The scale must be current before the rectangle, which multiplies the laid-out size by it.
    ComputeScale(context);
    UpdateBounds();
    context.GetBoxStack().Top() = GetBoundsItem(kOwnBounds).Box;
    return true;
}

void CText::CheckViewport(const CUpdateMessenger& context)
{
    const CLayerViewPtr& view = context.GetLayerView();
    if (view && !(m_ViewportCache == view->VisibleRect)) {
        m_ViewportCache = view->VisibleRect;
        m_ImageDirty = true;
    } else if (!(m_ViewportCache == context.GetVisibleRect())) {
        m_ViewportCache = context.GetVisibleRect();
        m_ImageDirty = true;
    }
}

void CText::CheckColors()
{
    // Colours are compared by value at each walk, since a write through the shared value does not
    // pass the text's setters. A missing text colour counts as white, a missing back colour as
    // opaque black.
    const CColor text = ColorOf(GetTextColor(), CColor(1.0f, 1.0f, 1.0f, 1.0f));
    if (!(text == m_TextColorCache)) {
        m_TextColorCache = text;
        m_ImageDirty = true;
    }
    const CColor back = ColorOf(GetBackColor(), CColor(0.0f, 0.0f, 0.0f, 1.0f));
    if (!(back == m_BackColorCache)) {
        m_BackColorCache = back;
        m_ImageDirty = true;
    }
}

// Only RenderStyle 0 under a perspective view is scaled by depth; otherwise one texel stays one
// unit. With Fov 90, a shorter layer side of 1000 and depth 500, the scale is tan(45°) / 500 * 500
// = 1.
void CText::ComputeScale(const CUpdateMessenger& context)
{
    m_Scale = 1.0f;
    const CLayerViewPtr& view = context.GetLayerView();
    if (!view || view->Orthographic || GetRenderStyle() != 0)
        return;
    const double side = std::min(view->LayerRect.Width(), view->LayerRect.Height());
    // Guards the division below against an empty layer rectangle.
    if (!(side > 0.0))
        return;
    CMatrix44 toCamera = view->CameraMatrix;
    if (toCamera.Invert() == 0.0f)
        return;
    CVector3 position = GetWorldMatrix().GetTranslation();
    position.Transform(toCamera, true);
    // The size of one pixel at the text's depth.
    m_Scale = static_cast<float>(std::tan(view->Fov * 0.017453292 * 0.5) / (side * 0.5) * position.z);
}

// Places the node's origin on the edge or centre the alignment names. For a 200 by 40 text at
// scale 0.5, horizontal 1 and vertical 0 give Left -50, Right 50, Top 0 and Bottom -20.
void CText::UpdateBounds()
{
    const float w = m_TextWidth;
    const float h = m_TextHeight;
    const float s = m_Scale;
    const int32_t horz = GetHorzAlign();
    const int32_t vert = GetVertAlign();
    const float x0 = horz == 1 ? -0.5f * w : horz == 2 ? -w : 0.0f;
    const float y0 = vert == 0 ? -h : vert == 1 ? -0.5f * h : 0.0f;
    m_Quad.Right = (x0 + w) * s;
    m_Quad.Left = x0 * s;
    m_Quad.Top = (y0 + h) * s;
    m_Quad.Bottom = y0 * s;
    CBoundingBox& box = GetBoundsItemForUpdate(kOwnBounds).Box;
    box.Reset();
    box.AddPoint(CVector3(m_Quad.Left, m_Quad.Bottom, 0.0f));
    box.AddPoint(CVector3(m_Quad.Right, m_Quad.Top, 0.0f));
}

// False comes only from the node's own test; a miss or an untestable ray still returns true and
// leaves the query's hit as it was.
bool CText::Pick(CPickRequest& query)
{
    if (!CNode::Pick(query))
        return false;
    if (!IsSubtreePickable() && !IsClientModeSet())
        return true;
    CMatrix44 toLocal = GetWorldMatrix();
    if (toLocal.Invert() == 0.0f)
        return true;
    CVector3 origin = query.RayOrigin;
    origin.Transform(toLocal, true);
    CVector3 direction = query.RayDirection;
    direction.Transform(toLocal, false);
    // A direction of zero length cannot be normalised.
    if (direction.LengthSquared() == 0.0f)
        return true;
    direction.Normalize();
    if (!IntersectRayBox(origin, direction, query.BestDistance, GetBoundsItem(kSubtreeBounds).Box, false))
        return true;
    // The distance is squared and runs from the ray's origin to the node's position, not to the
    // point hit on the box. A ray origin 3 and 4 units off along two axes gives 25; on a tie the
    // earlier hit stays.
    const CVector3 apart = query.RayOrigin - GetWorldMatrix().GetTranslation();
    const float distance = apart.LengthSquared();
    if (distance < query.BestDistance) {
        query.BestDistance = distance;
        query.HitObject = this;
        query.HitAsset = this;
        query.HitDepth = query.Depth;
    }
    return true;
}
