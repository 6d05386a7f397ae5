/*
 * Brings the walk's shared state to its starting values before a frame and tests the opacity stack
 * once the walk is over. Prepare has to run before components push anything, since it discards
 * whatever the stacks hold.
 */
#include "components/traversal/UpdateMessenger.h"

void CUpdateMessenger::Prepare(const CPixelRect& viewRect, const CPixelRect& presentationRect,
                               CFrameStatistics* statistics)
{
    m_PickStack.Reset(false);
    m_SubtreeStack.Reset(false);
    m_WorldMatrixStack.Reset(CMatrix44());
    m_OpacityStack.Reset(1.0f);
    m_BoxStack.Reset(CBoundingBox());
    m_AlwaysSubmitStack.Reset(false);
    m_DistanceFadeStack.Reset(CDistanceFade());
    m_TransparencyStack.Reset(false);
    m_LayerView.reset();
    m_LastCamera = nullptr;
    m_ViewRect = viewRect;
    m_PresentationRect = presentationRect;
    // Both sides must be positive: a presentation 0 wide and 600 high still counts as not laid out
    // and yields the view.
    const bool laidOut = presentationRect.Width() > 0 && presentationRect.Height() > 0;
    m_LayoutRect = laidOut ? presentationRect : viewRect;
    m_LayerRect = CPixelRect();
    m_VisibleRect = CPixelRect();
    m_FrameStatistics = statistics;
}

void CUpdateMessenger::CheckBalanced() const
{
    // Read before the count is tested; a NaN fails the range test too, as its comparisons are
    // false.
    const float opacity = m_OpacityStack.Top();
    ZV_CHECK(opacity >= 0.0f && opacity <= 1.0f, kErrorUnbalancedTraversal, "opacity outside 0..1 after the walk");
    ZV_CHECK(m_OpacityStack.GetCount() == 1, kErrorUnbalancedTraversal, "opacity stack unbalanced after the walk");
}
