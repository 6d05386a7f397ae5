// Presentations whose behaviours carry scripts, written by the system's own
// writer: each behaviour is a library source with its script buffer and an
// instance placed under the root scene for the whole presentation.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/values/ComponentTypes.h"
#include "loading/LoadFixtures.h"
#include "playback/aspects/CacheAspect.h"
#include "playback/aspects/SlidesFixture.h"
#include "playback/presentation/Presentation.h"
#include "presentations/TraceFixtures.h"
#include "zmfile/cf/CFNode.h"
#include "zmfile/payloads/CFScriptBufferNode.h"

namespace tracetest {

constexpr int32_t kFixtureNameProperty = 23;
constexpr int32_t kWholePresentation = 0x7FFFFFFE;

// A behaviour's library source with its script buffer, named "Behavior1"
// for index 0, "Behavior2" for 1, ...; the source's id.
inline CGUID AddLibraryBehavior(CCFNode& root, CCFNode& list, uint32_t index, const char16_t* script)
{
    const CGUID source = loadtest::Id(700 + index);
    const CGUID buffer = loadtest::Id(800 + index);
    const std::u16string name = u"Behavior" + std::u16string(1, static_cast<char16_t>(u'1' + index));
    CCFNode& library = loadtest::AddComponent(list, kTypeBehavior, source);
    library.SetProperty(kFixtureNameProperty, CCFValueHolder(CCFWideString(name.c_str())));
    library.SetProperty(kCFPropBufferId, CCFValueHolder(buffer));

    auto text = std::make_unique<CCFScriptBufferNode>();
    text->m_ScriptText = CCFWideString(script);
    text->m_BehaviorName = CCFWideString(name.c_str());
    text->SetProperty(kCFPropId, CCFValueHolder(buffer));
    text->SetProperty(kCFPropClassCode, CCFValueHolder(kTypeBehavior));
    root.AddChild(std::move(text));
    return source;
}

// A behaviour with its script: its library source and an instance placed
// under the parent (the root scene unless given), on the clock of the time
// parent (the root's unless given), for the whole presentation; the index
// tells behaviours apart.
inline void AddScriptedBehavior(CCFNode& root, CCFNode& list, uint32_t index, const char16_t* script,
                                const CGUID& parent = CPresentation::GetRootAssetId(),
                                const CGUID& timeParent = CPresentation::GetRootAssetId())
{
    const CGUID source = AddLibraryBehavior(root, list, index, script);
    CCFNode& instance = loadtest::AddComponent(list, kTypeBehavior, loadtest::Id(900 + index));
    instance.SetProperty(kCFPropSourceId, CCFValueHolder(source));
    CCFNode& place = loadtest::AddNode(instance, kCFNodePlacement);
    place.SetProperty(kAspectParentId, CCFValueHolder(parent));
    place.SetProperty(kAspectTimeParentId, CCFValueHolder(timeParent));
    slidesfixture::SlideState(place, 0, kWholePresentation);
}

// A group named by the text under the root scene, with a clock of its own
// for what is placed under it; its instance id.
inline CGUID AddClockedGroup(CCFNode& list, uint32_t index, const char16_t* name)
{
    const CGUID source = loadtest::Id(600 + index);
    const CGUID instance = loadtest::Id(650 + index);
    loadtest::AddComponent(list, kTypeGroup, source)
        .SetProperty(kFixtureNameProperty, CCFValueHolder(CCFWideString(name)));
    CCFNode& group = loadtest::AddComponent(list, kTypeGroup, instance);
    group.SetProperty(kCFPropSourceId, CCFValueHolder(source));
    slidesfixture::SlideClock(slidesfixture::Child(group, kCFNodeTimeContexts), u"Own");
    CCFNode& place = loadtest::AddNode(group, kCFNodePlacement);
    place.SetProperty(kAspectParentId, CCFValueHolder(CPresentation::GetRootAssetId()));
    place.SetProperty(kAspectTimeParentId, CCFValueHolder(CPresentation::GetRootAssetId()));
    slidesfixture::SlideState(place, 0, kWholePresentation);
    return instance;
}

// The root scene with its clock, for behaviours and groups to be added to.
inline std::unique_ptr<CCFNode> ScriptedPresentationTree(CCFNode** list)
{
    auto root = std::make_unique<CCFNode>(kCFNodePresentation);
    root->AddChild(PresentationSettingsToCF(CFixtureSettings(320, 240)));
    *list = &loadtest::AddNode(*root, kCFNodeComponentList);
    CCFNode& scene = loadtest::AddComponent(**list, kTypeScene, CPresentation::GetRootAssetId());
    scene.SetProperty(kCFPropSourceId, CCFValueHolder(CGUID()));
    slidesfixture::SlideClock(slidesfixture::Child(scene, kCFNodeTimeContexts), u"Only");
    slidesfixture::SlideState(slidesfixture::Child(scene, kCFNodePlacement), 0, kWholePresentation);
    return root;
}

// The scripts in order, one behaviour each, named "Behavior1", "Behavior2", ...
inline std::vector<uint8_t> ScriptedPresentation(const std::vector<const char16_t*>& scripts)
{
    CCFNode* list = nullptr;
    std::unique_ptr<CCFNode> root = ScriptedPresentationTree(&list);
    for (uint32_t i = 0; i < scripts.size(); ++i)
        AddScriptedBehavior(*root, *list, i, scripts[i]);
    return loadtest::WriteFile(*root);
}

}  // namespace tracetest
