// The 37 built-in events, with ids fixed everywhere (every presentation's
// registry interns other names from 38 on), and the target a script handler
// of a built-in event listens on.
#pragma once

#include <cstdint>
#include <map>

#include "foundation/text/CString.h"
#include "foundation/values/GUID.h"

class CEventController;

enum EBuiltInEventId : int32_t {
    kEventOnUpdate = 1,
    kEventOnAttach = 2,
    kEventOnDetach = 3,
    kEventOnGroupedMouseOver = 4,
    kEventOnGroupedMouseOut = 5,
    kEventOnMouseOver = 6,
    kEventOnMouseOut = 7,
    kEventOnMouseDown = 8,
    kEventOnMouseUp = 9,
    kEventOnMouseClick = 10,
    kEventOnMouseDblClick = 11,
    kEventOnMiddleMouseDown = 12,
    kEventOnMiddleMouseUp = 13,
    kEventOnMiddleMouseClick = 14,
    kEventOnMiddleMouseDblClick = 15,
    kEventOnRightMouseDown = 16,
    kEventOnRightMouseUp = 17,
    kEventOnRightMouseClick = 18,
    kEventOnRightMouseDblClick = 19,
    kEventOnMouseWheel = 20,
    kEventOnKeyDown = 21,
    kEventOnKeyUp = 22,
    kEventOnChar = 23,
    kEventOnMediaComplete = 24,
    kEventOnBuffered = 25,
    kEventOnMediaError = 26,
    kEventOnConnect = 27,
    kEventOnStarved = 28,
    kEventOnGlobalFreeze = 29,
    kEventOnGlobalThaw = 30,
    kEventOnPlay = 31,
    kEventOnPause = 32,
    kEventOnLoop = 33,
    kEventOnLoadProgress = 34,
    kEventOnLoadError = 35,
    kEventOnLoadComplete = 36,
    kEventOnCommand = 37,
};
constexpr int32_t kBuiltInEventCount = 37;

class CBuiltInEventTable {
public:
    CBuiltInEventTable();
    virtual ~CBuiltInEventTable() = default;
    CBuiltInEventTable(const CBuiltInEventTable&) = delete;
    CBuiltInEventTable& operator=(const CBuiltInEventTable&) = delete;

    // Enters every pair into the registry, in name order.
    void RegisterAll(CEventController& controller) const;
    // 0 for a name that is not built in (names are case-sensitive).
    int32_t GetId(const CString& name) const;
    // The shared empty text for an id that is not built in.
    const CString& GetName(int32_t id) const;

private:
    std::map<CString, int32_t> m_IdsByName;
    std::map<int32_t, CString> m_NamesById;
    CString m_Empty;
};

// The process-wide table, built on first use (so it is safe in static
// initialisers of other units).
const CBuiltInEventTable& GetBuiltInEventTable();

// Seeds a new registry with the built-in events; its next new name gets 38.
void RegisterBuiltInEvents(CEventController& controller);
int32_t GetBuiltInEventId(const CString& name);
const CString& GetBuiltInEventName(int32_t id);

// The global event target for the events that only ever arrive there
// ("onKeyDown", "onKeyUp", "onChar", "onMouseWheel", "onGlobalFreeze",
// "onGlobalThaw", "onUpdate"); the given target for every other name.
CGUID ResolveEventTarget(const CGUID& target, const CString& name);
