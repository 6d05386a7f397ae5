/*
 * Maps built-in event names to numeric ids and back, and decides which events go to the global
 * target whatever target was asked for. One table object, filled from a fixed name array on first
 * use, serves the free functions here. Id 0 means an unknown name, since numbering starts at 1.
 */
#include "properties/events/BuiltInEvents.h"

#include <iterator>

#include "properties/events/EventController.h"
#include "properties/events/EventTargets.h"

const CGUID g_GlobalEventTarget(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFCu);
const CGUID g_RootEventTarget(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);

namespace {

// Indexed by id - 1.
constexpr const char16_t* kBuiltInEventNames[] = {
    u"onUpdate",
    u"onAttach",
    u"onDetach",
    u"onGroupedMouseOver",
    u"onGroupedMouseOut",
    u"onMouseOver",
    u"onMouseOut",
    u"onMouseDown",
    u"onMouseUp",
    u"onMouseClick",
    u"onMouseDblClick",
    u"onMiddleMouseDown",
    u"onMiddleMouseUp",
    u"onMiddleMouseClick",
    u"onMiddleMouseDblClick",
    u"onRightMouseDown",
    u"onRightMouseUp",
    u"onRightMouseClick",
    u"onRightMouseDblClick",
    u"onMouseWheel",
    u"onKeyDown",
    u"onKeyUp",
    u"onChar",
    u"onMediaComplete",
    u"onBuffered",
    u"onMediaError",
    u"onConnect",
    u"onStarved",
    u"onGlobalFreeze",
    u"onGlobalThaw",
    u"onPlay",
    u"onPause",
    u"onLoop",
    u"onLoadProgress",
    u"onLoadError",
    u"onLoadComplete",
    u"onCommand",
};
// Catches a missing or extra name, but not a swapped pair: a name's position alone sets its id, so
// the order has to agree with the event id constants.
static_assert(std::size(kBuiltInEventNames) == kBuiltInEventCount);

constexpr EBuiltInEventId kGlobalOnlyEvents[] = {
    kEventOnKeyDown,      kEventOnKeyUp,      kEventOnChar,   kEventOnMouseWheel,
    kEventOnGlobalFreeze, kEventOnGlobalThaw, kEventOnUpdate,
};

}  // namespace

CBuiltInEventTable::CBuiltInEventTable()
{
    for (int32_t id = 1; id <= kBuiltInEventCount; ++id) {
        // Id 1 takes element 0, onUpdate, and id 21 takes element 20, onKeyDown.
        CString name(kBuiltInEventNames[id - 1]);
        m_IdsByName.emplace(name, id);
        m_NamesById.emplace(id, name);
    }
}

void CBuiltInEventTable::RegisterAll(CEventController& controller) const
{
    for (const auto& [name, id] : m_IdsByName)
        controller.RegisterEventName(name, id);
}

int32_t CBuiltInEventTable::GetId(const CString& name) const
{
    auto found = m_IdsByName.find(name);
    return found == m_IdsByName.end() ? 0 : found->second;
}

const CString& CBuiltInEventTable::GetName(int32_t id) const
{
    auto found = m_NamesById.find(id);
    // An unknown id yields the table's own m_Empty member, so the returned reference stays valid
    // as long as the table does.
    return found == m_NamesById.end() ? m_Empty : found->second;
}

const CBuiltInEventTable& GetBuiltInEventTable()
{
    static const CBuiltInEventTable table;
    return table;
}

void RegisterBuiltInEvents(CEventController& controller)
{
    GetBuiltInEventTable().RegisterAll(controller);
}

int32_t GetBuiltInEventId(const CString& name)
{
    return GetBuiltInEventTable().GetId(name);
}

const CString& GetBuiltInEventName(int32_t id)
{
    return GetBuiltInEventTable().GetName(id);
}

CGUID ResolveEventTarget(const CGUID& target, const CString& name)
{
    // A name that is not built in gives id 0, below the table's numbering, so its target passes
    // through unchanged. onKeyDown goes to the global target even when a specific one was given.
    const int32_t id = GetBuiltInEventId(name);
    for (EBuiltInEventId globalOnly : kGlobalOnlyEvents) {
        if (id == globalOnly)
            return g_GlobalEventTarget;
    }
    return target;
}
