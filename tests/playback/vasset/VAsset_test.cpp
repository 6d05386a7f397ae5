/*
 * Checks the asset class from its creation by type code to its disposal and cloning: its initial
 * and current values, the component it shares them with, activation, commands, paths, events, and
 * the clock that drives it. The earlier tests build assets by hand around a test presentation. The
 * later ones use a tree fixture whose doubles write to three logs, one for clock, mediator and
 * asset calls, one for dispatched notices and one for component hooks, so the order of calls can
 * be compared. Set-up calls write to the same logs, which is why a test clears them before the
 * step it checks.
 */
#include "playback/vasset/VAsset.h"

#include <memory>
#include <typeinfo>

#include <gtest/gtest.h>

#include "../AssetTreeFixture.h"
#include "../PlaybackDoubles.h"
#include "components/asset/ComponentFactory.h"
#include "foundation/ThrownCode.h"
#include "foundation/errors/ClassInfo.h"
#include "foundation/values/ComponentTypes.h"
#include "playback/actions/AssetActionFactory.h"
#include "playback/actions/AssetKindActions.h"
#include "playback/actions/ImageAction.h"
#include "playback/actions/MediaAction.h"
#include "playback/actions/MusicAction.h"
#include "playback/actions/NodeKindActions.h"
#include "playback/actions/SoundAction.h"
#include "playback/presentation/PresentationData.h"
#include "playback/timeline/TimeContext.h"
#include "playback/vasset/VAssetNode.h"
#include "playback/vasset/VAssetSlideState.h"
#include "playback/vasset/VAssetTimeContext.h"
#include "properties/commands/PropertyIdentifier.h"
#include "properties/containers/BVSParam.h"
#include "properties/containers/ClientMode.h"
#include "properties/containers/DynamicParamHolder.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/EventController.h"
#include "properties/events/EventDispatch.h"
#include "properties/events/EventParameters.h"
#include "properties/events/EventSourceManager.h"
#include "properties/events/EventTargets.h"
#include "properties/ids/PropertyTable.h"

namespace {

using Log = std::vector<std::string>;

// Creates through the factory, so the result is the kind registered for the type code, or null
// when there is none. The memento gets the same type code.
std::unique_ptr<CVAsset> Make(int32_t typeCode, CPresentation& presentation)
{
    return std::unique_ptr<CVAsset>(
        GetAssetActionFactory().Create(typeCode, CMemento::Create(typeCode), presentation.GetActivationHost()));
}

TEST(AssetActionFactory, MakesOneKindPerComponentTypeAndCopiesKeepTheKind)
{
    // One expected kind for each type code. The reference to type_info is compared with the
    // dynamic type of the asset made.
    struct Row {
        int32_t typeCode;
        const std::type_info& kind;
        bool followsSlide;
        bool media;
        // Defaults to the media flag of the same row, as media kinds bring their own action. The
        // behaviour row sets it itself, because that kind has its own action without being media.
        bool ownAction = media;
    };
    const Row rows[] = {
        {kTypeScene, typeid(CSceneAction), false, false},
        {kTypeMaterial, typeid(CMaterialAction), false, false},
        {kTypeImage, typeid(CImageAction), false, false},
        {kTypeMusic, typeid(CMusicAction), false, true},
        {kTypeAnimationTrack, typeid(CAnimationTrackAction), true, false},
        {kTypeBehavior, typeid(CBehaviorVAsset), false, false, true},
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
        ASSERT_TRUE(asset) << std::hex << row.typeCode;
        // typeid on a dereferenced polymorphic pointer gives the dynamic type, so a plain base
        // object would fail here.
        EXPECT_EQ(typeid(*asset), row.kind) << std::hex << row.typeCode;
        EXPECT_EQ(asset->GetTypeCode(), row.typeCode);
        EXPECT_EQ(asset->FollowsSlideClock(), row.followsSlide) << std::hex << row.typeCode;
        const std::unique_ptr<CAssetAction> action = asset->MakeAction();
        ASSERT_TRUE(action);
        EXPECT_EQ(typeid(*action) != typeid(CAssetAction), row.ownAction) << std::hex << row.typeCode;
        // Media kinds listen for the presentation-wide freeze and thaw, others for nothing.
        const auto& registrations = asset->GetEventSources()->GetRegistrations();
        ASSERT_EQ(registrations.size(), row.media ? 2u : 0u) << std::hex << row.typeCode;
        for (const CEventSourceManager::Registration& registration : registrations) {
            EXPECT_EQ(registration.source, g_GlobalEventTarget);
            EXPECT_EQ(registration.listener, asset.get());
        }

        // The copy must repeat what the constructor of the kind set up: the same dynamic type, the
        // same number of registrations, and an action that points at the copy instead of the
        // source.
        std::unique_ptr<CVAsset> copy(asset->CreateCopy(false, false));
        EXPECT_EQ(typeid(*copy), row.kind);
        EXPECT_EQ(copy->GetEventSources()->GetRegistrations().size(), registrations.size());
        EXPECT_EQ(copy->MakeAction()->GetAsset(), copy.get());
    }
    // Codes without a kind give null instead of an exception, so callers have to test the result.
    for (int32_t noKind : {0x1234, 0, static_cast<int32_t>(kComponentTypeTableEnd)})
        EXPECT_EQ(GetAssetActionFactory().Create(noKind, CMemento::Create(kTypeGroup), nullptr), nullptr);
    EXPECT_EQ(&GetAssetActionFactory(), &GetAssetActionFactory());
}

// Copying carries over the name, the unclocked flag and the presence of a clock, but not the id.
// The new id has to be in the memento as well, since both places are read.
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
    EXPECT_TRUE(static_cast<CVideoAction&>(*copy).IsUnclocked());
    EXPECT_TRUE(copy->HasTimeContext());
    // Renaming the copy must not show in the source, which proves that the two do not write to one
    // memento.
    copy->SetName(CString(u"other"));
    EXPECT_EQ(video.GetName(), CString(u"clip"));
    EXPECT_FALSE(CVideoAction(CMemento::Create(kTypeVideo), nullptr).IsUnclocked());
}

// The current values start as a copy of the initial ones, whichever side is
// written first and through whichever handle (the kept values are the
// initial ones a state restore writes).
TEST(VAsset, ItsCurrentValuesStartFromTheInitialOnesAndStayApartFromThem)
{
    CTestPresentation presentation;
    // Gives each of the three parts an asset nobody has read or written yet, so the first access
    // is the one under test.
    auto make = [&] {
        CMementoPtr values = CMemento::Create(kTypeGroup);
        values->SetString(kPropertyAssetName, CString(u"first"));
        return std::unique_ptr<CVAsset>(
            GetAssetActionFactory().Create(kTypeGroup, values, presentation.GetActivationHost()));
    };
    auto initialName = [](const CVAsset& asset) { return asset.GetInitialMemento()->GetString(kPropertyAssetName); };

    std::unique_ptr<CVAsset> throughInitial = make();
    EXPECT_EQ(throughInitial->GetName(), CString(u"first"));
    EXPECT_EQ(throughInitial->GetTypeCode(), kTypeGroup);
    // The name was read before this write, so the current values exist already and must keep
    // "first".
    throughInitial->GetInitialMemento()->SetString(kPropertyAssetName, CString(u"initial"));
    EXPECT_EQ(throughInitial->GetName(), CString(u"first"));
    EXPECT_EQ(throughInitial->GetMemento()->GetString(kPropertyAssetName), CString(u"first"));

    std::unique_ptr<CVAsset> throughKept = make();
    // Here the write to the kept values comes before any read of the current ones, and the current
    // name must still be "first", not "kept".
    throughKept->GetKeptMemento()->SetString(kPropertyAssetName, CString(u"kept"));
    EXPECT_EQ(throughKept->GetName(), CString(u"first"));
    EXPECT_EQ(initialName(*throughKept), CString(u"kept"));

    std::unique_ptr<CVAsset> throughCurrent = make();
    // Writing the current values first must make them a separate copy, or the initial name would
    // change too.
    throughCurrent->SetName(CString(u"current"));
    EXPECT_EQ(throughCurrent->GetName(), CString(u"current"));
    EXPECT_EQ(initialName(*throughCurrent), CString(u"first"));
    EXPECT_NE(throughCurrent->GetMemento(), throughCurrent->GetInitialMemento());

    // New initial values reach current values already made.
    CMementoPtr next = CMemento::Create(kTypeGroup);
    next->SetString(kPropertyAssetName, CString(u"next"));
    // Replacing the initial values overwrites the name "current" set above, but by copying: the
    // current memento is still not the object passed in.
    throughCurrent->SetInitialMemento(next);
    EXPECT_EQ(throughCurrent->GetName(), CString(u"next"));
    EXPECT_NE(throughCurrent->GetMemento(), next.Get());
}

// A slide's values merge over the asset's own, also when nothing has asked
// for its current values before (a state of no node takes no defaults from
// them).
TEST(VAsset, ASlidesValuesMergeOverTheValuesTheAssetWasMadeFrom)
{
    CTestPresentation presentation;
    CMementoPtr values = CMemento::Create(kTypeGroup);
    values->SetString(kPropertyAssetName, CString(u"made"));
    std::unique_ptr<CVAsset> asset(
        GetAssetActionFactory().Create(kTypeGroup, values, presentation.GetActivationHost()));
    CMementoPtr slideValues = CMemento::Create(kTypeGroup);
    slideValues->SetLong(kPropertyAssetPriority, 7);
    // A state with a null node holds just the priority, so the name after merging can come from
    // nowhere but the asset.
    const CVAssetSlideState state(nullptr, 0, slideValues);

    asset->MergeSlideMemento(state);
    EXPECT_EQ(asset->GetName(), CString(u"made"));
    EXPECT_EQ(asset->GetPriority(), 7);
    // The merge goes into the current values; the initial ones still have no priority and read 0.
    EXPECT_EQ(asset->GetInitialMemento()->GetLong(kPropertyAssetPriority), 0);
}

// An asset's first state is copied from its values when it is made: entering
// it merges nothing, and the asset's later changes, also those written
// through a shared value it handed out, stay out of the state.
TEST(VAsset, AStateHoldingTheAssetsOwnValuesKeepsThemApartFromLaterChanges)
{
    CTestPresentation presentation;
    CMementoPtr values = CMemento::Create(kTypeGroup);
    values->SetString(kPropertyAssetName, CString(u"made"));
    values->SetProperty(kPropertyPosition, CAttribute(CSharedVector3::Make(1.0f, 2.0f, 3.0f)));
    std::unique_ptr<CVAsset> asset(
        GetAssetActionFactory().Create(kTypeGroup, values, presentation.GetActivationHost()));
    const CVAssetSlideState state(nullptr, 0, asset->GetMemento()->CloneMemento());
    // The clone starts out sharing its values with the asset, which makes this the case where a
    // later write could leak into the state.
    ASSERT_TRUE(asset->GetMemento()->SharesValuesWith(*state.GetMementoHandle()));

    asset->MergeSlideMemento(state);
    EXPECT_EQ(asset->GetName(), CString(u"made"));

    // A handle to the asset's shared vector. Writing through it skips the memento's setters, so
    // the separation from the state has to be made by the time the handle is given out.
    const CSharedVector3& position = asset->GetMemento()->GetSharedVector3(kPropertyPosition);
    position->x = 9.0f;
    asset->SetName(CString(u"renamed"));
    EXPECT_EQ(asset->GetMemento()->GetSharedVector3(kPropertyPosition)->x, 9.0f);
    // The state still holds 1, 2, 3 while the asset reads x as 9.
    EXPECT_EQ(*state.GetMementoHandle()->GetSharedVector3(kPropertyPosition), CVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(state.GetMementoHandle()->GetString(kPropertyAssetName), CString(u"made"));
}

// Checks that names travel through one memento to the component, and which component changes are
// announced. Giving a component with true logs "added", while the replacement given with false
// does not. Both components log "removed" when they go, the first on replacement and the second
// with the asset, so there are three entries.
TEST(VAsset, SharesItsMementoWithItsComponentAndAnnouncesIt)
{
    struct CDispatchLog : IEventDispatchListener {
        void OnAssetAdded(int32_t type, CVAsset*) override { log.push_back("added " + std::to_string(type)); }
        void OnAssetRemoved(int32_t type, CVAsset*) override { log.push_back("removed " + std::to_string(type)); }
        Log log;
    } dispatchLog;
    CTestPresentation presentation;
    presentation.GetEventDispatch()->AddListener(&dispatchLog);
    Log log;
    {
        // The inner scope destroys the asset before the logs are compared, so its last "removed"
        // is in them.
        CVideoAction video(CMemento::Create(kTypeVideo), presentation.GetActivationHost());
        video.SetName(CString(u"clip"));
        auto* component = new CTestVideo(log);
        video.SetRealAssetComponent(component, true);
        EXPECT_EQ(component->GetName(), CString(u"clip"));
        video.SetName(CString(u"renamed"));
        EXPECT_EQ(component->GetName(), CString(u"renamed"));
        // Holding a component is not enough: the asset reports it as attached once the component
        // itself says so.
        EXPECT_FALSE(video.IsRealAssetAttached());
        component->SetAttached(true);
        EXPECT_TRUE(video.IsRealAssetAttached());
        // The flag goes to the component held at this moment. The replacement given next is not
        // told, so "unclocked" is logged once.
        video.SetUnclocked(true);
        video.SetRealAssetComponent(new CTestVideo(log), false);
    }
    const std::string video = std::to_string(kTypeVideo);
    EXPECT_EQ(dispatchLog.log, (Log{"added " + video, "removed " + video, "removed " + video}));
    EXPECT_EQ(log, Log{"unclocked"});
    presentation.GetEventDispatch()->RemoveListener(&dispatchLog);
}

// Checks the component's pointer back to its asset, which must follow a change of holder and
// become null when the last holder goes.
TEST(VAsset, PointsItsComponentBackAtItselfAndItsIdWhileItHoldsIt)
{
    CTestPresentation presentation;
    CPresentationData* host = presentation.GetActivationHost();
    Log log;
    // The shared handle keeps the component alive after either asset is destroyed, so its back
    // pointer can still be read.
    ZVSharedPtr<CAsset> component(new CTestNodeComponent(log, kTypeGroup));
    auto second = std::make_unique<CGroupAction>(CMemento::Create(kTypeGroup), host);
    {
        CGroupAction first(CMemento::Create(kTypeGroup), host);
        first.SetId(CGUID(1, 1, 1, 1));
        first.SetRealAssetHandle(component, false);
        EXPECT_EQ(component->GetVirtualAsset(), &first);
        EXPECT_EQ(component->GetVirtualAssetId(), CGUID(1, 1, 1, 1));
        EXPECT_EQ(component->GetEventTargetId(), CGUID(1, 1, 1, 1));
        // A new id on the asset reaches the component's asset id at once, while the event target
        // id keeps the first one.
        first.SetId(CGUID(2, 2, 2, 2));
        EXPECT_EQ(component->GetVirtualAssetId(), CGUID(2, 2, 2, 2));
        EXPECT_EQ(component->GetEventTargetId(), CGUID(1, 1, 1, 1));  // taken once

        // Another asset takes it over; the first one letting go changes nothing then.
        second->SetId(CGUID(3, 3, 3, 3));
        // After this both assets hold the component, but it points at the second. When the scope
        // ends, the first must compare before clearing, or it would wipe the pointer of the new
        // holder.
        second->SetRealAssetHandle(component, false);
        EXPECT_EQ(component->GetVirtualAsset(), second.get());
    }
    EXPECT_EQ(component->GetVirtualAsset(), second.get());
    // Now the asset the component points at is destroyed, so the pointer and the id are both
    // cleared.
    second.reset();
    EXPECT_EQ(component->GetVirtualAsset(), nullptr);
    EXPECT_TRUE(component->GetVirtualAssetId().IsNull());
}

TEST(VAsset, SetsPropertiesAndBehaviourParametersOfTheSameKindByName)
{
    CGroupAction asset(CMemento::Create(kTypeGroup), nullptr);
    CMemento& memento = *asset.GetMemento();
    // Collects the ids signalled by the memento, to show that a refused write signals nothing.
    std::vector<int> changes;
    memento.GetChangeSignal().connect([&](int id) { changes.push_back(id); });
    // Built-in property names ignore case, and the value must have the property's own kind: the
    // text "3" for a number is refused, not converted.
    EXPECT_TRUE(asset.SetPropertyByName(CString(u"PRIORITY"), CAttribute(3)));
    EXPECT_FALSE(asset.SetPropertyByName(CString(u"Priority"), CAttribute(u"3")));
    EXPECT_EQ(changes, std::vector<int>{kPropertyAssetPriority});

    CBVSParam tint;
    tint.SetName(CString(u"tint"));
    tint.SetType(ESHAREDCOLOR);
    tint.SetValue(CAttribute(CSharedColor::Make(0.0f, 0.0f, 0.0f, 1.0f)));
    // Keeps a handle to the colour block before the write. Setting the parameter must fill this
    // same block instead of swapping in a new one, or other holders would go on seeing black.
    const CSharedColor block = memento.GetDynamicParams().Add(tint).GetValue().RefSharedColor();
    EXPECT_TRUE(asset.SetPropertyByName(CString(u"tint"), CAttribute(CSharedColor::Make(1.0f, 0.5f, 0.0f, 1.0f))));
    EXPECT_EQ(*block, CColor(1.0f, 0.5f, 0.0f, 1.0f));  // the block others hold took the new colour
    // A plain colour is another kind than a shared colour, so it is refused although the channels
    // would fit.
    EXPECT_FALSE(asset.SetPropertyByName(CString(u"tint"), CAttribute(CColor(0, 0, 0, 1))));
    EXPECT_FALSE(asset.SetPropertyByName(CString(u"Tint"),
                                         CAttribute(CSharedColor::Make())));  // parameter names keep their case
    EXPECT_FALSE(asset.SetPropertyByName(CString(u"nothing"), CAttribute(1)));
}

// Walks paths without a presentation, so names have to be found through the tree links alone. An
// empty path gives the asset itself, names ignore case, and "this" and "parent" are steps of their
// own.
TEST(VAsset, ResolvesPathsThroughItsTree)
{
    CGroupAction root(CMemento::Create(kTypeGroup), nullptr), a(CMemento::Create(kTypeGroup), nullptr),
        b(CMemento::Create(kTypeGroup), nullptr), dotted(CMemento::Create(kTypeGroup), nullptr);
    a.SetName(CString(u"Arm"));
    b.SetName(CString(u"hand"));
    dotted.SetName(CString(u"x.y"));
    root.GetTreeNode()->AddChild(&a);
    root.GetTreeNode()->AddChild(&dotted);
    a.GetTreeNode()->AddChild(&b);

    EXPECT_EQ(root.ResolvePath(CString()), &root);
    EXPECT_EQ(root.ResolvePath(CString(u"arm.HAND")), &b);
    EXPECT_EQ(root.ResolvePath(CString(u"this.arm")), &a);
    // The path holds a backslash before the dot, which makes "x.y" one name. The two "parent"
    // steps go from hand over Arm to root before that name is looked up.
    EXPECT_EQ(b.ResolvePath(CString(u"parent.parent.x\\.y")), &dotted);
    EXPECT_EQ(root.ResolvePath(CString(u"leg")), nullptr);
    EXPECT_EQ(root.ResolvePath(CString(u"arm.hand.finger")), nullptr);  // a name left at a leaf
    EXPECT_EQ(root.ResolvePath(CString(u"parent.arm")), nullptr);
    EXPECT_EQ(root.FindByPath(CString(u"scene.arm")), nullptr);         // no presentation tree to find the root in
    EXPECT_THROW(b.GetTreeNode()->AddChild(&root), CZVExceptionClass);  // would make a loop
}

TEST(VAsset, ReadsTheSettingsOfItsOwnClock)
{
    CAnimationTrackAction track(CMemento::Create(kTypeAnimationTrack), nullptr);
    CAttribute value;
    // There is no clock yet, so there is no setting to read and the call answers false.
    EXPECT_FALSE(track.GetTimeContextSetting(CString(u"Rate"), value));
    track.SetHasTimeContext(true);
    // Making the clock also records it in the memento, so the property and the clock agree.
    EXPECT_TRUE(track.GetMemento()->GetBool(kPropertyTimeIndependent));
    EXPECT_TRUE(track.GetTimeContextSetting(CString(u"Rate"), value));
    EXPECT_EQ(value.GetFloat(), 1.0f);
    // Written to slide 0 directly and read back by name, which shows that the asset reads that
    // slide's settings and keeps no copy of the rate.
    track.GetTimeContext()->GetSlide(0)->GetSettings().SetFloat(kPropertyContextRate, -2.0f);
    track.GetTimeContextSetting(CString(u"Rate"), value);
    EXPECT_EQ(value.GetFloat(), -2.0f);
    // Setting names keep their case, unlike the property names taken by SetPropertyByName.
    EXPECT_FALSE(track.GetTimeContextSetting(CString(u"rate"), value));
}

// Resolves names among a fixed set of assets.
class CAssetDirectory : public IVAssetResolver {
public:
    // Compares whole names exactly and takes no path apart; null tells the caller that nothing
    // matched.
    IVAssetCommandTarget* FindByPath(const CString& path) override
    {
        for (CVAsset* asset : m_Assets)
            if (asset->GetName() == path)
                return asset;
        return nullptr;
    }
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
    directory.m_Assets = {&watched, &target};

    // Command 2 ("Priority", 9) at "target" when watched's Priority > 5.
    CPropertyIdentifier command(&directory, CAttribute(1), CAttribute(u"target"));
    // The command id and its two arguments form one property write; the target was named when the
    // command was built.
    command.SetPropertyId(kCommandSetProperty);
    command.AddArgument(CAttribute(u"Priority"));
    command.AddArgument(CAttribute(9));
    CPropertyCondition condition;
    condition.GetWatchedProperty() =
        CActionParameter(&directory, CAttribute(u"watched"), CString(u"Priority"), CString());
    // The condition compares the watched priority with this single operand.
    condition.GetOperands().Add(CAttribute(5));
    condition.SetOperatorIndex(0);
    command.InsertCondition(condition, -1, 0);

    // The boundary value: 5 is not greater than 5, so Apply leaves the target's priority at 0.
    // With 6 below it goes to 9.
    watched.GetMemento()->SetLong(kPropertyAssetPriority, 5);
    command.Apply(0);
    EXPECT_EQ(target.GetMemento()->GetLong(kPropertyAssetPriority), 0);
    watched.GetMemento()->SetLong(kPropertyAssetPriority, 6);
    command.Apply(0);
    EXPECT_EQ(target.GetMemento()->GetLong(kPropertyAssetPriority), 9);
}

// ---------------------------------------------------------------------------
// Activation

// A component that notes when its event sources are reset and when its asset
// became inactive.
class CSourcesComponent : public CTestNodeComponent {
public:
    using CTestNodeComponent::CTestNodeComponent;
    void ResetEventSources() override
    {
        // The base does its own reset first, so the note is written after the reset has happened.
        CTestNodeComponent::ResetEventSources();
        m_Log.push_back("reset sources");
    }
    void OnInactive() override { m_Log.push_back("inactive"); }
};

class VAssetTest : public AssetTreeTest {
protected:
    // A test here switches client mode on, and without the reset the tests after it would run in
    // that mode too.
    void TearDown() override { ResetClientModeFlag(); }

    // A parent with a child whose component notes its hooks.
    void MakeFamily()
    {
        // Gives both fixed ids, because events are addressed by id and the attach event names its
        // parent that way.
        m_Parent = &Make(u"parent");
        m_Child = &Make(u"child");
        m_Parent->SetId(CGUID(1, 0, 0, 0));
        m_Child->SetId(CGUID(2, 0, 0, 0));
        auto* component = new CSourcesComponent(m_Components, kTypeGroup);
        component->Initialize(m_Presentation.GetActivationHost());
        m_Child->SetRealAssetComponent(component, false);
        Node(*m_Parent).AddChild(m_Child);
        // Building the family writes to all three logs, so they are emptied last, after the child
        // has joined its parent.
        m_Log.clear();
        m_Components.clear();
        m_Dispatch.m_Log.clear();
    }

    CTestVAsset* m_Parent = nullptr;
    CTestVAsset* m_Child = nullptr;
};

// Follows one child through activation and deactivation, each asked twice. The second Activate
// answers true without doing anything, while the second Deactivate answers false.
TEST_F(VAssetTest, ActivatesAndDeactivatesOnce)
{
    MakeFamily();
    m_Child->SetHasTimeContext(true);
    CEventRecorder attached;
    m_Presentation.GetEventRegistry()->AddListener(m_Child->GetId(), kEventOnAttach, &attached);

    EXPECT_TRUE(m_Child->Activate(0));
    EXPECT_TRUE(m_Child->IsActive());
    EXPECT_TRUE(m_Child->GetEventSources()->IsConnected());
    // The insert comes from SetHasTimeContext above. Activation itself starts the child's own
    // clock and then links the child to its parent.
    EXPECT_EQ(m_Log, (NoteLog{"child: insert -1 -1", "child: start", "link parent child"}));
    EXPECT_EQ(m_Dispatch.m_Log, (NoteLog{"activated child", "attached parent child"}));
    EXPECT_EQ(m_Components, NoteLog{"reset sources"});
    // "onAttach" waits for the presentation's delivery, naming the parent.
    EXPECT_TRUE(attached.m_Events.empty());
    m_Presentation.ProcessPendingAttachments();
    ASSERT_EQ(attached.m_Events.size(), 1u);
    EXPECT_EQ(GetEventTargetParameter(attached.m_Events[0]), m_Parent->GetId());

    // Already active: the call succeeds, and the three counts show that nothing was started,
    // linked, announced or reset again.
    EXPECT_TRUE(m_Child->Activate(0));
    EXPECT_EQ(m_Log.size(), 3u);
    EXPECT_EQ(m_Dispatch.m_Log.size(), 2u);
    EXPECT_EQ(m_Components.size(), 1u);

    m_Log.clear();
    m_Dispatch.m_Log.clear();
    m_Parent->Activate(0);  // so the child's leaving is announced
    m_Dispatch.m_Log.clear();
    EXPECT_TRUE(m_Child->Deactivate());
    EXPECT_FALSE(m_Child->IsActive());
    EXPECT_FALSE(m_Child->GetEventSources()->IsConnected());
    // The reverse order of activation: first the link to the parent goes, then the clock stops.
    EXPECT_EQ(m_Log, (NoteLog{"unlink parent child", "child: stop"}));
    // The asset leaves, then its node leaves the slide: both are announced.
    EXPECT_EQ(m_Dispatch.m_Log, (NoteLog{"detached parent child", "deactivated child", "deactivated child"}));
    // This log was not cleared, so "reset sources" is still the entry from activation, and
    // deactivation added just "inactive".
    EXPECT_EQ(m_Components, (NoteLog{"reset sources", "inactive"}));
    EXPECT_FALSE(m_Child->Deactivate());
    EXPECT_EQ(m_Log.size(), 2u);
}

// Compares client mode with normal activation. In client mode the event sources are not reset and
// the kind is not asked to complete, so the first row succeeds although its complete flag is
// false. In normal mode the kind's answer becomes the result of Activate.
TEST_F(VAssetTest, WithScriptingOffActivationLeavesTheEventSourcesAndTheKindAlone)
{
    struct Row {
        bool scriptingOff;
        bool complete;
        bool result;
        NoteLog components;
        NoteLog log;
    };
    const Row rows[] = {
        {true, false, true, {}, {"link parent child"}},
        {false, true, true, {"reset sources"}, {"link parent child"}},
        {false, false, false, {"reset sources"}, {"link parent child", "child: complete"}},
    };
    for (const Row& row : rows) {
        // Each row needs a new inactive child, since activating an active one would do nothing.
        MakeFamily();
        if (row.scriptingOff)
            SetClientModeFlag(kClientModeFlagBit);
        else
            ResetClientModeFlag();
        m_Child->m_Complete = row.complete;
        EXPECT_EQ(m_Child->Activate(0), row.result);
        EXPECT_EQ(m_Components, row.components);
        EXPECT_EQ(m_Log, row.log);
    }
}

// Under a parent, activation needs a mediator to link through and a component to work on.
// Deactivation needs the mediator as well.
TEST_F(VAssetTest, ActivationUnderAParentNeedsTheMediatorAndTheComponent)
{
    MakeFamily();
    m_Child->SetMediator(nullptr);
    EXPECT_EQ(ThrownFailure([&] { m_Child->Activate(0); }),
              "0x80004005: an asset activated under a parent without a mediator");
    EXPECT_EQ(ThrownFailure([&] { m_Child->Deactivate(); }),
              "0x80004005: an asset deactivated under a parent without a mediator");

    // Has a mediator but no component. The mediator is asked to link and then to load it, and the
    // failure comes when there is still no component after that.
    CTestVAsset bare(kTypeGroup, m_Presentation.GetActivationHost(), u"bare");
    bare.SetMediator(&m_Mediator);
    Node(*m_Parent).AddChild(&bare);
    EXPECT_EQ(ThrownFailure([&] { bare.Activate(0); }),
              "0x80004005: an asset activated under a parent without its component");
    // The two earlier failures left no entries, so a missing mediator is found before anything is
    // linked.
    EXPECT_EQ(m_Log, (NoteLog{"link parent bare", "load bare"}));
}

// ---------------------------------------------------------------------------
// Commands

TEST_F(VAssetTest, ThePresentationTakesItsOwnCommandRangeAndTheActionTheRest)
{
    CTestVAsset& asset = Make(u"asset");
    const CAttribute arguments[] = {CAttribute(u"Priority"), CAttribute(3)};
    struct Row {
        int32_t command;
        bool toPresentation;
    };
    // The rows sit on both edges of the range: 30001 and 39998 go to the presentation, their
    // neighbours 30000 and 39999 do not. Those two reach the action, which answers false for them.
    for (const Row& row : {Row{30000, false}, Row{30001, true}, Row{39998, true}, Row{39999, false}}) {
        m_Presentation.m_Commands.clear();
        EXPECT_EQ(asset.ExecuteCommand(row.command, arguments, 2, 0, nullptr), row.toPresentation) << row.command;
        ASSERT_EQ(m_Presentation.m_Commands.size(), row.toPresentation ? 1u : 0u) << row.command;
        if (row.toPresentation) {
            EXPECT_EQ(m_Presentation.m_Commands[0].command, row.command);
            EXPECT_EQ(m_Presentation.m_Commands[0].asset, &asset);
            EXPECT_EQ(m_Presentation.m_Commands[0].count, 2);
        }
    }
    // Without a presentation there is nobody to take a command of that range, so the answer is
    // false and not a failure.
    CTestVAsset loose(kTypeGroup, nullptr, u"loose");
    EXPECT_FALSE(loose.ExecuteCommand(30001, nullptr, 0, 0, nullptr));
}

class TimeCommandTest : public VAssetTest {
protected:
    void SetUp() override
    {
        m_Asset = &Make(u"clock");
        m_Asset->SetHasTimeContext(true);
        // Making the clock logged an insert, which would otherwise stand in front of the first
        // command's entries.
        m_Log.clear();
    }
    // Passes a vector on as the pointer and count that ExecuteCommand takes, with no delay and no
    // further context.
    bool Run(int32_t command, std::vector<CAttribute> arguments)
    {
        return m_Asset->ExecuteCommand(command, arguments.data(), static_cast<int32_t>(arguments.size()), 0, nullptr);
    }

    CTestVAsset* m_Asset = nullptr;
};

TEST_F(TimeCommandTest, TimeCommandsDriveTheAssetsOwnClock)
{
    struct Row {
        int32_t command;
        std::vector<CAttribute> arguments;
        NoteLog log;
    };
    // Seconds become whole milliseconds, cut and not rounded: 1.5 gives 1500, and 0.7f, which is
    // slightly below 0.7, gives 699. Rounding the product to float first would give 700. Whole
    // numbers are taken as seconds too. The flag decides whether pause or play follows, but after
    // a missing label neither does.
    const Row rows[] = {
        {kCommandTimeSeek, {CAttribute(1.5f), CAttribute(true)}, {"seek 1500", "pause"}},
        {kCommandTimeSeek, {CAttribute(0.7f), CAttribute(false)}, {"seek 699", "play"}},
        {kCommandTimeSeek, {CAttribute(2), CAttribute(false)}, {"seek 2000", "play"}},
        {kCommandTimePlay, {}, {"play"}},
        {kCommandTimePause, {}, {"pause"}},
        {kCommandTimeReverse, {CAttribute(u"ignored")}, {"rate -1.000000"}},
        {kCommandTimeReverse, {}, {"rate 1.000000"}},  // twice: the rate it started with
        {kCommandTimeJumpToLabel, {CAttribute(u"known"), CAttribute(false)}, {"label known", "play"}},
        {kCommandTimeJumpToLabel, {CAttribute(u"missing"), CAttribute(true)}, {"label missing"}},
        {kCommandTimeGoToSlide, {CAttribute(u"intro")}, {"slide intro"}},
        {kCommandTimeNextSlide, {}, {"next notify"}},
        {kCommandTimePreviousSlide, {}, {"previous"}},
        {kCommandTimeBackSlide, {}, {"back"}},
    };
    // The rows share one clock, so the two reversals build on each other: the first makes the rate
    // -1, the second turns it back to 1.
    for (const Row& row : rows) {
        m_Log.clear();
        EXPECT_TRUE(Run(row.command, row.arguments)) << row.command;
        NoteLog expected;
        for (const std::string& entry : row.log)
            expected.push_back("clock: " + entry);
        EXPECT_EQ(m_Log, expected) << row.command;
    }

    // Without a clock of its own they reach the action, which has none of them.
    m_Asset->SetHasTimeContext(false);
    m_Log.clear();
    // Play is a known command, yet it answers false here, because the clock is what carries it
    // out.
    EXPECT_FALSE(Run(kCommandTimePlay, {}));
    EXPECT_TRUE(m_Log.empty());
}

// Each time command checks the count and the kinds of its arguments before it touches the clock.
// Reverse has no row, since it ignores what it is given.
TEST_F(TimeCommandTest, TimeCommandsWithArgumentsOfTheWrongCountOrKindFail)
{
    struct Row {
        int32_t command;
        std::vector<CAttribute> arguments;
        const char* failure;
    };
    const char* seek = "0x80004005: a seek takes seconds and a pause flag";
    const char* label = "0x80004005: a label jump takes a label name and a pause flag";
    const char* slide = "0x80004005: a slide move takes a slide name";
    // Kinds are matched strictly: the text "1" is no number of seconds, the number 1 is no pause
    // flag, and the number 2 is no slide name.
    const Row rows[] = {
        {kCommandTimeSeek, {}, seek},
        {kCommandTimeSeek, {CAttribute(1.0f)}, seek},
        {kCommandTimeSeek, {CAttribute(u"1"), CAttribute(true)}, seek},
        {kCommandTimeSeek, {CAttribute(1.0f), CAttribute(1)}, seek},
        {kCommandTimePlay, {CAttribute(1)}, "0x80004005: play takes no argument"},
        {kCommandTimePause, {CAttribute(1)}, "0x80004005: pause takes no argument"},
        {kCommandTimeJumpToLabel, {CAttribute(u"known")}, label},
        {kCommandTimeJumpToLabel, {CAttribute(5), CAttribute(true)}, label},
        {kCommandTimeGoToSlide, {}, slide},
        {kCommandTimeGoToSlide, {CAttribute(2)}, slide},
        {kCommandTimeNextSlide, {CAttribute(1)}, "0x80004005: next slide takes no argument"},
        {kCommandTimePreviousSlide, {CAttribute(1)}, "0x80004005: previous slide takes no argument"},
        {kCommandTimeBackSlide, {CAttribute(true)}, "0x80004005: back slide takes no argument"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ThrownFailure([&] { Run(row.command, row.arguments); }), row.failure) << row.command;
    // A count of 2 with a null array has to be refused before any argument is read.
    EXPECT_EQ(ThrownFailure([&] { m_Asset->ExecuteCommand(kCommandTimeSeek, nullptr, 2, 0, nullptr); }),
              "0x80004005: command arguments the array cannot hold");
    // None of the failed commands got as far as calling the clock.
    EXPECT_TRUE(m_Log.empty());
}

// ---------------------------------------------------------------------------
// Paths

TEST_F(VAssetTest, ResolvesPathsFromTheAssetOrTheScene)
{
    CTestVAsset& scene = Make(u"Scene", kTypeScene);
    CTestVAsset& group = Make(u"Group1");
    CTestVAsset& model = Make(u"Model1");
    CTestVAsset& dotted = Make(u"b.c");
    CTestVAsset& last = Make(u"d");
    // The scene takes the root id and is registered under it, which is how a path beginning with
    // "scene" finds its start from an asset deep in the tree.
    scene.SetId(g_RootEventTarget);
    m_Mediator.Register(&scene);
    Node(scene).AddChild(&group);
    Node(group).AddChild(&model);
    Node(group).AddChild(&dotted);
    Node(dotted).AddChild(&last);

    struct Row {
        CVAsset* from;
        const char16_t* path;
        CVAsset* expected;
    };
    // "scene" matches in any case, and "this" and "parent" start from the asset asked. The escaped
    // dot keeps "b.c" one name, so the path reaches d below it. Going above the scene, a wrong
    // name and a name beyond a leaf each give null.
    const Row rows[] = {
        {&model, u"scene.Group1.Model1", &model},
        {&model, u"SCENE.group1.MODEL1", &model},
        {&model, u"Scene.Group1", &group},
        {&model, u"this", &model},
        {&model, u"this.parent", &group},
        {&model, u"parent.parent", &scene},
        {&scene, u"Group1.b\\.c.d", &last},
        {&model, u"scene.Group1.Model1.Part", nullptr},  // a name left over at a leaf
        {&scene, u"Group1.Model2", nullptr},
        {&scene, u"parent", nullptr},
        {&scene, u"parent.Group1", nullptr},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.from->ResolvePath(CString(row.path)), row.expected) << CString(row.path).ToUtf8();
    EXPECT_EQ(model.FindById(g_RootEventTarget), &scene);
    EXPECT_EQ(model.FindByPath(CString(u"scene")), &scene);
}

// ---------------------------------------------------------------------------
// Properties, observers and events

TEST_F(VAssetTest, APropertyWrittenThroughEitherSideIsSeenByTheOther)
{
    CTestVAsset& asset = Make(u"asset");
    CAsset* component = asset.GetRealAsset();
    // The write goes in through the asset and is read from the component; the rename below goes
    // the other way. Both work because the two share one memento.
    EXPECT_TRUE(asset.SetPropertyByName(CString(u"Priority"), CAttribute(4)));
    EXPECT_EQ(component->GetPriority(), 4);
    component->SetName(CString(u"renamed"));
    EXPECT_EQ(asset.GetName(), CString(u"renamed"));
    EXPECT_EQ(asset.GetPriority(), 4);

    // Handing the state over announces it when the memento has listeners.
    asset.ApplyMemento();
    EXPECT_TRUE(m_Dispatch.m_Log.empty());
    // An empty slot is enough: what counts is that somebody listens to the memento, not what the
    // listener does.
    sigc::connection listening = asset.GetMemento()->GetChangeSignal().connect([](int) {});
    asset.ApplyMemento();
    EXPECT_EQ(m_Dispatch.m_Log, NoteLog{"changed renamed"});
    listening.disconnect();
}

// Both observers attach to the same subject, but the model has another type code than the group
// and must ignore the notice, so its priority stays 0.
TEST_F(VAssetTest, FollowsThePropertyChangesOfTheAssetItObservesWhenTheKindMatches)
{
    CTestVAsset& subject = Make(u"subject");
    CTestVAsset& follower = Make(u"follower");
    CTestVAsset& model = Make(u"model", kTypeModel);
    follower.Attach(&subject);
    model.Attach(&subject);
    subject.GetMemento()->SetLong(kPropertyAssetPriority, 8);
    // Tells the observers which property changed and gives them the memento to read the new value
    // from.
    subject.NotifyAll(kPropertyAssetPriority, subject.GetMemento());
    EXPECT_EQ(follower.GetMemento()->GetLong(kPropertyAssetPriority), 8);
    EXPECT_EQ(model.GetMemento()->GetLong(kPropertyAssetPriority), 0);
}

// Notes its name for each event it hears, keeps the last, and answers handles.
class CNotingHandler : public IEventListener {
public:
    CNotingHandler(std::string name, std::vector<std::string>& heard, bool handles)
        : m_Name(std::move(name)), m_Heard(heard), m_Handles(handles)
    {
    }
    bool OnEvent(const CEvent& event) override
    {
        m_Heard.push_back(m_Name);
        // Keeps a copy, so the target and parameters the handler saw can be checked after the
        // delivery is over.
        m_Last = event;
        return m_Handles;
    }
    CEvent m_Last;

private:
    std::string m_Name;
    std::vector<std::string>& m_Heard;
    bool m_Handles;
};

// Every asset from leaf to root has a listener. The one at the leaf declines, so the event rises
// to middle, which handles it, and root is never asked.
TEST_F(VAssetTest, BubblesAnEventUpItsParentsUntilOneHandlesIt)
{
    CTestVAsset& root = Make(u"root");
    CTestVAsset& middle = Make(u"middle");
    CTestVAsset& leaf = Make(u"leaf");
    root.SetId(CGUID(1, 0, 0, 0));
    middle.SetId(CGUID(2, 0, 0, 0));
    leaf.SetId(CGUID(3, 0, 0, 0));
    Node(root).AddChild(&middle);
    Node(middle).AddChild(&leaf);
    std::vector<std::string> heard;
    CNotingHandler atLeaf("leaf", heard, false), atMiddle("middle", heard, true), atRoot("root", heard, true);
    CEventController& registry = *m_Presentation.GetEventRegistry();
    // Custom events get their id by name, and the three listeners have to use the same one.
    const int32_t id = registry.GetEventId(CString(u"onPing"));
    registry.AddListener(leaf.GetId(), id, &atLeaf);
    registry.AddListener(middle.GetId(), id, &atMiddle);
    registry.AddListener(root.GetId(), id, &atRoot);

    const CGUID alternate(9, 9, 9, 9);
    EXPECT_TRUE(leaf.BubbleEvent(alternate, CEvent(CGUID(), id)));
    EXPECT_EQ(heard, (std::vector<std::string>{"leaf", "middle"}));
    // The guid given to BubbleEvent travels as a parameter of the event, while the target is set
    // anew at each step: at middle it names middle.
    EXPECT_EQ(GetEventGuidParameter(atMiddle.m_Last, CString(u"AlternateSource"), CGUID()), alternate);
    EXPECT_EQ(atMiddle.m_Last.GetTarget(), middle.GetId());

    heard.clear();
    CEvent once(CGUID(), id);
    // With delivery flag 1 the event is offered to the leaf and goes no further. The leaf's
    // listener does not handle it, so the result is false.
    once.SetDeliveryFlag(1);
    EXPECT_FALSE(leaf.BubbleEvent(alternate, once));
    EXPECT_EQ(heard, std::vector<std::string>{"leaf"});
}

// ---------------------------------------------------------------------------
// Clocks, re-parenting and disposal

TEST_F(VAssetTest, AnOwnClockTakesTheChildrenOverAndHandsThemBack)
{
    CTestVAsset& above = Make(u"above");
    CTestVAsset& owner = Make(u"owner");
    CTestVAsset& first = Make(u"first");
    CTestVAsset& second = Make(u"second");
    above.SetHasTimeContext(true);
    Node(above).AddChild(&owner);
    Node(owner).AddChild(&first);
    Node(owner).AddChild(&second);
    // Adding a child to the tree says nothing about its clock in this set-up, so the time parent
    // is set by hand for all three.
    for (CVAsset* driven : std::initializer_list<CVAsset*>{&owner, &first, &second})
        Node(*driven).SetTimeParent(&above);
    // An active owner has to start a new clock at once, which is the last entry expected below.
    owner.Activate(0);
    m_Log.clear();

    owner.SetHasTimeContext(true);
    EXPECT_TRUE(owner.GetMemento()->GetBool(kPropertyTimeIndependent));
    // Each child is released by the old clock before the new one adopts it, so two clocks do not
    // drive it together. The owner itself has no entry, so it stays with the clock above.
    EXPECT_EQ(m_Log, (NoteLog{"owner: insert -1 -1", "above: release first", "owner: adopt first",
                              "above: release second", "owner: adopt second", "owner: start"}));
    m_Log.clear();
    owner.SetHasTimeContext(true);  // has one already
    EXPECT_TRUE(m_Log.empty());

    // The children go back to the clock above first, and the owner's clock stops after it has no
    // children left to drive.
    owner.SetHasTimeContext(false);
    EXPECT_FALSE(owner.GetMemento()->GetBool(kPropertyTimeIndependent));
    EXPECT_FALSE(owner.HasTimeContext());
    EXPECT_EQ(m_Log, (NoteLog{"owner: release first", "above: adopt first", "owner: release second",
                              "above: adopt second", "owner: stop"}));
}

// The clock is picked in steps: the new parent's own clock if asked for or if the parent is a
// scene, else the clock that drives the parent, else none.
TEST_F(VAssetTest, ReParentingChoosesTheClockThatWillDriveTheAsset)
{
    struct Row {
        const char* what;
        bool useParentClock;
        bool parentClock;
        bool drivenParent;
        int32_t parentType;
        const char* adopter;
    };
    // The third row asks for the parent's clock although it has none, and falls back to the
    // driver. The last one has a group with a clock that was not asked for and no driver, so the
    // moved asset ends up without a clock.
    const Row rows[] = {
        {"the parent's own clock when asked", true, true, true, kTypeGroup, "parent"},
        {"else the clock driving the parent", false, true, true, kTypeGroup, "driver"},
        {"no own clock to use", true, false, true, kTypeGroup, "driver"},
        {"a scene's own clock", false, true, false, kTypeScene, "parent"},
        {"a group's own clock is not used", false, true, false, kTypeGroup, nullptr},
    };
    for (const Row& row : rows) {
        m_Log.clear();
        CTestVAsset& driver = Make(u"driver");
        CTestVAsset& parent = Make(u"parent", row.parentType);
        CTestVAsset& old = Make(u"old");
        CTestVAsset& moved = Make(u"moved");
        driver.SetHasTimeContext(true);
        old.SetHasTimeContext(true);
        if (row.parentClock)
            parent.SetHasTimeContext(true);
        if (row.drivenParent)
            Node(parent).SetTimeParent(&driver);
        Node(old).AddChild(&moved);
        // The old clock must really drive the asset, or there would be no release to log.
        Node(moved).SetTimeParent(&old);
        m_Log.clear();

        moved.AttachTo(&parent, row.useParentClock);
        EXPECT_EQ(Node(moved).GetParent(), &parent) << row.what;
        EXPECT_EQ(Node(old).GetChildCount(), 0) << row.what;
        // The release comes first in every row, including the one where nobody adopts the asset
        // afterwards.
        NoteLog expected{"old: release moved"};
        if (row.adopter)
            expected.push_back(std::string(row.adopter) + ": adopt moved");
        EXPECT_EQ(m_Log, expected) << row.what;
    }
}

TEST_F(VAssetTest, ReParentingBelowItselfIsRefusedBeforeAnythingMoves)
{
    CTestVAsset& top = Make(u"top");
    CTestVAsset& child = Make(u"child");
    CTestVAsset& grandchild = Make(u"grandchild");
    Node(top).AddChild(&child);
    Node(child).AddChild(&grandchild);
    // Moving child under its own grandchild, or under itself, would close a loop of parents. The
    // check comes before the old link is cut, so both links are still in place below.
    EXPECT_EQ(ThrownFailure([&] { child.AttachTo(&grandchild, false); }), "0x80004005: an asset attached below itself");
    EXPECT_EQ(ThrownFailure([&] { child.AttachTo(&child, false); }), "0x80004005: an asset attached below itself");
    EXPECT_EQ(Node(child).GetParent(), &top);
    EXPECT_EQ(Node(grandchild).GetChildCount(), 0);
}

TEST_F(VAssetTest, DisposingDropsTheChildrenLastFirstAndForgetsTheAsset)
{
    CTestVAsset& holder = Make(u"holder");
    // Made with a plain new, because Dispose destroys the asset itself; nothing here may use the
    // pointer after that call.
    auto* disposed = new CTestVAsset(kTypeGroup, m_Presentation.GetActivationHost(), u"disposed", &m_Log);
    disposed->SetMediator(&m_Mediator);
    disposed->SetId(CGUID(4, 4, 4, 4));
    auto* component = new CTestNodeComponent(m_Components, kTypeGroup);
    component->Initialize(m_Presentation.GetActivationHost());
    // A second handle keeps the component alive, so its back pointer can be read once the asset is
    // gone.
    ZVSharedPtr<CAsset> kept(component);
    disposed->SetRealAssetHandle(kept, false);
    Node(holder).AddChild(disposed);
    CTestVAsset& first = Make(u"first");
    CTestVAsset& second = Make(u"second");
    CTestVAsset& third = Make(u"third");
    for (CVAsset* child : std::initializer_list<CVAsset*>{&first, &second, &third})
        Node(*disposed).AddChild(child);
    m_Mediator.Register(disposed);
    CEventController& registry = *m_Presentation.GetEventRegistry();
    CEventRecorder listener;
    registry.AddListener(disposed->GetId(), kEventOnDetach, &listener);
    // Taken after all assets of the test exist, so the difference of one is the disposed asset
    // alone.
    const uint32_t live = g_ClassInfo_CVAsset.GetLiveCount();
    m_Dispatch.m_Log.clear();

    disposed->Dispose(false);
    // Children leave from the last to the first and the asset's own removal is announced after
    // them. They are detached and not destroyed, which is why their parents can still be read.
    EXPECT_EQ(m_Dispatch.m_Log,
              (NoteLog{"child removed third", "child removed second", "child removed first", "removed disposed"}));
    EXPECT_EQ(Node(holder).GetChildCount(), 0);
    for (CVAsset* child : std::initializer_list<CVAsset*>{&first, &second, &third})
        EXPECT_EQ(Node(*child).GetParent(), nullptr);
    EXPECT_EQ(m_Mediator.FindById(CGUID(4, 4, 4, 4)), nullptr);
    EXPECT_EQ(component->GetVirtualAsset(), nullptr);
    EXPECT_EQ(g_ClassInfo_CVAsset.GetLiveCount(), live - 1);
    // The listener was registered for the disposed id. Its silence shows that disposal also
    // dropped the registrations under that id.
    registry.DispatchEvent(CEvent(CGUID(4, 4, 4, 4), kEventOnDetach));
    EXPECT_TRUE(listener.m_Events.empty());
}

// ---------------------------------------------------------------------------
// Clones

// Makes the noting node components the clones of components need.
// After failAfter components (when not negative) it makes nothing more.
class CNodeComponentFactory : public CComponentFactory {
public:
    explicit CNodeComponentFactory(NoteLog& log) : m_Log(log) {}
    int32_t CreateComponent(IActivationHost* host, int32_t typeCode, CAsset** out) override
    {
        *out = nullptr;
        // With failAfter 2 the counter reads 0 and 1 for two good components, and the third call
        // finds 2 and stops. It returns 0 with a null result, so a caller has to test the pointer
        // as well as the code. A negative failAfter skips the counter.
        if (failAfter >= 0 && made++ >= failAfter)
            return 0;
        // Held by a unique_ptr until Initialize is done, so a throw there would not leak the
        // component.
        auto component = std::make_unique<CTestNodeComponent>(m_Log, typeCode);
        component->Initialize(host);
        *out = component.release();
        return 0;
    }

    int failAfter = -1;
    int made = 0;

private:
    NoteLog& m_Log;
};

// Clones a root with the children a and c and with b below a. Each copy needs its own id, its own
// component and an entry in the mediator, and the shape and child order must stay the same.
TEST_F(VAssetTest, CloningCopiesTheSubtreeWithItsComponentsAndRegistersTheCopies)
{
    CNodeComponentFactory factory(m_Components);
    // Declared after the factory, so it goes out of scope first and the factory outlives its use.
    CScopedComponentFactory useFactory(factory);
    CTestVAsset& root = Make(u"root");
    CTestVAsset& a = Make(u"a");
    CTestVAsset& b = Make(u"b");
    CTestVAsset& c = Make(u"c");
    Node(root).AddChild(&a);
    Node(a).AddChild(&b);
    Node(root).AddChild(&c);
    root.SetId(CGUID(1, 0, 0, 0));
    a.SetId(CGUID(2, 0, 0, 0));
    b.SetId(CGUID(3, 0, 0, 0));
    c.SetId(CGUID(4, 0, 0, 0));
    a.SetPropertyByName(CString(u"Priority"), CAttribute(6));
    m_Dispatch.m_Log.clear();

    std::unique_ptr<CVAsset> copy(root.Clone(true, nullptr));
    ASSERT_EQ(Node(*copy).GetChildCount(), 2);
    CVAsset* aCopy = Node(*copy).GetChild(0);
    CVAsset* bCopy = Node(*aCopy).GetChild(0);
    CVAsset* cCopy = Node(*copy).GetChild(1);
    EXPECT_EQ(NameOf(aCopy) + NameOf(bCopy) + NameOf(cCopy), "abc");
    EXPECT_EQ(aCopy->GetMemento()->GetLong(kPropertyAssetPriority), 6);
    // Holds for the root's copy as for the others: the id is the same in the asset, the mediator
    // and the memento, and the component points back at the copy instead of the source.
    for (CVAsset* made : {copy.get(), aCopy, bCopy, cCopy}) {
        EXPECT_EQ(m_Mediator.FindById(made->GetId()), made);  // registered
        EXPECT_EQ(made->GetMemento()->GetGuid(kPropertyId), made->GetId());
        ASSERT_NE(made->GetRealAssetHandle().Get(), nullptr);
        EXPECT_EQ(made->GetRealAssetHandle()->GetVirtualAsset(), made);
    }
    EXPECT_NE(aCopy->GetRealAssetHandle().Get(), a.GetRealAssetHandle().Get());
    EXPECT_NE(aCopy->GetId(), a.GetId());
    // Announced as each copy joins its parent's copy, deepest first.
    EXPECT_EQ(m_Dispatch.m_Log,
              (NoteLog{"added root", "added a", "added b", "copied b b", "copied a a", "added c", "copied c c"}));

    // The copies go with the copied root's owner; the sources stay.
    std::vector<std::unique_ptr<CVAsset>> copies;
    // The root's copy is held by a unique_ptr, but the copies below it are plain pointers that the
    // test has to own and destroy itself.
    copies.emplace_back(bCopy);
    copies.emplace_back(aCopy);
    copies.emplace_back(cCopy);
    for (auto& made : copies)
        m_Mediator.Unregister(made.get());
    m_Mediator.Unregister(copy.get());
}

// Lets the third component of a three-link tree fail, when two copies are complete and have to be
// undone.
TEST_F(VAssetTest, AFailedCloneLeavesNoCopyBehind)
{
    CNodeComponentFactory factory(m_Components);
    factory.failAfter = 2;  // the third component copy fails
    CScopedComponentFactory useFactory(factory);
    CTestVAsset& root = Make(u"root");
    CTestVAsset& a = Make(u"a");
    CTestVAsset& b = Make(u"b");
    Node(root).AddChild(&a);
    Node(a).AddChild(&b);
    const uint32_t live = g_ClassInfo_CVAsset.GetLiveCount();

    EXPECT_EQ(ThrownCode([&] { root.Clone(true, nullptr); }), 0x800455F0u);
    // The same number of assets as before means that the copies already made were destroyed with
    // the failed one.
    EXPECT_EQ(g_ClassInfo_CVAsset.GetLiveCount(), live);
    // An empty mediator shows that no partial copy stayed registered, and the source tree still
    // has its child.
    EXPECT_EQ(m_Mediator.GetAssetCount(), 0);
    EXPECT_EQ(Node(a).GetChildCount(), 1);
}

TEST_F(VAssetTest, ACloneJoinsTheCopyOfTheClockDrivingItsSource)
{
    CNodeComponentFactory factory(m_Components);
    CScopedComponentFactory useFactory(factory);
    CTestVAsset& driver = Make(u"driver");
    CTestVAsset& asset = Make(u"asset");
    driver.SetHasTimeContext(true);
    asset.SetHasTimeContext(true);
    // The driver is the asset's time parent but not its tree parent, so the clone can find the
    // right clock through the map alone.
    Node(asset).SetTimeParent(&driver);
    asset.SetId(CGUID(1, 1, 1, 1));
    // Stands for a driver that was cloned earlier; it is named in the log when the new copy joins
    // its clock.
    CTestVAsset copiedDriver(kTypeGroup, nullptr, u"copied driver", &m_Log);
    copiedDriver.SetHasTimeContext(true);
    m_Log.clear();

    // Maps each source clock to its copy. CloneInto looks up the clock that drives the source and
    // puts the new asset on the copy of it.
    CVAsset::TimeContextMap clocks{{driver.GetTimeContext(), copiedDriver.GetTimeContext()}};
    CVAsset::IdMap ids;
    std::unique_ptr<CVAsset> copy(asset.CloneInto(clocks, ids, false));
    EXPECT_EQ(m_Log, NoteLog{"copied driver: add asset"});
    // The asset's own clock is added to the map as well, so assets it drives could find their new
    // clock in the same way.
    EXPECT_EQ(clocks.at(asset.GetTimeContext()), copy->GetTimeContext());
    // Old id to new id, one entry for the single asset cloned.
    EXPECT_EQ(ids, (CVAsset::IdMap{{asset.GetId(), copy->GetId()}}));
    m_Mediator.Unregister(copy.get());
}

// Trees come from files: cloning and remapping must not need the stack a
// recursion would.
TEST(VAssetClone, ClonesTreesOfAnyDepth)
{
    // Deep enough that a walk using one stack frame or more for each level would risk running out
    // of stack.
    constexpr int kDepth = 100000;
    std::vector<std::unique_ptr<CTestVAsset>> chain;
    for (int i = 0; i < kDepth; ++i) {
        chain.push_back(std::make_unique<CTestVAsset>(kTypeGroup, nullptr, u"link"));
        // Hangs each link below the one before, giving a single chain with one child at each
        // level.
        if (i > 0)
            chain[i - 1]->GetTreeNode()->AddChild(chain[i].get());
    }
    std::vector<std::unique_ptr<CVAsset>> copies;
    copies.emplace_back(chain.front()->Clone(false, nullptr));
    // Follows the first child down and takes ownership of each copy. The next pointer is read as
    // an argument, before emplace_back can move the vector's storage.
    while (copies.back()->GetTreeNode()->GetChildCount() > 0)
        copies.emplace_back(copies.back()->GetTreeNode()->GetChild(0));
    EXPECT_EQ(copies.size(), chain.size());
    // Frees one link at a time from the top, and so does the loop over the sources, so destroying
    // the trees needs no deep stack either.
    for (auto& link : copies)
        link.reset();
    for (auto& link : chain)
        link.reset();
}

}  // namespace
