#include "components/traversal/HoverTracker.h"

#include "components/asset/Asset.h"
#include "foundation/values/ComponentTypes.h"

namespace {

struct CHoverTarget {
    CAsset* component;
    int32_t depth;
};

// A material stands for its parent, one level up.
CHoverTarget Normalised(CAsset* component, int32_t depth)
{
    if (component && component->GetTypeCode() == kTypeMaterial)
        return {component->GetParent(), depth - 1};
    return {component, depth};
}

// Climbs the deeper of the two until both stand at one depth, then both,
// until they meet; null when either runs out of parents.
CAsset* CommonAncestorOf(CAsset* a, CAsset* b, int32_t depthDifference)
{
    while (a && b) {
        if (depthDifference > 0) {
            a = a->GetParent();
            --depthDifference;
        } else if (depthDifference < 0) {
            b = b->GetParent();
            ++depthDifference;
        } else {
            a = a->GetParent();
            b = b->GetParent();
        }
        if (a == b)
            return a;
    }
    return nullptr;
}

// The grouped event for start and each next parent, up to (not including)
// stop or past the root; the target is start, the component the pointer
// entered or left.
void RaiseGroupedChain(CAsset* start, const CAsset* stop, const CPointerPosition& position, bool over)
{
    for (CAsset* component = start; component && component != stop;) {
        CAsset* const parent = component->GetParent();
        if (over)
            component->RaiseGroupedMouseOver(start, position);
        else
            component->RaiseGroupedMouseOut(start, position);
        component = parent;
    }
}

}  // namespace

void CHoverTracker::SetHitTarget(CAsset* component, int32_t depth)
{
    m_Current = component;
    m_CurrentDepth = depth;
    m_Invalidated = false;
}

void CHoverTracker::Invalidate()
{
    if (m_Invalidated || !m_Current)
        return;
    m_Previous = nullptr;
    m_Invalidated = true;
}

bool CHoverTracker::GetLastPosition(CPointerPosition& position) const
{
    if (!m_Invalidated)
        return false;
    position = m_Position;
    return true;
}

void CHoverTracker::Update(const CPointerPosition& position, bool inside)
{
    if (inside)
        ChangeInside(position);
    else
        LeaveView(position);
}

// Listeners run between the deliveries and may destroy or detach kept
// components (which Forget lets go of), so the kept pointers are read again
// before each delivery.
void CHoverTracker::ChangeInside(const CPointerPosition& position)
{
    if (m_Current != m_Previous) {
        const CHoverTarget left = Normalised(m_Previous, m_PreviousDepth);
        const CHoverTarget entered = Normalised(m_Current, m_CurrentDepth);
        if (left.component != entered.component) {
            if (left.component)
                left.component->BubbleMouseOut(left.component, position, false);
            if (CAsset* now = Normalised(m_Current, m_CurrentDepth).component)
                now->BubbleMouseOver(now, position, false);
        }
    }
    if (m_Current != m_Previous) {
        const CHoverTarget left = Normalised(m_Previous, m_PreviousDepth);
        const CHoverTarget entered = Normalised(m_Current, m_CurrentDepth);
        if (left.component != entered.component) {
            // Depths of the components that stand in, so a material's parent
            // is compared at its own level.
            CAsset* const common = CommonAncestorOf(entered.component, left.component, entered.depth - left.depth);
            m_CommonAncestor = common;
            RaiseGroupedChain(left.component, common, position, false);
            RaiseGroupedChain(Normalised(m_Current, m_CurrentDepth).component, common, position, true);
            m_Previous = m_Current;
            m_PreviousDepth = m_CurrentDepth;
        }
    }
    m_Position = position;
}

void CHoverTracker::LeaveView(const CPointerPosition& position)
{
    if (!m_Previous)
        return;
    m_CommonAncestor = nullptr;
    m_PreviousDepth = 0;
    CAsset* const kept = m_Previous;
    if (CAsset* left = Normalised(kept, 0).component) {
        left->BubbleMouseOut(left, position, false);
        if (m_Previous == kept)
            RaiseGroupedChain(left, nullptr, position, false);
    }
    m_Current = nullptr;
    m_Previous = nullptr;
}

void CHoverTracker::Forget(CAsset* component)
{
    const auto gone = [component](const CAsset* kept) { return kept && (kept == component || !kept->IsAttached()); };
    if (gone(m_Current))
        m_Current = nullptr;
    if (gone(m_Previous))
        m_Previous = nullptr;
    if (gone(m_CommonAncestor))
        m_CommonAncestor = nullptr;
}
