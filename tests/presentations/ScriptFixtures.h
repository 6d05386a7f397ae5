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

// A behaviour with its script: a library source with its script buffer and
// an instance placed under the root scene for the whole presentation; the
// index tells behaviours apart ("Behavior1" for 0, ...).
inline void AddScriptedBehavior(CCFNode& root, CCFNode& list, uint32_t index, const char16_t* script)
{
    const CGUID source = loadtest::Id(700 + index);
    const CGUID buffer = loadtest::Id(800 + index);
    const std::u16string name = u"Behavior" + std::u16string(1, static_cast<char16_t>(u'1' + index));
    CCFNode& library = loadtest::AddComponent(list, kTypeBehavior, source);
    library.SetProperty(kFixtureNameProperty, CCFValueHolder(CCFWideString(name.c_str())));
    library.SetProperty(kCFPropBufferId, CCFValueHolder(buffer));

    CCFNode& instance = loadtest::AddComponent(list, kTypeBehavior, loadtest::Id(900 + index));
    instance.SetProperty(kCFPropSourceId, CCFValueHolder(source));
    CCFNode& place = loadtest::AddNode(instance, kCFNodePlacement);
    place.SetProperty(kAspectParentId, CCFValueHolder(CPresentation::GetRootAssetId()));
    place.SetProperty(kAspectTimeParentId, CCFValueHolder(CPresentation::GetRootAssetId()));
    slidesfixture::SlideState(place, 0, kWholePresentation);

    auto text = std::make_unique<CCFScriptBufferNode>();
    text->m_ScriptText = CCFWideString(script);
    text->m_BehaviorName = CCFWideString(name.c_str());
    text->SetProperty(kCFPropId, CCFValueHolder(buffer));
    text->SetProperty(kCFPropClassCode, CCFValueHolder(kTypeBehavior));
    root.AddChild(std::move(text));
}

// The scripts in order, one behaviour each, named "Behavior1", "Behavior2", ...
inline std::vector<uint8_t> ScriptedPresentation(const std::vector<const char16_t*>& scripts)
{
    auto root = std::make_unique<CCFNode>(kCFNodePresentation);
    root->AddChild(PresentationSettingsToCF(CFixtureSettings(320, 240)));
    CCFNode& list = loadtest::AddNode(*root, kCFNodeComponentList);
    CCFNode& scene = loadtest::AddComponent(list, kTypeScene, CPresentation::GetRootAssetId());
    scene.SetProperty(kCFPropSourceId, CCFValueHolder(CGUID()));
    slidesfixture::SlideClock(slidesfixture::Child(scene, kCFNodeTimeContexts), u"Only");
    slidesfixture::SlideState(slidesfixture::Child(scene, kCFNodePlacement), 0, kWholePresentation);
    for (uint32_t i = 0; i < scripts.size(); ++i)
        AddScriptedBehavior(*root, list, i, scripts[i]);
    return loadtest::WriteFile(*root);
}

}  // namespace tracetest
