// The "slides" presentation with content: the root scene with its own clock
// of two slides (a label "intro" at 500 ms on the first), and a group "Group1"
// below it on both slides; on the second slide the group lives from 100 ms
// for 2000 ms and holds a click action on the root with a nested condition.
// Built as a canonical tree, as ".zm" bytes from the system's writer, and
// loaded into a live presentation through the activator and instantiation.
#pragma once

#include <memory>
#include <vector>

#include "foundation/values/ComponentTypes.h"
#include "loading/AssetActivator.h"
#include "loading/LoadFixtures.h"
#include "playback/aspects/CacheAspect.h"
#include "playback/library/LibraryActivationTarget.h"
#include "playback/presentation/Presentation.h"
#include "playback/presentation/PresentationData.h"
#include "playback/vasset/VAssetCache.h"
#include "zmfile/cf/CFNode.h"

namespace slidesfixture {

constexpr int32_t kCFPropName = 23;
constexpr int32_t kClickCommand = 20008;

inline const CGUID& GroupSource()
{
    static const CGUID id(0x5100, 1, 2, 3);
    return id;
}
inline const CGUID& GroupInstance()
{
    static const CGUID id(0x6100, 1, 2, 3);
    return id;
}

inline const CGUID& LayerInstance()
{
    static const CGUID id(0x6200, 1, 2, 3);
    return id;
}

inline CCFValueHolder Text(const char16_t* text)
{
    CCFWideString wide;
    wide.AssignText(text);
    return CCFValueHolder(wide);
}
inline CCFValueHolder Bool(bool value)
{
    return CCFValueHolder(CCFValue::NewBool(value ? 1 : 0));
}
inline CCFValueHolder List(std::initializer_list<CCFValueHolder> items)
{
    CCFValueList list;
    for (const CCFValueHolder& item : items)
        list.Append(item);
    return CCFValueHolder(CCFValue::NewList(list));
}

inline CCFNode& Child(CCFNode& parent, int32_t type)
{
    return loadtest::AddNode(parent, type);
}

inline CCFNode& Condition(CCFNode& parent, bool all, int32_t operatorIndex)
{
    CCFNode& node = Child(parent, kCFNodeSkipped);
    node.SetProperty(kAspectConditionEnabled, Bool(true));
    node.SetProperty(kAspectConditionAll, Bool(all));
    node.SetProperty(kAspectConditionOperator, CCFValueHolder(operatorIndex));
    node.SetProperty(kAspectConditionOperands, List({CCFValueHolder(int32_t{7})}));
    node.SetProperty(kAspectConditionWatched, Text(u"this"));
    node.SetProperty(kAspectConditionName, Text(u"Visible"));
    node.SetProperty(kAspectConditionComponent, Text(u""));
    return node;
}

inline CCFNode& SlideState(CCFNode& scene, int32_t start, int32_t duration)
{
    CCFNode& state = Child(scene, kCFNodeSlideEntry);
    state.SetProperty(kAspectStart, CCFValueHolder(start));
    state.SetProperty(kAspectDuration, CCFValueHolder(duration));
    state.SetProperty(kAspectPresent, Bool(true));
    state.SetProperty(kAspectKeepWhenAbsent, Bool(true));
    return state;
}

inline CCFNode& SlideClock(CCFNode& time, const char16_t* name)
{
    CCFNode& clock = Child(time, kCFNodeTimeContext);
    clock.SetProperty(116, Text(name));  // the slide's Name setting
    return clock;
}

// With underLayer the group sits in a layer of the scene, as a scene holds
// nodes only through its layers when the presentation plays.
inline std::unique_ptr<CCFNode> SlidesPresentationTree(bool underLayer = false)
{
    auto root = loadtest::PresentationTree(0);
    CCFNode& list = *root->GetChild(1);

    CCFNode& source = loadtest::AddComponent(list, kTypeGroup, GroupSource());
    source.SetProperty(kCFPropName, Text(u"Group1"));

    CCFNode& scene = loadtest::AddComponent(list, kTypeScene, CPresentation::GetRootAssetId());
    scene.SetProperty(kCFPropSourceId, CCFValueHolder(CGUID()));
    CCFNode& time = Child(scene, kCFNodeTimeContexts);
    CCFNode& first = SlideClock(time, u"First");
    CCFNode& label = Child(first, kCFNodeTimeContextEntry);
    label.SetProperty(kAspectLabelName, Text(u"intro"));
    label.SetProperty(kAspectLabelTime, CCFValueHolder(int32_t{500}));
    SlideClock(time, u"Second");
    SlideState(Child(scene, kCFNodePlacement), 0, 0x7FFFFFFE);

    if (underLayer) {
        CCFNode& layer = loadtest::AddComponent(list, kTypeLayer, LayerInstance());
        layer.SetProperty(kCFPropSourceId, CCFValueHolder(CGUID()));
        CCFNode& layerPlace = Child(layer, kCFNodePlacement);
        layerPlace.SetProperty(kAspectParentId, CCFValueHolder(CPresentation::GetRootAssetId()));
        layerPlace.SetProperty(kAspectTimeParentId, CCFValueHolder(CPresentation::GetRootAssetId()));
        SlideState(layerPlace, 0, 0x7FFFFFFE);
    }
    CCFNode& group = loadtest::AddComponent(list, kTypeGroup, GroupInstance());
    group.SetProperty(kCFPropSourceId, CCFValueHolder(GroupSource()));
    CCFNode& place = Child(group, kCFNodePlacement);
    place.SetProperty(kAspectParentId, CCFValueHolder(underLayer ? LayerInstance() : CPresentation::GetRootAssetId()));
    place.SetProperty(kAspectTimeParentId, CCFValueHolder(CPresentation::GetRootAssetId()));
    SlideState(place, 0, 0x7FFFFFFE);
    CCFNode& second = SlideState(place, 100, 2000);
    CCFNode& action = Child(second, kCFNodeSlideData);
    action.SetProperty(kAspectEventSource, List({CCFValueHolder(CPresentation::GetRootAssetId()), Text(u"onClick")}));
    action.SetProperty(kAspectKeySegments, List({CCFValueHolder(int32_t{1})}));
    action.SetProperty(kAspectPropertyId, CCFValueHolder(kClickCommand));
    action.SetProperty(kAspectObjectReference, List({CCFValueHolder(GroupInstance())}));
    action.SetProperty(kAspectEnabled, Bool(true));
    Condition(Condition(action, false, -1), true, 0);
    return root;
}

inline std::vector<uint8_t> SlidesPresentationBytes(bool underLayer = false)
{
    return loadtest::WriteFile(*SlidesPresentationTree(underLayer));
}

// Activates the tree into the presentation's library and instantiates its
// records, as a finished load does.
inline void LoadInto(CPresentation& presentation, CCFNode& root)
{
    CLibraryActivationTarget library(*presentation.GetLibrary());
    CVAssetCacheMaker records;
    CAssetActivator activator(presentation.GetActivationHost(), &library, &records, false);
    activator.Activate(root);
    presentation.SetInstanceList(activator.TakeInstanceList());
    presentation.InstantiateWithVersion(6);
}

}  // namespace slidesfixture
