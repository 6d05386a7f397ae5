// Ties a set of event listeners to one event target of one presentation for
// as long as the table lives: each entry is registered with the
// presentation's event registry on Add and removed (and deleted when owned)
// when the table goes, in ascending event-id order.
#pragma once

#include <cstdint>
#include <map>

#include "foundation/values/GUID.h"

class CPresentationData;
class IEventListener;

class CParamHolderRegistry {
public:
    // The host is not owned and must outlive the table.
    CParamHolderRegistry(CPresentationData* host, const CGUID& target) : m_Target(target), m_Host(host) {}
    CParamHolderRegistry(const CParamHolderRegistry&) = delete;
    CParamHolderRegistry& operator=(const CParamHolderRegistry&) = delete;
    virtual ~CParamHolderRegistry();

    // Registers the listener for the event. A second entry for an event id is
    // not recorded (the first stays): its registration is taken off again and
    // an owned one deleted, so none is left registered unowned.
    void Add(int32_t eventId, IEventListener* listener, bool owned);

    const CGUID& GetTarget() const { return m_Target; }

private:
    struct Entry {
        IEventListener* listener;
        bool owned;
    };

    std::map<int32_t, Entry> m_Entries;
    CGUID m_Target;
    CPresentationData* m_Host;
};
