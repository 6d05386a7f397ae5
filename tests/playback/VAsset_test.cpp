/*
 * Checks assets that are built from a memento and a presentation host, from the factory that picks
 * their class to the commands that write their properties. An asset, its memento and the component
 * set on it share state, so a test often writes through one of them and reads through another.
 * Hosts come from a CTestPresentation declared before the assets that use it, so it outlives them;
 * tests that need no presentation pass a null host. The last test joins the pieces: a command
 * finds two assets through a resolver, checks the priority of one and writes that of the other.
 */
#include "playback/VAsset.h"

#include <memory>
#include <typeinfo>

#include <gtest/gtest.h>

#include "PlaybackDoubles.h"
#include "foundation/values/ComponentTypes.h"
#include "playback/AssetActionFactory.h"
#include "playback/AssetKindActions.h"
#include "playback/ImageAction.h"
#include "playback/MediaAction.h"
#include "playback/MusicAction.h"
#include "playback/NodeKindActions.h"
#include "playback/PresentationData.h"
#include "playback/SoundAction.h"
#include "playback/VAssetNode.h"
#include "playback/VAssetTimeContext.h"
#include "properties/commands/PropertyIdentifier.h"
#include "properties/containers/BVSParam.h"
#include "properties/containers/DynamicParamHolder.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/EventDispatch.h"
#include "properties/events/EventSourceManager.h"
#include "properties/events/EventTargets.h"
#include "properties/ids/PropertyTable.h"

namespace {

using Log = std::vector<std::string>;

// The same type code selects the class and creates the memento, so the two always agree. The
// factory returns a raw pointer that the caller has to own; the unique_ptr takes it over, and a
// null result becomes an empty pointer to be tested before use.
std::unique_ptr<CVAsset> Make(int32_t typeCode, CPresentation& presentation)
{
    return std::unique_ptr<CVAsset>(
        GetAssetActionFactory().Create(typeCode, CMemento::Create(typeCode), presentation.GetActivationHost()));
}

TEST(AssetActionFactory, MakesOneKindPerComponentTypeAndCopiesKeepTheKind)
{
    // A std::type_info cannot be copied, so the row holds a reference to it. The object that
    // typeid refers to lives until the program ends, which keeps the reference valid.
    struct Row {
        int32_t typeCode;
        const std::type_info& kind;
        bool followsSlide;
        bool media;
    };
    const Row rows[] = {
        {kTypeScene, typeid(CSceneAction), false, false},
        {kTypeMaterial, typeid(CMaterialAction), false, false},
        {kTypeImage, typeid(CImageAction), false, false},
        {kTypeMusic, typeid(CMusicAction), false, true},
        {kTypeAnimationTrack, typeid(CAnimationTrackAction), true, false},
        {kTypeBehavior, typeid(CBehaviorVAsset), false, false},
        {kTypeVideo, typeid(CVideoAction), true, true},
        {kTypeLayer, typeid(CLayerAction), false, false},
        {kTypeGroup, typeid(CGroupAction), false, false},
        {kTypeModel, typeid(CModelAction), false, false},
        {kTypeLight, typeid(CLightAction), false, false},
        {kTypeCamera, typeid(CCameraAction), false, false},
        {kTypeSound, typeid(CSoundAction), false, true},
        {kTypeText, typeid(CTextAction), false, false},
    };
    CTestPresentation presentation;
    for (const Row& row : rows) {
        std::unique_ptr<CVAsset> asset = Make(row.typeCode, presentation);
        // A fatal check, because the lines below dereference the asset. The code is printed in hex
        // to show which row failed.
        ASSERT_TRUE(asset) << std::hex << row.typeCode;
        // Applied to a dereferenced polymorphic object, typeid gives its exact class. A class
        // derived from the expected one would fail here, where a dynamic_cast would let it pass.
        EXPECT_EQ(typeid(*asset), row.kind) << std::hex << row.typeCode;
        EXPECT_EQ(asset->GetTypeCode(), row.typeCode);
        EXPECT_EQ(asset->FollowsSlideClock(), row.followsSlide) << std::hex << row.typeCode;
        ASSERT_TRUE(asset->GetActionHandler());
        // Compares two booleans: a media kind must have a handler of some class other than
        // CAssetAction, and the other kinds must have exactly CAssetAction. For kTypeMusic both
        // sides are true, for kTypeGroup both are false.
        EXPECT_EQ(typeid(*asset->GetActionHandler()) != typeid(CAssetAction), row.media) << std::hex << row.typeCode;
        // Media kinds listen for the presentation-wide freeze and thaw, others for nothing.
        const auto& registrations = asset->GetEventSources()->GetRegistrations();
        ASSERT_EQ(registrations.size(), row.media ? 2u : 0u) << std::hex << row.typeCode;
        for (const CEventSourceManager::Registration& registration : registrations) {
            EXPECT_EQ(registration.source, g_GlobalEventTarget);
            EXPECT_EQ(registration.listener, asset.get());
        }

        // CreateCopy hands over a raw pointer as well, so it goes straight into a unique_ptr.
        std::unique_ptr<CVAsset> copy(asset->CreateCopy(false, false));
        EXPECT_EQ(typeid(*copy), row.kind);
        EXPECT_EQ(copy->GetEventSources()->GetRegistrations().size(), registrations.size());
        // The handler has to point at the copy. If it still pointed at the original, commands sent
        // to the copy would change the wrong asset.
        EXPECT_EQ(copy->GetActionHandler()->GetAsset(), copy.get());
    }
    // The memento is a valid group one in each round and the code alone varies, so a null result
    // follows from the code. None of these calls may return an object, since nothing here would
    // delete it.
    for (int32_t noKind : {0x1234, 0, static_cast<int32_t>(kComponentTypeTableEnd)})
        EXPECT_EQ(GetAssetActionFactory().Create(noKind, CMemento::Create(kTypeGroup), nullptr), nullptr);
    // Compares addresses: both calls must return the same factory object, not two equal ones.
    EXPECT_EQ(&GetAssetActionFactory(), &GetAssetActionFactory());
}

// A copy takes over the name and both flags but not the id. The id is read from the asset and from
// its memento, since both must give the new one.
TEST(VAsset, ACopyHasAFreshIdInItsMementoAndItsOwnState)
{
    CTestPresentation presentation;
    CVideoAction video(CMemento::Create(kTypeVideo), presentation.GetActivationHost());
    video.SetId(CGUID(9, 9, 9, 9));
    video.SetName(CString(u"clip"));
    video.SetUnclocked(true);
    video.SetHasTimeContext(true);

    std::unique_ptr<CVAsset> copy(video.CreateCopy(false, false));
    EXPECT_NE(copy->GetId(), video.GetId());
    EXPECT_FALSE(copy->GetId().IsNull());
    EXPECT_EQ(copy->GetMemento()->GetGuid(kPropertyId), copy->GetId());
    EXPECT_EQ(copy->GetName(), CString(u"clip"));
    // CreateCopy returns the base type. The cast is valid because a copy keeps the class of its
    // original, which the factory test checks with typeid.
    EXPECT_TRUE(static_cast<CVideoAction&>(*copy).IsUnclocked());
    EXPECT_TRUE(copy->HasTimeContext());
    // If the two shared one memento, this rename would show up in the original too.
    copy->SetName(CString(u"other"));
    EXPECT_EQ(video.GetName(), CString(u"clip"));
    // An asset that was never told otherwise is not unclocked, so the true found in the copy above
    // must come from the copying.
    EXPECT_FALSE(CVideoAction(CMemento::Create(kTypeVideo), nullptr).IsUnclocked());
}

// The asset and its component read the same name, before and after a rename. The dispatch log
// records what listeners hear while components are set, replaced and released.
TEST(VAsset, SharesItsMementoWithItsComponentAndAnnouncesIt)
{
    // Both notifications go into one log, so their order can be compared as well as their number.
    struct CDispatchLog : IEventDispatchListener {
        void OnAssetAdded(int32_t type, CVAsset*) override { log.push_back("added " + std::to_string(type)); }
        void OnAssetRemoved(int32_t type, CVAsset*) override { log.push_back("removed " + std::to_string(type)); }
        Log log;
    } dispatchLog;
    CTestPresentation presentation;
    presentation.GetEventDispatch()->AddListener(&dispatchLog);
    // Declared outside the block because the components write to it and must not outlive it.
    Log log;
    {
        CVideoAction video(CMemento::Create(kTypeVideo), presentation.GetActivationHost());
        video.SetName(CString(u"clip"));
        auto* component = new CTestVideo(log);
        video.SetRealAssetComponent(component, true);
        EXPECT_EQ(component->GetName(), CString(u"clip"));
        video.SetName(CString(u"renamed"));
        EXPECT_EQ(component->GetName(), CString(u"renamed"));
        // Having a component is not enough: the answer follows the component's own attached state,
        // which is still off here.
        EXPECT_FALSE(video.IsRealAssetAttached());
        component->SetAttached(true);
        EXPECT_TRUE(video.IsRealAssetAttached());
        video.SetUnclocked(true);
        video.SetRealAssetComponent(new CTestVideo(log), false);
    }
    const std::string video = std::to_string(kTypeVideo);
    // Two components were set and two removals follow, but there is one addition, because the
    // second component was set with false.
    EXPECT_EQ(dispatchLog.log, (Log{"added " + video, "removed " + video, "removed " + video}));
    // Setting the flag and then changing the component leave one entry between them, so the flag
    // is not passed on twice.
    EXPECT_EQ(log, Log{"unclocked"});
    presentation.GetEventDispatch()->RemoveListener(&dispatchLog);
}

TEST(VAsset, PointsItsComponentBackAtItselfAndItsIdWhileItHoldsIt)
{
    CTestPresentation presentation;
    CPresentationData* host = presentation.GetActivationHost();
    Log log;
    // This shared pointer keeps the component alive after both assets are gone, so its back
    // pointer can still be read at the end.
    ZVSharedPtr<CAsset> component(new CTestNodeComponent(log, kTypeGroup));
    // Created outside the block so that it outlives the first asset, whose destruction must not
    // disturb it.
    auto second = std::make_unique<CGroupAction>(CMemento::Create(kTypeGroup), host);
    {
        CGroupAction first(CMemento::Create(kTypeGroup), host);
        first.SetId(CGUID(1, 1, 1, 1));
        first.SetRealAssetHandle(component, false);
        EXPECT_EQ(component->GetVirtualAsset(), &first);
        EXPECT_EQ(component->GetVirtualAssetId(), CGUID(1, 1, 1, 1));
        EXPECT_EQ(component->GetEventTargetId(), CGUID(1, 1, 1, 1));
        // A new id reaches the component at once as its virtual asset id, while the event target
        // id stays as it was first set.
        first.SetId(CGUID(2, 2, 2, 2));
        EXPECT_EQ(component->GetVirtualAssetId(), CGUID(2, 2, 2, 2));
        EXPECT_EQ(component->GetEventTargetId(), CGUID(1, 1, 1, 1));  // taken once

        // Another asset takes it over; the first one letting go changes nothing then.
        second->SetId(CGUID(3, 3, 3, 3));
        second->SetRealAssetHandle(component, false);
        EXPECT_EQ(component->GetVirtualAsset(), second.get());
    }
    EXPECT_EQ(component->GetVirtualAsset(), second.get());
    // The holder itself goes away now, so the component must drop both pointer and id. A pointer
    // left behind would refer to a destroyed asset.
    second.reset();
    EXPECT_EQ(component->GetVirtualAsset(), nullptr);
    EXPECT_TRUE(component->GetVirtualAssetId().IsNull());
}

TEST(VAsset, SetsPropertiesAndBehaviourParametersOfTheSameKindByName)
{
    CGroupAction asset(CMemento::Create(kTypeGroup), nullptr);
    CMemento& memento = *asset.GetMemento();
    std::vector<int> changes;
    // Collects the property ids that the memento reports as changed. A rejected value must add
    // nothing, so one entry is expected after the two calls below.
    memento.GetChangeSignal().connect([&](int id) { changes.push_back(id); });
    // Property names are matched without regard to case, so PRIORITY finds Priority.
    EXPECT_TRUE(asset.SetPropertyByName(CString(u"PRIORITY"), CAttribute(3)));
    // The text 3 is not converted to a number; a value of another kind is refused and the call
    // returns false.
    EXPECT_FALSE(asset.SetPropertyByName(CString(u"Priority"), CAttribute(u"3")));
    EXPECT_EQ(changes, std::vector<int>{kPropertyAssetPriority});

    CBVSParam tint;
    tint.SetName(CString(u"tint"));
    tint.SetType(ESHAREDCOLOR);
    tint.SetValue(CAttribute(CSharedColor::Make(0.0f, 0.0f, 0.0f, 1.0f)));
    // Read from the parameter that Add returns, which is the one stored in the memento. The handle
    // stays with its block while the value is set through the asset.
    const CSharedColor block = memento.GetDynamicParams().Add(tint).GetValue().RefSharedColor();
    EXPECT_TRUE(asset.SetPropertyByName(CString(u"tint"), CAttribute(CSharedColor::Make(1.0f, 0.5f, 0.0f, 1.0f))));
    EXPECT_EQ(*block, CColor(1.0f, 0.5f, 0.0f, 1.0f));  // the block others hold took the new colour
    // A plain colour and a shared colour count as different kinds, even though both carry four
    // components.
    EXPECT_FALSE(asset.SetPropertyByName(CString(u"tint"), CAttribute(CColor(0, 0, 0, 1))));
    EXPECT_FALSE(asset.SetPropertyByName(CString(u"Tint"),
                                         CAttribute(CSharedColor::Make())));  // parameter names keep their case
    EXPECT_FALSE(asset.SetPropertyByName(CString(u"nothing"), CAttribute(1)));
}

TEST(VAsset, ResolvesPathsThroughItsTree)
{
    CGroupAction root(CMemento::Create(kTypeGroup), nullptr), a(CMemento::Create(kTypeGroup), nullptr),
        b(CMemento::Create(kTypeGroup), nullptr), dotted(CMemento::Create(kTypeGroup), nullptr);
    a.SetName(CString(u"Arm"));
    b.SetName(CString(u"hand"));
    dotted.SetName(CString(u"x.y"));
    // Builds a small tree: root has the children Arm and x.y, and Arm has the child hand.
    root.GetTreeNode()->AddChild(&a);
    root.GetTreeNode()->AddChild(&dotted);
    a.GetTreeNode()->AddChild(&b);

    // An empty path names the asset the search starts from.
    EXPECT_EQ(root.ResolvePath(CString()), &root);
    // Each dot goes one level down: arm matches Arm under root, then HAND matches hand under Arm.
    // Case is ignored at both steps.
    EXPECT_EQ(root.ResolvePath(CString(u"arm.HAND")), &b);
    EXPECT_EQ(root.ResolvePath(CString(u"this.arm")), &a);
    // Starting at hand, the first parent is Arm and the second is root. The backslash keeps the
    // next dot from splitting the path, so the last step looks for one child named x.y.
    EXPECT_EQ(b.ResolvePath(CString(u"parent.parent.x\\.y")), &dotted);
    EXPECT_EQ(root.ResolvePath(CString(u"leg")), nullptr);
    EXPECT_EQ(root.ResolvePath(CString(u"arm.hand.finger")), nullptr);  // a name left at a leaf
    // Root has no parent, so the path fails at its first step although arm does exist below root.
    EXPECT_EQ(root.ResolvePath(CString(u"parent.arm")), nullptr);
    EXPECT_EQ(root.FindByPath(CString(u"scene.arm")), nullptr);         // no presentation tree to find the root in
    EXPECT_THROW(b.GetTreeNode()->AddChild(&root), CZVExceptionClass);  // would make a loop
}

TEST(VAsset, ReadsTheSettingsOfItsOwnClock)
{
    CAnimationTrackAction track(CMemento::Create(kTypeAnimationTrack), nullptr);
    CAttribute value;
    // Without a clock of its own the track has no settings to read, and the call says so by
    // returning false.
    EXPECT_FALSE(track.GetTimeContextSetting(CString(u"Rate"), value));
    track.SetHasTimeContext(true);
    // Whether the asset has its own clock is also visible in its memento, under the time
    // independent property.
    EXPECT_TRUE(track.GetMemento()->GetBool(kPropertyTimeIndependent));
    EXPECT_TRUE(track.GetTimeContextSetting(CString(u"Rate"), value));
    EXPECT_EQ(value.GetFloat(), 1.0f);
    // Changed directly in the clock's settings. The next read must give -2, so the value is
    // fetched again and not remembered from the first read.
    track.GetTimeContext()->GetSettings().SetFloat(kPropertyContextRate, -2.0f);
    track.GetTimeContextSetting(CString(u"Rate"), value);
    EXPECT_EQ(value.GetFloat(), -2.0f);
    // Setting names have to match in case, unlike the property names given to SetPropertyByName.
    EXPECT_FALSE(track.GetTimeContextSetting(CString(u"rate"), value));
}

// Resolves names among a fixed set of assets.
class CAssetDirectory : public IVAssetResolver {
public:
    // Compares the whole path with each name in list order, so dots have no meaning here and the
    // first of two equal names wins. Null means that no asset matched.
    IVAssetCommandTarget* FindByPath(const CString& path) override
    {
        for (CVAsset* asset : m_Assets)
            if (asset->GetName() == path)
                return asset;
        return nullptr;
    }
    // Finds nothing by id, so a command that uses this resolver has to name its assets by text.
    IVAssetCommandTarget* FindById(const CGUID&) override { return nullptr; }
    std::vector<CVAsset*> m_Assets;
};

TEST(VAsset, ConditionalCommandSetsAnotherAssetsPropertyWhileTheConditionHolds)
{
    CTestPresentation presentation;
    CPresentationData* host = presentation.GetActivationHost();
    CGroupAction watched(CMemento::Create(kTypeGroup), host), target(CMemento::Create(kTypeGroup), host);
    watched.SetName(CString(u"watched"));
    target.SetName(CString(u"target"));
    Log log;
    auto* component = new CTestNodeComponent(log, kTypeGroup);
    watched.SetRealAssetComponent(component, false);
    component->SetAttached(true);
    CAssetDirectory directory;
    // The directory holds plain pointers and owns nothing; both assets are declared before it and
    // outlive it.
    directory.m_Assets = {&watched, &target};

    // Command 2 ("Priority", 9) at "target" when watched's Priority > 5.
    CPropertyIdentifier command(&directory, CAttribute(1), CAttribute(u"target"));
    command.SetPropertyId(kCommandSetProperty);
    command.AddArgument(CAttribute(u"Priority"));
    command.AddArgument(CAttribute(9));
    CPropertyCondition condition;
    condition.GetWatchedProperty() =
        CActionParameter(&directory, CAttribute(u"watched"), CString(u"Priority"), CString());
    condition.GetOperands().Add(CAttribute(5));
    condition.SetOperatorIndex(0);
    command.InsertCondition(condition, -1, 0);

    // Priority 5 is the boundary: 5 > 5 is false, so the target keeps its 0. With 6 the same
    // command writes 9, which shows that the condition is evaluated at each Apply and not once.
    watched.GetMemento()->SetLong(kPropertyAssetPriority, 5);
    command.Apply(0);
    EXPECT_EQ(target.GetMemento()->GetLong(kPropertyAssetPriority), 0);
    watched.GetMemento()->SetLong(kPropertyAssetPriority, 6);
    command.Apply(0);
    EXPECT_EQ(target.GetMemento()->GetLong(kPropertyAssetPriority), 9);
}

}  // namespace
