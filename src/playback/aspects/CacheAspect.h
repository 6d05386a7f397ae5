// The snapshot pieces of the presentation cache: small objects that hold a
// copy of one part of an asset's state (its tree place and slides, its clock,
// a slide state, an action, a condition), each read from a canonical-form node
// and able to rebuild the live objects from it. An aspect visits its node once:
// every property in id order, then every child in order.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"
#include "foundation/values/GUID.h"
#include "properties/attributes/Attribute.h"

class CCFNode;
class CCFValueHolder;

// Canonical-form property ids of the cache's nodes.
enum ECacheAspectProperty : int32_t {
    kAspectEventSource = 155,
    kAspectKeySegments = 156,
    kAspectPropertyId = 157,
    kAspectObjectReference = 158,
    kAspectEnabled = 159,
    kAspectLabelName = 160,
    kAspectLabelTime = 161,
    kAspectParentId = 162,
    kAspectTimeParentId = 163,
    kAspectStart = 165,
    kAspectDuration = 166,
    kAspectPresent = 167,
    kAspectKeepWhenAbsent = 168,
    kAspectConditionEnabled = 183,
    kAspectConditionAll = 184,
    kAspectConditionOperator = 185,
    kAspectConditionOperands = 186,
    kAspectConditionWatched = 187,
    kAspectConditionName = 188,
    kAspectConditionComponent = 189,
    kAspectContentId = 190,
};

// Conditions nest; real presentations stay within a handful of levels, so
// anything deeper than this is a hostile file and is refused.
constexpr int32_t kMaxConditionDepth = 64;

class CCacheAspect {
public:
    CCacheAspect() = default;
    virtual ~CCacheAspect() = default;

    virtual void OnProperty(const CCFValueHolder& /*value*/, int32_t /*propertyId*/) {}
    virtual void OnChildNode(const CCFNode& /*child*/, int32_t /*nodeType*/) {}

    void VisitProperties(const CCFNode& node);
    void VisitChildren(const CCFNode& node);
    // Properties first, then children.
    void Visit(const CCFNode& node);
};

// Typed reads of a node value; a value that refuses the kind raises the
// canonical-form exception.
int32_t AspectLong(const CCFValueHolder& value);
bool AspectBool(const CCFValueHolder& value);
CGUID AspectGuid(const CCFValueHolder& value);
CString AspectText(const CCFValueHolder& value);
// A canonical value as a run-time attribute.
CAttribute AspectAttribute(const CCFValueHolder& value);
// A list value's elements as attributes; plain vectors, rotations and colours
// become their shared forms, as the actions hold them.
CAttributeList AspectSharedList(const CCFValueHolder& value);
