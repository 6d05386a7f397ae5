// The presentation's record of the component under the pointer. Each frame's
// hit test hands it the component found; Update turns a change into
// mouse-out and mouse-over deliveries (bubbling from the components left and
// entered) and into the grouped events, which reach exactly the components
// the pointer left or entered: those below the nearest common ancestor of
// the old and the new component. A material is never the target itself: its
// parent stands in its place.
//
// The components are kept by plain pointer from frame to frame, so the
// presentation tells the tracker (Forget) of every component destroyed or
// taken out of the tree; it then never calls that component again.
//
// Control thread only.
#pragma once

#include <cstdint>

#include "components/traversal/MouseEvents.h"

class CAsset;

class CHoverTracker {
public:
    CHoverTracker() = default;
    CHoverTracker(const CHoverTracker&) = delete;
    CHoverTracker& operator=(const CHoverTracker&) = delete;
    virtual ~CHoverTracker() = default;

    // The component under the pointer (or null) and its depth in the tree.
    void SetHitTarget(CAsset* component, int32_t depth);
    // The scene changed under a still pointer: the next update delivers
    // mouse-over to whatever is found again at the stored position.
    void Invalidate();
    // After Invalidate, until the next hit target: the stored position.
    bool GetLastPosition(CPointerPosition& position) const;
    // After a hit test: inside, the deliveries of a change of component and
    // the new position; outside the view, everything under the pointer until
    // now is left, up to the root.
    void Update(const CPointerPosition& position, bool inside);
    // The component is going or has left the tree: it is let go of, and so is
    // every kept component that is no longer attached.
    void Forget(CAsset* component);

    CAsset* GetCurrent() const { return m_Current; }
    CAsset* GetPrevious() const { return m_Previous; }
    CAsset* GetCommonAncestor() const { return m_CommonAncestor; }
    bool IsInvalidated() const { return m_Invalidated; }

private:
    void ChangeInside(const CPointerPosition& position);
    void LeaveView(const CPointerPosition& position);

    CAsset* m_Current = nullptr;
    CAsset* m_Previous = nullptr;
    CAsset* m_CommonAncestor = nullptr;
    int32_t m_CurrentDepth = 0;
    int32_t m_PreviousDepth = 0;
    CPointerPosition m_Position;
    bool m_Invalidated = false;
};
