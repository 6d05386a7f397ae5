/*
 * Activates hand-built node trees against the noting library and checks what reaches it.
 * Components without a source id become library sources, those with one become instance records,
 * and buffer nodes go through a converter into the buffer cache. Ids that are already taken are
 * either dropped or replaced, and the remap leads from the old id to the new one. The failure
 * tests also count the added sources, which shows how far an activation got before it raised.
 */
#include "loading/AssetActivator.h"

#include <gtest/gtest.h>

#include "ActivationDoubles.h"
#include "LoadFixtures.h"
#include "components/animation/AnimationTrack.h"
#include "foundation/ThrownCode.h"
#include "loading/ComponentPreparation.h"
#include "properties/attributes/Attribute.h"
#include "properties/ids/PropertyTable.h"
#include "zmfile/cf/CanonicalException.h"

using namespace loadtest;

namespace {

constexpr int32_t kCFPropTimeParentId = 146;
constexpr int32_t kCFPropPresentationId = 148;
constexpr int32_t kCFPropContentId = 190;

CGUID GuidOf(const CCFNode& node, int32_t id)
{
    CGUID out;
    node.GetPropertyRef(id).GetGuid(out);
    return out;
}

// Unlike the node overload, this one answers a default id when the container lacks the property.
CGUID GuidOf(CPropertyContainer& container, int32_t id)
{
    const CAttribute* value = nullptr;
    return container.GetProperty(id, value) && value ? value->GetGuid() : CGUID();
}

// Animation buffers become tracks (each with a key list of its own); what the
// converter was handed is kept.
ZVSharedPtr<CAsset> g_LastCached;
// Written by MakeTrack and read after the activation. The converter is a plain function pointer,
// so it has no object of its own to keep these in.
CGUID g_LastContent;

ZVSharedPtr<CAsset> MakeTrack(const CBufferConversion& conversion)
{
    g_LastCached = conversion.cached;
    g_LastContent = conversion.contentId;
    return ZVSharedPtr<CAsset>(new CAnimationTrack());
}

// Answers null for node types other than the animation buffer, and the model and text buffer cases
// below expect the resulting failure.
BufferConverter TrackConverters(int32_t nodeType)
{
    return nodeType == kCFNodeAnimationBuffer ? &MakeTrack : nullptr;
}

// The activator holds the addresses of library and records, so it is declared after them and
// destroyed before them. The false is the reuse flag, which comes back as the second half of each
// noted cache call.
struct Activation {
    CNotingLibrary library;
    CMementoRecordMaker records;
    CAssetActivator activator{nullptr, &library, &records, false, &TrackConverters};
};

}  // namespace

TEST(AssetActivator, ARootOfAnotherTypeIsRefusedBeforeAnythingIsMade)
{
    for (int32_t type : {kCFNodeOlderRoot, kCFNodeComponentList, kCFNodePresentationSettings}) {
        CCFNode root(type);
        CCFNode& list = AddNode(root, kCFNodeComponentList);
        // The list holds a component that would otherwise be accepted, so an empty added list
        // shows that the root type is checked first.
        AddComponent(list, kTypeGroup, Id(1));
        Activation a;
        EXPECT_EQ(ThrownFailure([&] { a.activator.Activate(root); }), "0x80004005: the root is not a presentation");
        EXPECT_TRUE(a.library.added.empty());
    }
}

// Converted during the activation, or prepared ahead while the file was read
// (then the activation takes the results without reading the nodes): the
// same sources, links and records either way.
TEST(AssetActivator, ComponentsBecomeSourcesAndInstancesBecomeRecords)
{
    CCFNode root(kCFNodePresentation);
    root.SetProperty(kCFPropPresentationId, CCFValueHolder(Id(900)));
    root.SetProperty(kCFPropTimeParentId, CCFValueHolder(Id(901)));
    root.SetProperty(kCFPropClassCode, CCFValueHolder(kTypeScene));
    AddNode(root, kCFNodePresentationSettings);
    CCFNode& list = AddNode(root, kCFNodeComponentList);
    AddComponent(list, kTypeGroup, Id(1)).SetProperty(kCFPropBufferId, CCFValueHolder(Id(50)));
    // The parent id names the source added just before it, which gives the single link expected
    // below, from 1 to 2.
    AddComponent(list, kTypeGroup, Id(2)).SetProperty(kCFPropParentId, CCFValueHolder(Id(1)));
    // The source id makes this an instance: it yields a record and adds nothing to the library.
    AddComponent(list, kTypeGroup, Id(3)).SetProperty(kCFPropSourceId, CCFValueHolder(Id(1)));
    // Taken ids: a group is dropped, a text and a track take fresh ids.
    AddComponent(list, kTypeModel, Id(1));
    AddComponent(list, kTypeText, Id(1));
    AddComponent(list, kTypeAnimationTrack, Id(2));

    // Both passes activate the same tree. The second expects the same remap keys again, so an
    // activation must leave the component ids in the nodes as they were.
    for (const bool prepared : {false, true}) {
        SCOPED_TRACE(prepared ? "prepared ahead" : "converted here");
        Activation a;
        CComponentPreparation preparation(a.records, 1);
        if (prepared) {
            // Each component is handed over in list order and converted by PrepareFinished before
            // the activator is given the results.
            for (int32_t i = 0; i < list.GetChildCount(); ++i)
                preparation.OnComponentFinished(*list.GetChild(i));
            preparation.PrepareFinished();
            a.activator.SetPreparation(&preparation);
        }
        a.activator.Activate(root);
        EXPECT_EQ(a.activator.GetPresentationGuid(), Id(900));
        EXPECT_EQ(a.activator.GetSourceGuid(), Id(901));
        EXPECT_EQ(a.activator.GetRootTypeCode(), kTypeScene);

        const auto& remap = a.activator.GetIdRemap();
        ASSERT_EQ(remap.size(), 2u);
        // Six components give four sources: the groups 1 and 2, then the text and the track under
        // fresh ids. The model on the taken id 1 adds nothing, and component 3 is an instance.
        ASSERT_EQ(a.library.added.size(), 4u);
        EXPECT_EQ(a.library.added[0], Id(1));
        EXPECT_EQ(a.library.added[1], Id(2));
        EXPECT_EQ(a.library.added[2], remap.at(Id(1)));
        EXPECT_EQ(a.library.added[3], remap.at(Id(2)));
        EXPECT_EQ(a.library.sources[Id(1)].memento->GetTypeCode(), kTypeGroup);
        EXPECT_EQ(a.library.sources[Id(1)].bufferId, Id(50));
        EXPECT_EQ(a.library.sources[Id(2)].bufferId, CGUID());
        EXPECT_EQ(a.library.sources[remap.at(Id(1))].memento->GetTypeCode(), kTypeText);
        ASSERT_EQ(a.library.links.size(), 1u);
        EXPECT_EQ(a.library.links[0], std::make_pair(Id(1), Id(2)));

        auto& instances = a.activator.GetInstanceList();
        ASSERT_EQ(instances.size(), 1u);
        EXPECT_EQ(instances[0]->GetTypeCode(), kTypeGroup);
        EXPECT_EQ(GuidOf(instances[0]->GetProperties(), kPropertyPropSource), Id(1));

        // Taking the list hands its ownership to the caller. From then on the activator has none:
        // asking for it raises, and so does another activation.
        std::unique_ptr<CAssetActivator::InstanceList> taken = a.activator.TakeInstanceList();
        EXPECT_EQ(taken->size(), 1u);
        EXPECT_EQ(ThrownCode([&] { a.activator.GetInstanceList(); }), kErrorEmptyPointer);
        EXPECT_EQ(ThrownFailure([&] { a.activator.Activate(root); }), "0x80004005: the instance list was taken");
    }
}

// A presentation without children or properties is accepted, so these root properties are
// optional. Only a wrong type in them raises, as a later test shows.
TEST(AssetActivator, ARootWithoutIdentityLeavesTheIdsNull)
{
    CCFNode root(kCFNodePresentation);
    Activation a;
    a.activator.Activate(root);
    EXPECT_TRUE(a.activator.GetPresentationGuid().IsNull());
    EXPECT_TRUE(a.activator.GetSourceGuid().IsNull());
    EXPECT_EQ(a.activator.GetRootTypeCode(), 0);
}

TEST(AssetActivator, ChildrenOfOtherTypesAreRefusedAndWhatCameBeforeStays)
{
    struct Case {
        int32_t type;
        const char* failure;
    } cases[] = {
        {kCFNodeComponent, "0x80004005: a root child of an unknown type"},
        {5, "0x80004005: a root child of an unknown type"},
        {kCFNodePresentation, "0x80004005: a root child of an unknown type"},
        {7, "0x80004005: a root child of an unknown type"},
        {kCFNodeTimeContexts, "0x80004005: a root child of an unknown type"},
        {kCFNodeTimeContext, "0x80004005: a root child of an unknown type"},
        {0, "0x80004005: a root child of an unknown type"},
        {17, "0x80004005: a root child of an unknown type"},
        {kCFNodeSharedBuffer, "0x80004005: not a buffer node"},
        {kCFNodeModelBuffer, "0x80004005: the buffer converter made nothing"},
        {kCFNodeTextBuffer, "0x80004005: the buffer converter made nothing"},
    };
    for (const Case& c : cases) {
        CCFNode root(kCFNodePresentation);
        // A valid component comes ahead of the refused child, so exactly one source must remain in
        // the library: a failure does not undo earlier children.
        AddComponent(AddNode(root, kCFNodeComponentList), kTypeGroup, Id(1));
        AddNode(root, c.type).SetProperty(kCFPropId, CCFValueHolder(Id(60)));
        Activation a;
        EXPECT_EQ(ThrownFailure([&] { a.activator.Activate(root); }), c.failure) << c.type;
        EXPECT_EQ(a.library.added.size(), 1u) << c.type;
    }
}

TEST(AssetActivator, MissingOrMistypedPropertiesRaiseTheCanonicalException)
{
    // Builds a presentation with one valid group component and lets the caller spoil it, so each
    // root below differs from a working one in a single property.
    auto withComponent = [](auto change) {
        auto root = std::make_unique<CCFNode>(kCFNodePresentation);
        change(AddComponent(AddNode(*root, kCFNodeComponentList), kTypeGroup, Id(1)));
        return root;
    };
    std::vector<std::unique_ptr<CCFNode>> roots;
    roots.push_back(withComponent([](CCFNode& c) { c.RemoveProperty(kCFPropClassCode); }));
    roots.push_back(withComponent([](CCFNode& c) { c.RemoveProperty(kCFPropId); }));
    roots.push_back(withComponent([](CCFNode& c) { c.SetProperty(kCFPropClassCode, CCFValueHolder(Id(3))); }));
    roots.push_back(withComponent([](CCFNode& c) { c.SetProperty(kCFPropId, CCFValueHolder(int32_t{3})); }));
    roots.push_back(withComponent([](CCFNode& c) { c.SetProperty(kCFPropParentId, CCFValueHolder(int32_t{3})); }));
    roots.push_back(withComponent([](CCFNode&) {}));
    // The component itself is left valid here and the root's own id is mistyped. No source may be
    // added, so the root's properties are read before its children.
    roots.back()->SetProperty(kCFPropPresentationId, CCFValueHolder(int32_t{7}));
    auto buffer = std::make_unique<CCFNode>(kCFNodePresentation);
    // This root has no component list, so its count of added sources is 0 in any case and the
    // mistyped content id is the only thing wrong.
    AddNode(*buffer, kCFNodeAnimationBuffer).SetProperty(kCFPropContentId, CCFValueHolder(int32_t{7}));
    buffer->GetChild(0)->SetProperty(kCFPropId, CCFValueHolder(Id(60)));
    roots.push_back(std::move(buffer));
    // Prepared ahead or not, the failure comes in the same place: a mistyped
    // parent is read once its source was added.
    for (const bool prepared : {false, true}) {
        for (size_t i = 0; i < roots.size(); ++i) {
            Activation a;
            CComponentPreparation preparation(a.records, 1);
            // The buffer root has no component to hand over, so it runs without a preparation in
            // both passes.
            if (prepared && roots[i]->GetChild(0)->GetType() == kCFNodeComponentList) {
                preparation.OnComponentFinished(*roots[i]->GetChild(0)->GetChild(0));
                preparation.PrepareFinished();
                a.activator.SetPreparation(&preparation);
            }
            EXPECT_THROW(a.activator.Activate(*roots[i]), Zevro::CCanonicalException) << i << " " << prepared;
            // Index 4 is the mistyped parent id: the source goes in first and its parent is read
            // afterwards, which leaves one source. The other roots fail before anything is added.
            EXPECT_EQ(a.library.added.size(), i == 4 ? 1u : 0u) << i << " " << prepared;
        }
    }
}

TEST(AssetActivator, AnAssetListEntryOrFontEntryOfAnotherTypeIsRefused)
{
    CCFNode listRoot(kCFNodePresentation);
    AddNode(AddNode(listRoot, kCFNodeComponentList), kCFNodeTimeContext);
    CCFNode fontRoot(kCFNodePresentation);
    AddNode(AddNode(fontRoot, kCFNodeList), kCFNodeComponent);
    // One activator serves both roots: an activation that failed does not keep it from starting on
    // another tree.
    Activation a;
    EXPECT_EQ(ThrownFailure([&] { a.activator.Activate(listRoot); }),
              "0x80004005: an asset list entry that is no component");
    EXPECT_EQ(ThrownFailure([&] { a.activator.Activate(fontRoot); }), "0x80004005: a font list entry that is no font");
}

TEST(AssetActivator, BuffersAreCachedUnderTheirIdsAndContentIsLookedUpWhenReused)
{
    const CGUID content = Id(777);
    CCFNode root(kCFNodePresentation);
    CCFNode& buffer = AddNode(root, kCFNodeAnimationBuffer);
    buffer.SetProperty(kCFPropId, CCFValueHolder(Id(60)));
    CCFWideString text;
    // The content id is stored as text here, and the checks below expect the activator to have
    // turned it back into the same id.
    text.AssignText(std::u16string(content.ToString().GetText()));
    buffer.SetProperty(kCFPropContentId, CCFValueHolder(text));

    CNotingLibrary library;
    // Registered under the content id before the activation, so the lookup has something to find.
    library.byContent[content] = ZVSharedPtr<CAsset>(new CAnimationTrack());
    CMementoRecordMaker records;
    // Built by hand instead of through Activation because this test needs the reuse flag to be
    // true.
    CAssetActivator activator(nullptr, &library, &records, true, &TrackConverters);
    activator.Activate(root);

    EXPECT_EQ(g_LastContent, content);
    // The converter is handed the very component found by content id, compared by address and not
    // by value.
    EXPECT_EQ(g_LastCached.Get(), library.byContent[content].Get());
    ASSERT_EQ(library.cacheCalls.size(), 1u);
    EXPECT_EQ(library.cacheCalls[0], std::make_pair(Id(60), true));
    CSharedBuffer* cached = library.buffers.at(Id(60))->GetSharedBuffer();
    // MakeTrack sets no ids on the track it makes, so both ids on the cached buffer were put there
    // by the activation.
    EXPECT_EQ(*cached->GetUniqueID(), Id(60));
    EXPECT_EQ(*cached->GetContentID(), content);
    // The global would otherwise keep its share of the track beyond this test.
    g_LastCached = ZVSharedPtr<CAsset>();
}

// The second key list under a taken buffer id is given the id of its private
// copy, and what named the old id through a re-identified source follows it.
TEST(AssetActivator, ASecondTrackBufferUnderATakenIdIsReidentified)
{
    CCFNode root(kCFNodePresentation);
    CCFNode& list = AddNode(root, kCFNodeComponentList);
    AddComponent(list, kTypeGroup, Id(1));
    // Id 1 is taken by the group above, so this track gets a fresh id. It names buffer 60, which
    // makes it the re-identified source through which the later changes spread.
    AddComponent(list, kTypeAnimationTrack, Id(1)).SetProperty(kCFPropBufferId, CCFValueHolder(Id(60)));
    CCFNode& user = AddComponent(list, kTypeModel, Id(2));
    user.SetProperty(kCFPropBufferId, CCFValueHolder(Id(60)));
    // An instance naming id 1, which after the activation has to mean the re-identified track and
    // not the group.
    CCFNode& instance = AddComponent(list, kTypeAnimationTrack, Id(3));
    instance.SetProperty(kCFPropSourceId, CCFValueHolder(Id(1)));
    AddNode(root, kCFNodeAnimationBuffer).SetProperty(kCFPropId, CCFValueHolder(Id(60)));
    CCFNode& second = AddNode(root, kCFNodeAnimationBuffer);
    second.SetProperty(kCFPropId, CCFValueHolder(Id(60)));

    Activation a;
    a.activator.Activate(root);
    const CGUID track = a.activator.GetIdRemap().at(Id(1));
    // The first buffer is cached under 60, the second is refused under 60, and the third call
    // stores the second one again under the fresh id.
    ASSERT_EQ(a.library.cacheCalls.size(), 3u);
    const CGUID fresh = a.library.cacheCalls[2].first;
    EXPECT_FALSE(fresh.IsNull());
    EXPECT_NE(fresh, Id(60));
    EXPECT_FALSE(a.library.cacheCalls[2].second);
    EXPECT_EQ(*a.library.buffers.at(fresh)->GetSharedBuffer()->GetUniqueID(), fresh);
    // The two ids must lead to separate components, since a shared one would mix the key lists of
    // both buffers.
    EXPECT_NE(a.library.buffers.at(fresh).Get(), a.library.buffers.at(Id(60)).Get());

    EXPECT_EQ(GuidOf(second, kCFPropBufferId), fresh);
    // The model kept its own id 2, yet its node follows to the fresh buffer because it named 60 as
    // well.
    EXPECT_EQ(GuidOf(user, kCFPropBufferId), fresh);
    EXPECT_EQ(GuidOf(instance, kCFPropSourceId), track);
    // The new source id has to reach the finished record as well as the node it was made from.
    EXPECT_EQ(GuidOf(a.activator.GetInstanceList()[0]->GetProperties(), kPropertyPropSource), track);
    EXPECT_EQ(a.library.sources[track].bufferId, fresh);
}
