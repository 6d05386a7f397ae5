// Instance records as a load makes them, for the presentation tests.
#pragma once

#include <memory>

#include "foundation/values/ComponentTypes.h"
#include "playback/presentation/Presentation.h"
#include "playback/vasset/VAssetCache.h"
#include "zmfile/cf/CFNode.h"

namespace playtest {

// A record of the type; a null source id is left out, as files do.
inline std::unique_ptr<IInstanceRecord> InstanceRecord(int32_t typeCode, const CGUID& id,
                                                       const CGUID& sourceId = CGUID())
{
    CCFNode node(kCFNodeComponent);
    node.SetProperty(kCFPropClassCode, CCFValueHolder(typeCode));
    node.SetProperty(kCFPropId, CCFValueHolder(id));
    if (!sourceId.IsNull())
        node.SetProperty(kCFPropSourceId, CCFValueHolder(sourceId));
    return std::make_unique<CVAssetCache>(node);
}

// A list holding only the root scene's record.
inline std::unique_ptr<CPresentation::InstanceList> RootSceneList()
{
    auto list = std::make_unique<CPresentation::InstanceList>();
    list->push_back(InstanceRecord(kTypeScene, CPresentation::GetRootAssetId()));
    return list;
}

}  // namespace playtest
