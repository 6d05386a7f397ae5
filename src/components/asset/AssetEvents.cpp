// CAsset: event sources, mouse listener flags and mouse delivery.
#include "components/asset/Asset.h"
#include "foundation/errors/ZVException.h"
#include "properties/events/Event.h"
#include "properties/events/EventParameters.h"

// Safe to run again: an id already registered keeps its callback and is only observed anew, which
// is what ResetEventSources relies on.
void CAsset::RegisterMouseEventSources()
{
    // Each list observed reports its state through UpdateMouseFlags, which
    // reads all sixteen: the flags are filled once, after the last.
    struct Deferral {
        // A reference to the member itself, so the destructor clears the real flag even when a
        // registration throws. Left set, it would make UpdateMouseFlags return early from then on
        // and freeze the listener flags.
        bool& deferred;
        explicit Deferral(bool& flag) : deferred(flag) { deferred = true; }
        ~Deferral() { deferred = false; }
    };
    {
        // The inner block ends the deferral before the UpdateMouseFlags call further down; in the
        // same scope that call would still find the flag set and fill nothing.
        const Deferral hold(m_MouseFlagsDeferred);
        m_EventSourceManager.ReserveSources(kMouseFlagCount);
        for (int32_t eventId : kMouseSourceOrder)
            m_EventSourceManager.RegisterSource(eventId, &CAsset::UpdateMouseFlags);
    }
    // Only observed lists report: without a registry or a target the flags
    // keep what they held.
    if (m_EventSourceManager.GetRegistry() && !m_EventSourceManager.GetTargetId().IsNull())
        UpdateMouseFlags(this, false);
}

// Clearing the hover state means BubbleClick passes this component by until a mouse-over reaches
// it again.
void CAsset::ResetEventSources()
{
    RegisterMouseEventSources();
    m_PointerOver = false;
}

// Both arguments are ignored: the flags are read afresh from the lists, so the result does not
// depend on which list changed or in what order the reports came.
void CAsset::UpdateMouseFlags(CAsset* /*owner*/, bool /*connected*/)
{
    if (m_MouseFlagsDeferred)
        return;
    bool any = false;
    // Flag i belongs to kMouseFlagEvents[i], and HasMouseListener depends on the same order when
    // it turns an id into an index.
    for (int32_t i = 0; i < kMouseFlagCount; ++i) {
        const bool listens = m_EventSourceManager.HasListeners(kMouseFlagEvents[static_cast<size_t>(i)]);
        m_MouseListenerFlags[i] = listens;
        any = any || listens;
    }
    // PushPickState reads this single flag in the scene walk, so one listened event among the
    // sixteen is enough to make the component pickable, unless it is exempt.
    m_HasMouseListeners = any;
}

// An id whose index is negative has no flag and counts as not listened to.
bool CAsset::HasMouseListener(int32_t eventId) const
{
    const int32_t index = MouseFlagIndexOf(eventId);
    return index >= 0 && m_MouseListenerFlags[index];
}

// The event is raised under this component's own id, while its parameters name the target the
// pointer action was aimed at. A null target is written as a null id.
bool CAsset::DispatchMouseEvent(CEvent& event, const CAsset* target, const CPointerPosition& position)
{
    SetEventMouseParameters(event, target ? target->m_VirtualAssetId : CGUID(), position.x, position.y);
    return m_EventSourceManager.Dispatch(event);
}

// Decides where a climb ends. A nonzero delivery flag stops it even when Dispatch reported the
// event as not handled. Freezing stops it only at the edge of the frozen subtree: from a frozen
// child to a frozen parent it goes on.
CAsset* CAsset::NextInBubble(const CEvent& event) const
{
    if (!m_Parent || event.GetDeliveryFlag() != 0)
        return nullptr;
    // A frozen subtree keeps its events to itself.
    if (m_Frozen && !m_Parent->m_Frozen)
        return nullptr;
    return m_Parent;
}

// Climbing is a loop, not a call per parent: trees may be deep.
bool CAsset::BubbleButtonEvent(CAsset* target, int32_t eventId, const CPointerPosition& position,
                               bool (*listens)(const CAsset& component, int32_t eventId))
{
    for (CAsset* component = this; component;) {
        // Made anew at each level, so the event carries that component's id, and a delivery flag
        // set at one level is not carried to the next.
        CEvent event(component->m_VirtualAssetId, eventId);
        if (listens(*component, eventId) && component->DispatchMouseEvent(event, target, position))
            return true;
        component = component->NextInBubble(event);
    }
    return false;
}

bool CAsset::BubbleButtonDown(CAsset* target, int32_t eventId, const CPointerPosition& position)
{
    const CMouseButtonEvents* button = MouseButtonOf(eventId);
    ZV_CHECK(button && (eventId == button->down || eventId == button->doubleClick), kErrorGeneric,
             "not a button-down event");
    // The lambda must convert to a plain function pointer, so it captures nothing and finds the
    // button again from the id, which the check above has shown to belong to one. A listener for
    // down also opens the gate to a double-click, but a listener for double-click alone does not
    // open it to a plain press.
    return BubbleButtonEvent(target, eventId, position, [](const CAsset& component, int32_t id) {
        const CMouseButtonEvents& events = *MouseButtonOf(id);
        return component.HasMouseListener(events.down) ||
               (id == events.doubleClick && component.HasMouseListener(events.doubleClick));
    });
}

bool CAsset::BubbleButtonUp(CAsset* target, int32_t eventId, const CPointerPosition& position)
{
    const CMouseButtonEvents* button = MouseButtonOf(eventId);
    ZV_CHECK(button && eventId == button->up, kErrorGeneric, "not a button-up event");
    return BubbleButtonEvent(target, eventId, position,
                             [](const CAsset& component, int32_t id) { return component.HasMouseListener(id); });
}

bool CAsset::BubbleClick(CAsset* target, int32_t eventId, const CPointerPosition& position)
{
    const CMouseButtonEvents* button = MouseButtonOf(eventId);
    ZV_CHECK(button && eventId == button->click, kErrorGeneric, "not a click event");
    // A component that fails either test is skipped without ending the climb, so its parent may
    // still take the click.
    return BubbleButtonEvent(target, eventId, position, [](const CAsset& component, int32_t id) {
        return component.IsPointerOver() && component.HasMouseListener(id);
    });
}

void CAsset::BubbleMouseOver(CAsset* target, const CPointerPosition& position, bool handledBelow)
{
    BubbleHover(target, kEventOnMouseOver, position, handledBelow, true);
}

void CAsset::BubbleMouseOut(CAsset* target, const CPointerPosition& position, bool handledBelow)
{
    BubbleHover(target, kEventOnMouseOut, position, handledBelow, false);
}

void CAsset::BubbleHover(CAsset* target, int32_t eventId, const CPointerPosition& position, bool handledBelow,
                         bool over)
{
    // Every component up to the boundary learns where the pointer is, but
    // once one handled the event no component above it is given it.
    for (CAsset* component = this; component;) {
        CEvent event(component->m_VirtualAssetId, eventId);
        if (!handledBelow && component->HasMouseListener(eventId))
            handledBelow = component->DispatchMouseEvent(event, target, position);
        // Set after the delivery, so listeners running in it still find the old hover state, and
        // set whether or not the component listens. Components above the point where NextInBubble
        // stops keep the state they had.
        component->m_PointerOver = over;
        component = component->NextInBubble(event);
    }
}

// The grouped events go to this component alone: nothing climbs, and whether a listener handled
// the event is not reported.
void CAsset::RaiseGroupedMouseOver(CAsset* target, const CPointerPosition& position)
{
    if (!HasMouseListener(kEventOnGroupedMouseOver))
        return;
    CEvent event(m_VirtualAssetId, kEventOnGroupedMouseOver);
    DispatchMouseEvent(event, target, position);
}

void CAsset::RaiseGroupedMouseOut(CAsset* target, const CPointerPosition& position)
{
    if (!HasMouseListener(kEventOnGroupedMouseOut))
        return;
    CEvent event(m_VirtualAssetId, kEventOnGroupedMouseOut);
    DispatchMouseEvent(event, target, position);
}
