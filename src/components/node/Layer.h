// A rectangle of the presentation's view with its own camera, background and
// content. Its place and size are percentages of the view; the scene renders
// its layers first to last (later ones on top) and picks them last to first.
//
// Each walk the layer computes its rectangles and hands them and its view
// record to its subtree; at the end of its walk it takes the camera walked
// last (its own, or an earlier layer's in the same frame) and fills the view
// record from it. Without a camera it draws nothing and is never hit.
//
// Percentages come from files and scripts: the rectangle arithmetic is done
// in 64 bits and clamped to the 32-bit range, so huge, negative, NaN or
// infinite values give an odd rectangle, never an overflow; an empty one
// draws and picks nothing.
#pragma once

#include <memory>

#include "components/node/LayerView.h"
#include "components/node/Node.h"
#include "components/traversal/PixelRect.h"
#include "components/traversal/RenderObject.h"
#include "foundation/errors/ClassInfo.h"

class CCamera;
class CLayer;

using CLayerRenderItem = CComponentRenderItem<CLayer, kRenderTagLayer>;

// The percentages that place a layer in the view.
struct CLayerPlacement {
    // Position of the pivot point, percent of the view.
    float X = 0.0f;
    float Y = 0.0f;
    // Percent of the layer's own size.
    float PivotX = 0.0f;
    float PivotY = 0.0f;
    // Percent of the view.
    float Width = 100.0f;
    float Height = 100.0f;
};

// The layer rectangle of the placement in the view, and its part inside the
// view. Each product is truncated toward zero.
void ComputeLayerRectangles(const CPixelRect& view, const CLayerPlacement& placement, CPixelRect& layer,
                            CPixelRect& visible);

class CLayer : public CNode {
public:
    CLayer();

    // From another layer only: the base and node state. Null raises 0x800455F0.
    void Assign(const CAsset* other) override;
    // Computes the rectangles from the walk's view and hands them and the
    // view record (as the previous walk left it) to the subtree.
    bool PreTraverse(CUpdateMessenger& context) override;
    // Takes the walk's last camera and fills the view record from it, or
    // marks the record invalid when there is none.
    void PostTraverse(CUpdateMessenger& context) override;
    // Submitted even when culled; it opens a new layer batch.
    IRenderObject* GetRenderItem() override { return &m_RenderItem; }
    // With a camera and a visible part: sets the pass up from the camera,
    // then renders as a node (its item first). Otherwise draws nothing.
    bool Render(CRenderPass& pass) override;
    // With a valid view record and the point inside the visible rectangle
    // (edges included): builds the query's ray through the point and is
    // searched as a node. A point on the edge, where no ray can be built,
    // searches nothing.
    bool Pick(CPickRequest& query) override;

    // The rectangles of the latest walk, pixels of the view.
    const CPixelRect& GetLayerRect() const { return m_LayerRect; }
    const CPixelRect& GetVisibleRect() const { return m_VisibleRect; }
    // From the properties, in the given view.
    void ComputeRectangles(const CPixelRect& view);
    const CLayerView& GetView() const { return *m_View; }
    // The camera the latest walk found, while it lives; null for none.
    CCamera* GetCamera() const { return m_Camera.lock().get(); }

    // ---- Properties

    // Percent.
    const float& GetOpacity() const override;
    void SetOpacity(float opacity) override;
    // Percent of the view.
    float GetX() const;
    void SetX(float percent);
    float GetY() const;
    void SetY(float percent);
    // Percent of the layer.
    float GetPivotX() const;
    void SetPivotX(float percent);
    float GetPivotY() const;
    void SetPivotY(float percent);
    // Percent of the view.
    float GetWidth() const;
    void SetWidth(float percent);
    float GetHeight() const;
    void SetHeight(float percent);
    bool GetBorder() const;
    void SetBorder(bool border);
    // The background colour; the layer is cleared with it unless transparent.
    const CSharedColor& GetColor() const;
    void SetColor(const CSharedColor& color);
    // The property Transparent: the background is not cleared (not the
    // node's own blending flag).
    bool IsBackgroundTransparent() const;
    void SetBackgroundTransparent(bool transparent);

private:
    CLayerRenderItem m_RenderItem{*this};
    // Shared with the nodes below, which keep it weakly.
    CLayerViewPtr m_View = std::make_shared<CLayerView>();
    CPixelRect m_LayerRect;
    CPixelRect m_VisibleRect;
    // The camera may go between frames.
    std::weak_ptr<CCamera> m_Camera;
    CInstanceCounter<g_ClassInfo_CLayer, CLayer> m_Instance;
};
