// The event-bound actions of a slide state or a slide clock: the holder owns
// the actions and keeps one registration per action, from the action's
// source (an asset id with an event name) to the action, in the
// presentation's event registry. An action's value names the asset whose
// event it waits for, by id or by a path from the owner; events that only
// ever arrive at the global target (keys, wheel, freeze, thaw, update) are
// awaited there whatever the value names.
//
// Once connected the holder keeps its registrations made: disconnecting takes
// them out of the registry and connecting again puts them back. In client
// mode (scripting off) nothing is ever registered.
//
// Control thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "foundation/text/CString.h"
#include "foundation/values/GUID.h"
#include "properties/events/EventSourceManager.h"

class CAttribute;
class CEventController;
class CPropertyIdentifier;
class CVAsset;

class CActionHolder {
public:
    // The registrations are bound to the registry (none: nothing is ever
    // registered).
    explicit CActionHolder(CEventController* registry);
    CActionHolder(const CActionHolder&) = delete;
    CActionHolder& operator=(const CActionHolder&) = delete;
    // Takes every registration out, then deletes the actions.
    virtual ~CActionHolder();

    // The asset whose face the actions reach and whose paths they resolve.
    virtual CVAsset* GetOwnerAsset() const = 0;

    int32_t GetActionCount() const;
    // Null outside the list.
    CPropertyIdentifier* GetAction(int32_t index) const;
    bool IsConnected() const { return m_Connected; }
    const CEventSourceManager& GetRegistrations() const;

    // Takes the action over (null is ignored); registered at once when connected.
    void AddAction(CPropertyIdentifier* action);
    // Copies of every action of the other holder, each sent to this owner.
    void AddActionCopies(const CActionHolder& other);
    // Unregistered and deleted; false when the holder does not own it.
    bool RemoveAction(CPropertyIdentifier* action);
    // To the position it would have if it had not been taken out (clamped
    // to the list).
    void MoveAction(CPropertyIdentifier* action, int32_t position);
    // The event source from the action's value (see above); a moved source
    // moves the registration.
    void ResolveAction(CPropertyIdentifier* action);
    // Keeps the source's id.
    void SetActionEventName(CPropertyIdentifier* action, const CString& name);
    void SetActionValue(CPropertyIdentifier* action, const CAttribute& value);
    // Nothing in client mode; else every action resolved and, the first
    // time, registered, then the registrations entered.
    void ConnectActions();
    void DisconnectActions();
    // After a subtree copy: both asset ids an action holds, old to new; a
    // changed value is resolved again.
    void RemapIds(const std::map<CGUID, CGUID>& ids);

protected:
    // The owner's presentation's flag, or the process-wide one without an owner.
    bool IsClientMode() const;

private:
    class Listener;
    struct Entry {
        std::unique_ptr<CPropertyIdentifier> action;
        std::unique_ptr<Listener> listener;
    };

    // The actions with their registrations, made with the first action: most
    // holders (a state per asset per slide) never hold one.
    struct CActions;
    CActions& MakeActions();
    // Null when the holder does not own it.
    Entry* Find(const CPropertyIdentifier* action);
    void Register(Entry& entry);
    bool CanRegister() const { return m_Registry != nullptr; }

    CEventController* m_Registry;
    std::unique_ptr<CActions> m_State;
    // Connected once: the registrations are made.
    bool m_Connected = false;
    // Entered in the registry now; actions made later start so.
    bool m_Entered = false;
};
