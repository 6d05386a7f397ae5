// One occurrence of an event: an interned event id, the target it is
// addressed to, named parameters and the delivery flag. Events are plain
// values, copied freely; a copy shares no text or value with its source, so
// it may be handed to another thread while the source stays in use.
#pragma once

#include <cstdint>
#include <map>

#include "foundation/errors/ClassInfo.h"
#include "foundation/text/CString.h"
#include "foundation/values/GUID.h"
#include "properties/attributes/Attribute.h"

// Ordered by the CString order: names are case-sensitive.
using CEventParameters = std::map<CString, CAttribute>;

class CEvent {
public:
    CEvent() = default;
    CEvent(const CGUID& target, int32_t id) : m_Id(id), m_Target(target) {}
    // Deep copies: every name and value gets storage of its own, and shared
    // values (vectors, colours, rotations) are copied into new blocks.
    CEvent(const CEvent& other);
    CEvent& operator=(const CEvent& other);
    // Moving hands the parameters over whole, so nothing is shared after it
    // either; a queue of events then grows without copying each one.
    CEvent(CEvent&& other) noexcept = default;
    CEvent& operator=(CEvent&& other) noexcept = default;
    ~CEvent() = default;

    int32_t GetId() const { return m_Id; }
    void SetId(int32_t id) { m_Id = id; }
    const CGUID& GetTarget() const { return m_Target; }
    void SetTarget(const CGUID& target) { m_Target = target; }
    // Nonzero: an event that nobody at its target handled is not passed on
    // to the target's parent assets.
    int32_t GetDeliveryFlag() const { return m_DeliveryFlag; }
    void SetDeliveryFlag(int32_t flag) { m_DeliveryFlag = flag; }

    const CEventParameters& GetParameters() const { return m_Parameters; }
    // Replaces any value stored under the name (its kind may change).
    void SetParameter(const CString& name, const CAttribute& value);
    // True with out assigned (a shared value stays shared with the stored one);
    // false with out untouched when the name is absent.
    bool GetParameter(const CString& name, CAttribute& out) const;
    // The stored value, or null; valid until the parameter changes.
    const CAttribute* FindParameter(const CString& name) const;

    // What the memory report counts for the parameters (the record is extra).
    int32_t GetParameterMemorySize() const;
    // The built-in name of the id (empty for others), then " name=value "
    // for every parameter in name order.
    CString ToString() const;

private:
    void CopyFrom(const CEvent& other);

    int32_t m_Id = 0;
    CGUID m_Target;
    CEventParameters m_Parameters;
    int32_t m_DeliveryFlag = 0;
    CInstanceCounter<g_ClassInfo_CEvent, CEvent> m_Instance;
};
