// Snapshots of the event-bound actions of a slide state or slide clock and of
// their conditions, with the builders that write live actions into nodes
// (type 18 for an action, 24 for a condition) and the restorers that add
// copies back to a holder.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "playback/aspects/CacheAspect.h"
#include "properties/attributes/AttributeList.h"

class CActionHolder;
class CCFSnapshotContext;
class CPropertyCondition;
class CPropertyIdentifier;
class CVAsset;

class ConditionAspectCache : public CCacheAspect {
public:
    // Reads a type-24 node and its sub-conditions; depth counts the
    // conditions above it, and nesting past kMaxConditionDepth raises the
    // canonical-form exception.
    explicit ConditionAspectCache(const CCFNode& node, int32_t depth = 0);

    void OnProperty(const CCFValueHolder& value, int32_t propertyId) override;
    void OnChildNode(const CCFNode& child, int32_t nodeType) override;

    // The live condition with its sub-conditions.
    CPropertyCondition ToCondition() const;

    bool enabled = true;
    bool all = true;
    int32_t operatorIndex = -1;
    CAttributeList operands;
    CAttribute watchedReference;
    CString propertyName;
    CString component;
    std::vector<ConditionAspectCache> subConditions;

private:
    int32_t m_Depth;
};

class ActionAspectCache : public CCacheAspect {
public:
    // Reads a type-18 node. An event source without both the reference and
    // the event name, or an empty object reference list, raises the
    // canonical-form exception.
    explicit ActionAspectCache(const CCFNode& node);

    void OnProperty(const CCFValueHolder& value, int32_t propertyId) override;
    void OnChildNode(const CCFNode& child, int32_t nodeType) override;

    // A new action for the holder's owner, added to the holder.
    void ApplyTo(CActionHolder& holder) const;
    // Event source and object reference GUIDs found in the map take the new id.
    void RemapIds(const std::map<CGUID, CGUID>& ids);
    int32_t GetMemorySize() const;

    CAttributeList eventSource;
    CAttributeList keySegments;
    int32_t propertyId = 0;
    CAttribute objectReference;
    bool enabled = true;
    std::vector<ConditionAspectCache> conditions;
};

// Null when skip is set. Live conditions nested past kMaxConditionDepth raise
// the generic failure.
std::unique_ptr<CCFNode> BuildConditionNode(const CPropertyCondition& condition, bool skip, int32_t depth = 0);
// Null when the option flag is set and the action is disabled; owner is the
// asset the action's references are written relative to.
std::unique_ptr<CCFNode> BuildActionNode(const CPropertyIdentifier& action, const CCFSnapshotContext& context,
                                         CVAsset* owner);
// Appends one action node per action of the holder that makes one.
void AddActionNodes(const CActionHolder& holder, const CCFSnapshotContext& context, CCFNode& node);
