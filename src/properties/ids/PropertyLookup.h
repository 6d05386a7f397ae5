// The properties of each component class, by component type code: the name of
// an identifier, the identifier of a name, the ordered identifier list and the
// default attribute. Only the fourteen component type codes are recognised,
// compared whole; the settings groups belong to no class.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/text/CString.h"
#include "foundation/values/ComponentTypes.h"  // the type codes
#include "properties/attributes/Attribute.h"
#include "properties/ids/PropertyTable.h"

// A component class and the groups of its properties, its own group first.
struct CComponentClassInfo {
    int32_t typeCode;
    const char16_t* name;
    std::span<const EPropertyGroup> groups;
};

// The fourteen classes, in ascending type-code order.
std::span<const CComponentClassInfo> GetComponentClasses();

// True and the name (exact case) when id is a property of the class; otherwise
// false and empty text (also for an unknown type code).
bool GetClassPropertyName(int32_t typeCode, int32_t id, CString& name);

// True and id set when the name names a property of the class, ignoring the
// case of a to z only. A miss leaves id alone on a known class and sets it to
// 0 on an unknown type code.
bool FindPropertyIdByName(int32_t typeCode, const CString& name, int32_t& id);

// Appends the class's identifiers in its group order; the vector is not
// cleared, and an unknown type code appends nothing.
void GetClassPropertyIds(int32_t typeCode, std::vector<int32_t>& ids);

// True and value pointing at the default when id is a property of the class;
// otherwise false and null. The attribute belongs to the table: callers that
// keep the value copy it and unshare their copy.
bool GetClassPropertyDefault(int32_t typeCode, int32_t id, const CAttribute*& value);
