// What the per-frame scene walk carries from component to component: stacks
// that components push in PreTraverse and pop in PostTraverse, the layer and
// camera met on the way, the rectangles of the view and of the current layer,
// and the frame's statistics record. Models add their stacks here.
#pragma once

#include "components/node/LayerView.h"
#include "components/traversal/FrameStatistics.h"
#include "components/traversal/PixelRect.h"
#include "components/traversal/TraversalStack.h"
#include "foundation/math/BoundingBox.h"
#include "foundation/math/Matrix44.h"

class CCamera;

// The distance fade in force below a group: depths from near to far fade out
// (fade in when far < near).
struct CDistanceFade {
    bool Enabled = false;
    float Near = 0.0f;
    float Far = 0.0f;
};

class CUpdateMessenger {
public:
    CUpdateMessenger() = default;
    CUpdateMessenger(const CUpdateMessenger&) = delete;
    CUpdateMessenger& operator=(const CUpdateMessenger&) = delete;

    // The start of a frame's walk: every stack back to its first entry, no
    // layer view and no camera yet, the view's rectangles and the frame's
    // statistics record (null for none). A walk that an exception broke off
    // leaves nothing behind for the next frame.
    void Prepare(const CPixelRect& viewRect, const CPixelRect& presentationRect, CFrameStatistics* statistics);
    // After the walk: the opacity stack holds its first entry only, within
    // 0..1; else 0x80044465.
    void CheckBalanced() const;

    // Whether the component being walked, or one around it, listens to the mouse.
    CTraversalStack<bool>& GetPickStack() { return m_PickStack; }
    // Whether anything below the top is pick enabled; a component's pop
    // passes its value on to the entry below.
    CTraversalStack<bool>& GetSubtreeStack() { return m_SubtreeStack; }
    // The world matrix of the node being walked (identity at the root).
    CTraversalStack<CMatrix44>& GetWorldMatrixStack() { return m_WorldMatrixStack; }
    // The opacity of the node being walked as a fraction, multiplied down the tree.
    CTraversalStack<float>& GetOpacityStack() { return m_OpacityStack; }
    // The box of the subtree being walked, in its own space; a pop merges
    // into the parent's entry.
    CTraversalStack<CBoundingBox>& GetBoxStack() { return m_BoxStack; }
    // Whether something in the subtree is submitted even when culled; a pop
    // passes its value on to the entry below.
    CTraversalStack<bool>& GetAlwaysSubmitStack() { return m_AlwaysSubmitStack; }
    CTraversalStack<CDistanceFade>& GetDistanceFadeStack() { return m_DistanceFadeStack; }
    // Whether what is drawn for the entry's owner must blend: a model pushes
    // false before its children, its materials OR their need into the top,
    // and the model pops it after them.
    CTraversalStack<bool>& GetTransparencyStack() { return m_TransparencyStack; }

    // The view record of the layer being walked; empty outside layers.
    const CLayerViewPtr& GetLayerView() const { return m_LayerView; }
    void SetLayerView(const CLayerViewPtr& view) { m_LayerView = view; }
    // The camera whose PostTraverse ran last this frame; its layer takes it.
    CCamera* GetLastCamera() const { return m_LastCamera; }
    void SetLastCamera(CCamera* camera) { m_LastCamera = camera; }

    // The whole view (the window's client area), and where the presentation
    // lies in it.
    const CPixelRect& GetViewRect() const { return m_ViewRect; }
    const CPixelRect& GetPresentationRect() const { return m_PresentationRect; }
    // Where layers are placed and cameras take their shape from: the
    // presentation's rectangle once the player has laid it out, else the
    // view. Every renderer draws inside it, so the border around a smaller
    // presentation stays the border.
    const CPixelRect& GetLayoutRect() const { return m_LayoutRect; }
    // The rectangle of the layer being walked, and its part inside the view.
    const CPixelRect& GetLayerRect() const { return m_LayerRect; }
    const CPixelRect& GetVisibleRect() const { return m_VisibleRect; }
    void SetLayerRects(const CPixelRect& layer, const CPixelRect& visible)
    {
        m_LayerRect = layer;
        m_VisibleRect = visible;
    }

    // Null when the presentation keeps no statistics.
    CFrameStatistics* GetFrameStatistics() const { return m_FrameStatistics; }
    void SetFrameStatistics(CFrameStatistics* statistics) { m_FrameStatistics = statistics; }

private:
    CTraversalStack<bool> m_PickStack{false};
    CTraversalStack<bool> m_SubtreeStack{false};
    CTraversalStack<CMatrix44> m_WorldMatrixStack{CMatrix44()};
    CTraversalStack<float> m_OpacityStack{1.0f};
    CTraversalStack<CBoundingBox> m_BoxStack{CBoundingBox()};
    CTraversalStack<bool> m_AlwaysSubmitStack{false};
    CTraversalStack<CDistanceFade> m_DistanceFadeStack{CDistanceFade()};
    CTraversalStack<bool> m_TransparencyStack{false};
    CLayerViewPtr m_LayerView;
    CCamera* m_LastCamera = nullptr;
    CPixelRect m_ViewRect;
    CPixelRect m_PresentationRect;
    CPixelRect m_LayoutRect;
    CPixelRect m_LayerRect;
    CPixelRect m_VisibleRect;
    CFrameStatistics* m_FrameStatistics = nullptr;
};
