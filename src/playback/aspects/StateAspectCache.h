// The snapshot of what an asset is on one slide (node type 21): its range on
// the slide's time line, whether it is there, the property values it takes
// there and the actions bound to the slide state.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "playback/aspects/ActionAspectCache.h"
#include "properties/containers/PropertyContainer.h"

class CVAssetSlideState;

class StateAspectCache : public CCacheAspect {
public:
    // Reads a type-21 node: its property values, its range and flags, its actions.
    explicit StateAspectCache(const CCFNode& node);

    void OnProperty(const CCFValueHolder& value, int32_t propertyId) override;
    void OnChildNode(const CCFNode& child, int32_t nodeType) override;

    // Not present yet kept when absent: restored as an empty slide entry.
    bool IsPlaceholder() const { return !present && keepWhenAbsent; }

    // Range and flags, then the values: with replace the memento's values
    // become a copy of the saved ones (exclusions must then be null, else the
    // generic failure); without, the excluded ids keep their current values
    // and the saved ones are copied over the rest. Then the actions.
    void ApplyTo(CVAssetSlideState& state, const std::vector<int32_t>* exclusions, bool replace) const;
    // Object references in the saved values and actions take the new ids.
    void RemapIds(const std::map<CGUID, CGUID>& ids);
    int32_t GetMemorySize() const;

    CPropertyContainer properties;
    std::vector<ActionAspectCache> actions;
    int32_t start = 0;
    int32_t duration = 0;
    bool present = true;
    bool keepWhenAbsent = true;
    bool defaultsOnly = true;
};

// A type-21 node for the slide state (null: none on that slide). Values are
// written unless the option flag is set and the asset is on a single slide.
std::unique_ptr<CCFNode> BuildStateAspectNode(const CVAssetSlideState* state, const CCFSnapshotContext& context,
                                              bool single);
