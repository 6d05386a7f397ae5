// The primitive box presentation with behaviours: the layer named "Front"
// and the box "Box", and behaviours with their scripts placed under the
// parents given.
#pragma once

#include <utility>
#include <vector>

#include "presentations/PrimitivePresentations.h"
#include "presentations/ScriptFixtures.h"

namespace boxscripts {

// The instances behaviours may be placed under.
inline CGUID Layer()
{
    return primitivetest::Id(30);
}
inline CGUID Box()
{
    return primitivetest::Id(32);
}

// Behaviours "Behavior1", "Behavior2", ... with their scripts, each under
// its parent.
inline std::vector<uint8_t> ScriptedBoxPresentation(const std::vector<std::pair<const char16_t*, CGUID>>& behaviors)
{
    auto root = primitivetest::PrimitiveTree(64, kPrimitiveBox, CRotation(), {255, 0, 0, 255});
    CCFNode& list = primitivetest::ComponentList(*root);
    for (int32_t i = 0; i < list.GetChildCount(); ++i) {
        CCFNode& component = *list.GetChild(i);
        CCFValueHolder holder;
        CGUID id;
        if (!component.GetProperty(kCFPropId, holder) || !holder.Get().GetGuid(id))
            continue;
        if (id == primitivetest::Id(40))
            component.SetProperty(tracetest::kFixtureNameProperty, CCFValueHolder(CCFWideString(u"Front")));
        if (id == primitivetest::Id(10))
            component.SetProperty(tracetest::kFixtureNameProperty, CCFValueHolder(CCFWideString(u"Box")));
    }
    for (uint32_t i = 0; i < behaviors.size(); ++i)
        tracetest::AddScriptedBehavior(*root, list, i, behaviors[i].first, behaviors[i].second);
    return loadtest::WriteFile(*root);
}

// One behaviour under the root scene.
inline std::vector<uint8_t> ScriptedBoxPresentation(const char16_t* script)
{
    return ScriptedBoxPresentation({{script, CPresentation::GetRootAssetId()}});
}

}  // namespace boxscripts
