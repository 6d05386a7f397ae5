// The presentation's part of mouse, key and command input: the events the
// input filter raises on the global target reach the component under the
// pointer, or the root asset id when none is hit.
#include "components/asset/Asset.h"
#include "components/asset/VAssetMediator.h"
#include "playback/presentation/Presentation.h"
#include "playback/vasset/VAsset.h"
#include "properties/attributes/Attribute.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/EventController.h"
#include "properties/events/EventParameters.h"
#include "properties/events/EventTargets.h"

namespace {

// Registering and unregistering both walk this one table, so they stay matched. An id added here
// also needs a case in OnEvent, or it is only recorded as the latest event, as the two key events
// are.
const int32_t kInputEventIds[] = {
    kEventOnMouseDown,          kEventOnMiddleMouseDown, kEventOnRightMouseDown, kEventOnMouseUp,
    kEventOnMiddleMouseUp,      kEventOnRightMouseUp,    kEventOnMouseDblClick,  kEventOnMiddleMouseDblClick,
    kEventOnRightMouseDblClick, kEventOnKeyDown,         kEventOnKeyUp,          kEventOnCommand,
};

// Adapter that lets the event controller call the presentation. It holds a plain reference, so it
// must not outlive the presentation.
class CPresentationInputListener : public IEventListener {
public:
    explicit CPresentationInputListener(CPresentation& presentation) : m_Presentation(presentation) {}
    bool OnEvent(const CEvent& event) override { return m_Presentation.OnEvent(event); }

private:
    CPresentation& m_Presentation;
};

// A missing parameter reads as 0, so an event without a position is handled as if it were at (0,
// 0).
int32_t LongParameter(const CEvent& event, const char16_t* name)
{
    const CAttribute* value = event.FindParameter(CString(name));
    return value ? value->AsLong() : 0;
}

CString StringParameter(const CEvent& event, const char16_t* name)
{
    const CAttribute* value = event.FindParameter(CString(name));
    return value ? value->RefString() : CString();
}

}  // namespace

void CPresentation::RegisterInputListener()
{
    // The controller is handed the raw pointer of this listener. Call UnregisterInputListener
    // before registering again, since the assignment destroys the previous listener.
    m_InputListener = std::make_unique<CPresentationInputListener>(*this);
    for (int32_t id : kInputEventIds)
        m_EventController->AddListener(g_GlobalEventTarget, id, m_InputListener.get());
}

void CPresentation::UnregisterInputListener()
{
    // Makes a second call, or one without a registration, do nothing.
    if (!m_InputListener)
        return;
    for (int32_t id : kInputEventIds)
        m_EventController->RemoveListener(g_GlobalEventTarget, id, m_InputListener.get());
    // Destroyed only after the controller has let go of it for every id in the table.
    m_InputListener.reset();
}

bool CPresentation::OnEvent(const CEvent& event)
{
    // Recorded before any handler runs, so whatever the dispatch below sets off already finds this
    // event as the latest one.
    m_EventController->SetLatestEvent(event);
    const CPointerPosition position{LongParameter(event, u"positionX"), LongParameter(event, u"positionY")};
    const int32_t id = event.GetId();
    switch (id) {
        case kEventOnMouseDown:
        // A double click is handled as another press under its own id, so it sets the pressed
        // component again and the release after it yields another click.
        case kEventOnMouseDblClick:
            return OnLeftButtonDown(position, id);
        case kEventOnMouseUp:
            return OnLeftButtonUp(position, id);
        case kEventOnMiddleMouseDown:
        case kEventOnMiddleMouseDblClick:
            return OnMiddleButtonDown(position, id);
        case kEventOnMiddleMouseUp:
            return OnMiddleButtonUp(position, id);
        case kEventOnRightMouseDown:
        case kEventOnRightMouseDblClick:
            return OnRightButtonDown(position, id);
        case kEventOnRightMouseUp:
            return OnRightButtonUp(position, id);
        case kEventOnCommand:
            return FireCommandEvent(StringParameter(event, u"internalCmdCmd"),
                                    StringParameter(event, u"internalCmdParam"), id);
        default:
            return false;
    }
}

bool CPresentation::OnLeftButtonDown(const CPointerPosition& position, int32_t eventId)
{
    return ButtonDown(m_PressedLeft, position, eventId);
}

bool CPresentation::OnMiddleButtonDown(const CPointerPosition& position, int32_t eventId)
{
    return ButtonDown(m_PressedMiddle, position, eventId);
}

bool CPresentation::OnRightButtonDown(const CPointerPosition& position, int32_t eventId)
{
    return ButtonDown(m_PressedRight, position, eventId);
}

bool CPresentation::OnLeftButtonUp(const CPointerPosition& position, int32_t eventId)
{
    return ButtonUp(m_PressedLeft, position, eventId, kEventOnMouseClick);
}

bool CPresentation::OnMiddleButtonUp(const CPointerPosition& position, int32_t eventId)
{
    return ButtonUp(m_PressedMiddle, position, eventId, kEventOnMiddleMouseClick);
}

bool CPresentation::OnRightButtonUp(const CPointerPosition& position, int32_t eventId)
{
    return ButtonUp(m_PressedRight, position, eventId, kEventOnRightMouseClick);
}

// Remembers what was pressed by asset id, not by pointer, because the component may be disposed of
// before the button comes up. Each button has its own id, so overlapping presses of two buttons do
// not disturb each other.
bool CPresentation::ButtonDown(CGUID& pressed, const CPointerPosition& position, int32_t eventId)
{
    if (CAsset* hit = PickAtPointer(position)) {
        pressed = hit->GetVirtualAssetId();
        return hit->BubbleButtonDown(hit, eventId, position);
    }
    // A press that hits nothing clears the id; otherwise the next release would go to the
    // component of an earlier press.
    pressed = CGUID();
    // The hover pass in RenderFrame updates this flag, so a miss with the pointer outside sends
    // nothing.
    if (m_MouseInside)
        DispatchAtRoot(eventId, position);
    return false;
}

// Sends the release and then the click to the component that took the press, without picking
// again: press on A, drag to B, release, and A gets both while B gets neither. The root gets both
// instead when the press hit nothing or its component is already gone. If the component goes
// during the release itself, no click is sent at all.
bool CPresentation::ButtonUp(CGUID& pressed, const CPointerPosition& position, int32_t eventId, int32_t clickId)
{
    // The pressed id stays until the next press of the button.
    if (CAsset* component = FindPressedComponent(pressed)) {
        component->BubbleButtonUp(component, eventId, position);
        // The release may have disposed of it.
        if ((component = FindPressedComponent(pressed)) != nullptr)
            component->BubbleClick(component, clickId, position);
    } else if (m_MouseInside) {
        DispatchAtRoot(eventId, position);
        DispatchAtRoot(clickId, position);
    }
    // False whoever received the events, unlike ButtonDown, which returns what the bubbling
    // reports.
    return false;
}

// Null for a null id, for an asset the mediator no longer finds, and for one without a live
// component. The pointer is good only until the next dispatch, which is why ButtonUp asks again
// before the click.
CAsset* CPresentation::FindPressedComponent(const CGUID& id) const
{
    if (id.IsNull() || !m_Mediator)
        return nullptr;
    CVAsset* asset = m_Mediator->FindById(id);
    return asset && asset->HasRealAsset() ? asset->GetRealAssetHandle().Get() : nullptr;
}

void CPresentation::DispatchAtRoot(int32_t eventId, const CPointerPosition& position)
{
    CEvent event(GetRootAssetId(), eventId);
    // The root is named as the object as well as the target, as no component was hit.
    event.SetParameter(CString(u"object"), CAttribute(GetRootAssetId()));
    event.SetParameter(CString(u"positionX"), CAttribute(position.x));
    event.SetParameter(CString(u"positionY"), CAttribute(position.y));
    m_EventController->DispatchEvent(event);
}

bool CPresentation::FireCommandEvent(const CString& command, const CString& parameter, int32_t eventId)
{
    CEvent event(GetRootAssetId(), eventId);
    SetEventInternalCommand(event, command, parameter);
    m_EventController->DispatchEvent(event);
    // Reports the command as handled whatever the dispatch returned.
    return true;
}
