// CNode: the render and pick passes.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "components/node/Frustum.h"
#include "components/node/Node.h"
#include "components/traversal/PickRequest.h"
#include "components/traversal/RenderPass.h"
#include "properties/containers/ClientMode.h"

namespace {

// Factors at or below this are not drawn; below the other, drawn blended.
constexpr float kFadeInvisible = 0.01f;
constexpr float kFadeOpaque = 0.99f;

// One node whose node children are being visited: the list at hand and the
// next index in it. Only lists of positioned kinds (top byte 0x03) count.
struct CNodeWalkFrame {
    CNode* node;
    CAsset::ChildMap::const_iterator kind;
    size_t index = 0;

    explicit CNodeWalkFrame(CNode* owner) : node(owner), kind(owner->GetChildMap().begin()) {}

    CNode* Next()
    {
        const CAsset::ChildMap& map = node->GetChildMap();
        for (; kind != map.end(); ++kind, index = 0) {
            if ((kind->first >> 24) != 0x03)
                continue;
            while (index < kind->second.size())
                if (CNode* child = kind->second[index++]->AsNode())
                    return child;
        }
        return nullptr;
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Render pass

void CNode::RenderSubtree(CRenderPass& pass)
{
    // Once a subtree is done, the mark of a subtree wholly inside the
    // frustum that it set is cleared.
    const auto finish = [&pass](const CNode& node) {
        if (pass.FullyInsideId == node.GetAssetId())
            pass.FullyInsideId = 0;
    };
    if (!Render(pass)) {
        finish(*this);
        return;
    }
    std::vector<CNodeWalkFrame> frames;
    frames.emplace_back(this);
    while (!frames.empty()) {
        if (CNode* child = frames.back().Next()) {
            if (child->Render(pass))
                frames.emplace_back(child);
            else
                finish(*child);
            continue;
        }
        finish(*frames.back().node);
        frames.pop_back();
    }
}

bool CNode::Render(CRenderPass& pass)
{
    bool visible = GetActiveCache();
    if (visible)
        visible = TestFrustum(pass);
    SetRenderVisible(visible);
    if (!GetActiveCache() || (!visible && !m_SubtreeAlwaysSubmit))
        return false;

    if (m_Billboard)
        FaceCamera(pass);
    CVector3 position = m_WorldMatrix.GetTranslation();
    position.Transform(pass.View, true);
    // The render context sorts by depth: NaN would break its order.
    const float depth = std::isnan(position.z) ? FLT_MAX : position.z;
    ApplyDistanceFade(depth);

    IRenderObject* item = GetRenderItem();
    if ((visible || m_AlwaysSubmit) && item && m_FadeFactor > kFadeInvisible)
        pass.Submit({item, &m_WorldMatrix, depth, m_Transparent});
    // The box is in the node's own space, so it is drawn with the world matrix.
    CBoundsItem& bounds = m_BoundsItems[kSubtreeBounds];
    if (bounds.Visible && !bounds.Box.IsEmpty())
        pass.Submit({&bounds, &m_WorldMatrix, m_Transparent ? 1.0f : 0.0f, false});
    if (m_PivotAxes && m_PivotAxes->Visible) {
        UpdatePivotAxesMatrix();
        pass.Submit({m_PivotAxes.get(), &m_PivotAxes->Matrix, 0.0f, true});
    }
    return true;
}

bool CNode::TestFrustum(CRenderPass& pass)
{
    // Below a subtree found wholly inside, or without a frustum, nothing is culled.
    if (pass.FullyInsideId != 0 || !pass.Frustum)
        return true;
    CBoundingBox box(m_BoundsItems[kSubtreeBounds].Box);
    box.Transform(m_WorldMatrix);
    switch (pass.Frustum->Classify(box)) {
        case CFrustum::Containment::Outside:
            return false;
        case CFrustum::Containment::Inside:
            pass.FullyInsideId = GetAssetId();
            return true;
        case CFrustum::Containment::Intersecting:
            break;
    }
    return true;
}

void CNode::FaceCamera(const CRenderPass& pass)
{
    // The x and y angles and the scale are not applied to a billboard.
    m_WorldMatrix.Orthonormalize(pass.CameraOrientation, false);
    const CRotation* rotation = GetRotation().Get();
    if (rotation && rotation->z != 0)
        m_WorldMatrix = CMatrix44::MakeRotation(CVector3(0, 0, rotation->z)) * m_WorldMatrix;
}

void CNode::ApplyDistanceFade(float depth)
{
    m_FadeFactor = 1.0f;
    if (m_FadeEnabled) {
        // In double, so that the thresholds meet the factors one expects.
        const double lo = std::min(m_FadeNear, m_FadeFar), hi = std::max(m_FadeNear, m_FadeFar);
        double factor = 1.0;
        if (depth > hi)
            factor = 0.0;
        else if (!(depth <= lo))
            factor = 1.0 - (depth - lo) / std::fabs(hi - lo);
        // Far nearer than near: the node fades in with distance instead.
        if (m_FadeFar < m_FadeNear)
            factor = 1.0 - factor;
        m_FadeFactor = static_cast<float>(factor);
    }
    if (m_FadeFactor < kFadeOpaque)
        m_Transparent = true;
}

void CNode::UpdatePivotAxesMatrix()
{
    // Position and rotation only, in the parent's frame.
    const CVector3* position = GetPosition().Get();
    const CRotation* rotation = GetRotation().Get();
    CNodeTransform frame;
    frame.Update(position ? *position : CVector3(0, 0, 0), rotation ? *rotation : CRotation(), CVector3(1, 1, 1),
                 CVector3(0, 0, 0), true);
    CMatrix44 axes = frame;
    if (const CNode* parent = GetParentNode())
        axes = frame * parent->m_WorldMatrix;

    // k: the size of one pixel at the node's depth, so that the extents are
    // pixels on screen; 1 (units) for an orthographic view or without a view.
    double k = 1.0;
    const std::shared_ptr<const CLayerView> view = m_ViewRecord.lock();
    if (view && view->Valid && !view->Orthographic) {
        CMatrix44 toCamera(view->CameraMatrix);
        const double side = std::min(view->LayerRect.Width(), view->LayerRect.Height());
        if (toCamera.Invert() != 0 && side > 0) {
            CVector3 center = axes.GetTranslation();
            center.Transform(toCamera, true);
            const double pixel =
                std::tan(static_cast<double>(view->Fov) * M_PI / 180.0 * 0.5) / (side * 0.5) * center.z;
            if (std::isfinite(pixel))
                k = pixel;
        }
    }
    float* m = axes.GetData();
    for (int row = 0; row < 3; ++row) {
        float* r = m + row * 4;
        const double length = std::sqrt(static_cast<double>(r[0]) * r[0] + static_cast<double>(r[1]) * r[1] +
                                        static_cast<double>(r[2]) * r[2]);
        if (length > 0 && std::isfinite(length))
            for (int c = 0; c < 3; ++c)
                r[c] = static_cast<float>(r[c] * (k / length));
    }
    m_PivotAxes->Matrix = axes;
}

// ---------------------------------------------------------------------------
// Pick pass

bool CNode::PickSubtree(CPickRequest& query)
{
    // The depth counter tells how deep in the tree the pass is.
    ++query.Depth;
    if (!Pick(query)) {
        --query.Depth;
        return false;
    }
    std::vector<CNodeWalkFrame> frames;
    frames.emplace_back(this);
    while (!frames.empty()) {
        if (CNode* child = frames.back().Next()) {
            ++query.Depth;
            if (child->Pick(query))
                frames.emplace_back(child);
            else
                --query.Depth;
            continue;
        }
        // Children are tested before their parent.
        CNode* done = frames.back().node;
        frames.pop_back();
        --query.Depth;
        done->PickOwnGeometry(query);
    }
    return true;
}

bool CNode::Pick(CPickRequest& query)
{
    const bool candidate = *GetClickable() && GetActive() && (IsSubtreePickable() || IsClientModeSet());
    return candidate || query.VisitAll;
}
