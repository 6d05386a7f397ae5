// The snapshot of an asset's place (node type 20): its parent and time
// parent by id and one slide state per slide of its time parent.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "foundation/memory/SmallObjectPool.h"
#include "playback/aspects/StateAspectCache.h"
#include "properties/containers/Memento.h"

class CStateApplyRequest;
class CVAssetNode;
class IVAssetMediator;

class SceneAspectCache : public CCacheAspect {
public:
    SceneAspectCache() = default;
    explicit SceneAspectCache(const CCFNode& node);

    void OnProperty(const CCFValueHolder& value, int32_t propertyId) override;
    void OnChildNode(const CCFNode& child, int32_t nodeType) override;

    // Rebuilds the node's slide states (all of them, or with a placement on
    // another clock the first saved one at the placement's slide), puts the
    // owner under its saved parent and enrols it with the clock that drives
    // it there. The placement is the state index (-1 all slides), the target
    // (time parent) id and the attach-to-target flag of the request. A parent
    // link that would make a loop raises the generic failure. A first-state
    // memento, when given, is the owner's current values copied beforehand:
    // the first state rebuilt holds it instead of a copy made now.
    void ApplyTo(CVAssetNode& node, IVAssetMediator& finder, const CStateApplyRequest& placement,
                 CMementoPtr firstState = {}) const;
    void RemapIds(const std::map<CGUID, CGUID>& ids);
    int32_t GetMemorySize() const { return 80 * static_cast<int32_t>(slideStates.size()); }

    std::vector<StateAspectCache, CPoolAllocator<StateAspectCache>> slideStates;
    CGUID parentId;
    CGUID timeParentId;
};

// Exactly one slide state present or kept (counting stops at two); none
// raises the generic failure.
bool HasSingleLiveSlide(const CVAssetNode& node);
// Type 20: the parent and time-parent ids and the slide states (from the
// second with the option flag, or only the root slide's when the context
// names one for the asset).
std::unique_ptr<CCFNode> BuildSceneAspectNode(const CVAssetNode& node, const CCFSnapshotContext& context);
