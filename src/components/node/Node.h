// The base of positioned components (layer, group, model, light, camera,
// sound, text): a local transform cached from Position, Rotation, Scale and
// Pivot, the world matrix of the latest walk, three bounding boxes gathered
// bottom-up during the walk, the pivot axes, the render pass (frustum test,
// billboards, distance fade, submissions), the pick pass and motion by
// constant velocities.
//
// A node is driven three ways each frame, on the control thread under the
// scene lock: the walk (PreTraverse / PostTraverse around the children), the
// render pass (RenderSubtree from the layer down) and the time hook (OnTime).
// Picking runs PickSubtree. Both passes walk the subtree on a work list and
// call the per-node hooks Render and Pick, which kinds extend.
//
// Transforms, velocities and settings come from files and scripts: NaN or
// huge values give a wrong picture, never undefined behaviour.
#pragma once

#include <memory>

#include "components/asset/Asset.h"
#include "components/node/LayerView.h"
#include "components/node/NodeGizmos.h"
#include "components/node/NodeTransform.h"
#include "properties/attributes/Attribute.h"

struct CPickRequest;
struct CRenderPass;

class CNode : public CAsset {
public:
    enum BoundsKind {
        // The node's own geometry in its own space (kinds with geometry fill it).
        kOwnBounds,
        // Own geometry and every visited descendant, in the node's own space;
        // drawn as the bounding-box gizmo.
        kSubtreeBounds,
        // The subtree box in the parent's space.
        kParentSpaceBounds,
        kBoundsCount
    };

    CNode(const CString& typeName, int32_t typeCode);

    CNode* AsNode() override { return this; }
    const CNode* AsNode() const override { return this; }

    // ---- Copies

    // From another node (both bits 0x3000000 in its type code): the base
    // state and the node state; other components are ignored. Null raises
    // 0x800455F0.
    void Assign(const CAsset* other) override;
    // The gizmos, the billboard, always-submit and transparent flags and the
    // fade factor; not the transform, the world matrix, the view record or
    // the fade settings.
    void CopyNodeStateFrom(const CNode& other);

    // ---- The scene walk (NodeTraversal.cpp)

    // A frozen node that is not melting adds its last box to its parent's and
    // keeps its subtree out. Otherwise it takes the layer's view record, and
    // when active rebuilds its local matrix and pushes its world matrix,
    // opacity, own box and always-submit flag, taking the distance fade in
    // force. False for an inactive or held frozen node.
    bool PreTraverse(CUpdateMessenger& context) override;
    // Keeps the subtree's box (own and parent space) and always-submit flag,
    // then pops what PreTraverse pushed, merging the box and the flag into
    // the parent's entries.
    void PostTraverse(CUpdateMessenger& context) override;
    // Rebuilds the local matrix from the factors that changed.
    void RebuildLocalMatrix();
    // Moves the stored Position and Rotation in place by the velocities over
    // the elapsed milliseconds (no change is announced). Nothing moves while
    // frozen and not melting, or in client mode.
    void OnTime(int32_t contextTime, int32_t contextDelta, int32_t clockDelta) override;

    // ---- Render and pick passes (NodePasses.cpp)

    // Renders this node and, when it asks for it, its subtree, parents before
    // children (node kinds only, lists in order).
    void RenderSubtree(CRenderPass& pass);
    // This node's part of the render pass: the frustum test, billboard,
    // depth, distance fade and submissions. True when its children are to be
    // rendered too (visible, or something below is always submitted).
    virtual bool Render(CRenderPass& pass);
    // The pick pass over this subtree: each pick candidate (or every node
    // when the query visits all) has its children searched, then its own
    // geometry tested. Whether this node was searched.
    bool PickSubtree(CPickRequest& query);
    // Whether this node's subtree is searched: clickable, active, and pick
    // enabled below (or client mode), or the query visits all.
    virtual bool Pick(CPickRequest& query);
    // After the children: kinds with geometry intersect the query's ray.
    virtual void PickOwnGeometry(CPickRequest& /*query*/) {}

    // ---- Properties

    // The getters hand out the node's shared value, so callers read and
    // write it in place; the setters keep the given shared value itself
    // (later writes through it reach the node).
    const CSharedVector3& GetPosition() const;
    void SetPosition(const CSharedVector3& position);
    const CSharedRotation& GetRotation() const;
    void SetRotation(const CSharedRotation& rotation);
    const CSharedVector3& GetScale() const;
    void SetScale(const CSharedVector3& scale);
    const CSharedVector3& GetPivot() const;
    void SetPivot(const CSharedVector3& pivot);
    // Units per second.
    const CSharedVector3& GetPositionVelocity() const;
    void SetPositionVelocity(const CSharedVector3& velocity);
    // Degrees per second.
    const CSharedVector3& GetRotationVelocity() const;
    void SetRotationVelocity(const CSharedVector3& velocity);
    // The address of the stored flag, valid until the flag is written.
    const bool* GetClickable() const;
    void SetClickable(bool clickable);
    // Percent; a constant 100 here. Drawable kinds keep it as the property
    // Opacity.
    virtual const float& GetOpacity() const;
    virtual void SetOpacity(float /*opacity*/) {}

    // ---- Queries of renderers, scripts and node actions

    // The world matrix of the latest walk (identity before the first).
    const CMatrix44& GetWorldMatrix() const { return m_WorldMatrix; }
    const CNodeTransform& GetLocalMatrix() const { return m_Transform; }
    // The subtree box's corners, in the parent's space or the node's own.
    const CBoundingBox& GetBoundingBox(bool parentSpace) const;
    const CBoundsItem& GetBoundsItem(BoundsKind kind) const { return m_BoundsItems[kind]; }
    // Shows or hides the subtree box (else the own-geometry box), in the
    // given colour when there is one.
    void SetBoundsItem(bool visible, bool subtreeBox, const CColor* color);
    // A node whose axes were never shown has none of its own: it answers
    // with hidden axes in their first state.
    const CPivotAxesItem& GetPivotAxes() const;
    void SetPivotAxesVisible(bool visible);
    // The point of the parent's space under the window point (pixels of the
    // view) at the node's depth plus the offset, to drag the node with the
    // mouse. Without a layer view: Position moved by the offset along z; a
    // node whose parent is not a node gives (0, 0, 0).
    CVector3 WindowToLocal(int32_t x, int32_t y, float depthOffset) const;
    // The view record of the layer the node was last walked under, while
    // that layer lives.
    std::shared_ptr<const CLayerView> GetViewRecord() const { return m_ViewRecord.lock(); }

    // Drawn blended.
    bool IsTransparent() const { return m_Transparent; }
    // The distance fade of the latest render pass, 0..1; renderers scale
    // opacity by it.
    float GetFadeFactor() const { return m_FadeFactor; }
    bool IsBillboard() const { return m_Billboard; }
    bool IsAlwaysSubmitted() const { return m_AlwaysSubmit; }
    bool IsSubtreeAlwaysSubmitted() const { return m_SubtreeAlwaysSubmit; }

protected:
    // Texts face the camera.
    void SetBillboard(bool billboard) { m_Billboard = billboard; }
    // Cameras, layers, lights and texts are submitted even when culled.
    void SetAlwaysSubmit(bool always) { m_AlwaysSubmit = always; }
    // Drawable kinds rewrite it on every walk.
    void SetTransparent(bool transparent) { m_Transparent = transparent; }
    CBoundsItem& GetBoundsItemForUpdate(BoundsKind kind) { return m_BoundsItems[kind]; }
    // The parent as a node, or null.
    CNode* GetParentNode() const;

private:
    // The frustum test of the render pass; true when the node may be seen.
    bool TestFrustum(CRenderPass& pass);
    // Rows 0-2 from the camera's orientation, rolled by the z angle.
    void FaceCamera(const CRenderPass& pass);
    // The fade factor at the camera-space depth; sets the transparent flag
    // below 0.99.
    void ApplyDistanceFade(float depth);
    // The pivot axes' matrix: position and rotation without scale, sized so
    // that the extents are pixels on screen.
    void UpdatePivotAxesMatrix();

    CMatrix44 m_WorldMatrix;
    bool m_Transparent = false;
    CNodeTransform m_Transform;
    // Weak: a layer may go while its nodes stay.
    std::weak_ptr<const CLayerView> m_ViewRecord;
    CBoundsItem m_BoundsItems[kBoundsCount] = {{100, 100, 0}, {100, 0, 100}, {0, 100, 100}};
    // Made when first shown: a debugging aid that few nodes ever show.
    std::unique_ptr<CPivotAxesItem> m_PivotAxes;
    bool m_Billboard = false;
    bool m_AlwaysSubmit = false;
    bool m_SubtreeAlwaysSubmit = false;
    bool m_FadeEnabled = false;
    float m_FadeNear = 0.0f;
    float m_FadeFar = 0.0f;
    float m_FadeFactor = 1.0f;
};
