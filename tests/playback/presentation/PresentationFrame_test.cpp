/*
 * Runs whole frames of a presentation and checks what each leaves behind: update events at a
 * recorder, render items at a counting sink, mouse events at the root asset id and notifications
 * at listeners along an asset chain. The fixture supplies a manual clock and its own scene
 * factory, so a test decides how time passes and whether the scene walk ends unbalanced. A frame
 * needs a view rectangle with some width or height. Redraw is the shorter path, which renders
 * without raising update events.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../PlaybackDoubles.h"
#include "components/asset/ComponentErrors.h"
#include "components/asset/ComponentFactory.h"
#include "components/node/Scene.h"
#include "components/traversal/RenderItem.h"
#include "components/traversal/UpdateMessenger.h"
#include "foundation/ThrownCode.h"
#include "foundation/threads/TimeSource.h"
#include "playback/presentation/Presentation.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetNode.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/EventController.h"
#include "properties/events/EventParameters.h"
#include "properties/events/EventTargets.h"

namespace {

// A root scene that, while told to, leaves an extra opacity entry after its walk.
class CUnbalancingScene : public CScene {
public:
    void PostTraverse(CUpdateMessenger& context) override
    {
        // The base walk has ended by the time the extra entry is pushed, so nothing pops it and
        // the stack is one entry too deep when the balance is checked.
        CScene::PostTraverse(context);
        if (unbalance)
            context.GetOpacityStack().Push(0.5f);
    }
    bool unbalance = false;
};

// Replaces the scene type alone; every other type code falls through to the base factory.
class CUnbalancingSceneFactory : public CComponentFactory {
public:
    int32_t CreateComponent(IActivationHost* host, int32_t typeCode, CAsset** out) override
    {
        if (typeCode != kTypeScene)
            return CComponentFactory::CreateComponent(host, typeCode, out);
        auto* scene = new CUnbalancingScene();
        // The scene is initialized with its host before it is handed out, because the caller
        // receives it as a finished component.
        scene->Initialize(host);
        *out = scene;
        return 0;
    }
};

class CCountingSink : public IRenderItemSink {
public:
    // Just the number of calls is kept: the tests ask whether anything was shown, not what.
    void Submit(const RenderItem&) override { ++items; }
    int items = 0;
};

// Hears events and answers as told.
class CAnsweringListener : public IEventListener {
public:
    CAnsweringListener(std::vector<std::string>& heard, std::string name, bool handles)
        : m_Heard(heard), m_Name(std::move(name)), m_Handles(handles)
    {
    }
    bool OnEvent(const CEvent&) override
    {
        m_Heard.push_back(m_Name);
        // The answer steers the climb: true ends it at this asset, false lets the notification go
        // on to the parent.
        return m_Handles;
    }

private:
    std::vector<std::string>& m_Heard;
    std::string m_Name;
    bool m_Handles;
};

// A ready presentation on a manual clock with a 100 x 100 view, hearing
// its "onUpdate" events.
struct CFrameFixture {
    // Members are built from top to bottom and destroyed in reverse. The factory must be installed
    // before the presentation makes its root scene, and the clock must outlive the presentation,
    // which is given its address.
    CUnbalancingSceneFactory factory;
    CScopedComponentFactory scopedFactory{factory};
    CManualTimeSource time;
    CPresentation presentation{nullptr, &time};
    CEventRecorder updates;
    CCountingSink sink;

    CFrameFixture()
    {
        presentation.Initialize(1, nullptr, nullptr, nullptr, nullptr, nullptr);
        presentation.SetInitialization(true);
        // Without a width or height the frames would be skipped and no update event would be
        // heard.
        presentation.SetViewRect({0, 0, 100, 100});
        presentation.GetEventRegistry()->AddListener(g_GlobalEventTarget, kEventOnUpdate, &updates);
    }
    // The cast holds only because the scoped factory above makes each scene a CUnbalancingScene.
    CUnbalancingScene& Scene() { return *static_cast<CUnbalancingScene*>(presentation.GetScene()); }
    void Frame(bool inside = false, CPointerPosition position = {})
    {
        presentation.RenderFrame(&sink, inside, position);
    }
    // Needs at least one update event: back() on an empty vector is undefined.
    float LastDelta() const { return GetEventDeltaTime(updates.m_Events.back()); }
};

}  // namespace

TEST(PresentationFrame, AFixedStepAdvancesExactlyAndTimeStartsAfterTheFirstFrameIsShown)
{
    CFrameFixture f;
    // The step is in milliseconds and the event's delta in seconds, so 40 is reported as 0.04.
    f.presentation.SetFixedTimeStep(40);
    f.time.AdvanceMicroseconds(5000000);  // wall time does not count

    f.Frame();
    // Exactly the float nearest the step in seconds, not a few units off.
    EXPECT_EQ(f.LastDelta(), 0.04f);
    EXPECT_EQ(f.presentation.GetCurrentTime(), 0);  // reset while the first frame is unseen
    f.presentation.ApplyFirstFrame();
    EXPECT_FALSE(f.presentation.IsFirstFrame());

    // Over the three frames the clock reads 0, 40 and 80 while the deltas are 0.04, 0 and 0.04.
    // The first frame after the reset reports no delta although the clock moves on by a full step.
    f.Frame();
    EXPECT_FLOAT_EQ(f.LastDelta(), 0.0f);
    EXPECT_EQ(f.presentation.GetCurrentTime(), 40);
    f.Frame();
    EXPECT_EQ(f.LastDelta(), 0.04f);
    EXPECT_EQ(f.presentation.GetCurrentTime(), 80);
    EXPECT_GT(f.sink.items, 0);
    // A step changed between frames counts from the next frame on.
    f.presentation.SetFixedTimeStep(33);
    f.Frame();
    EXPECT_EQ(f.LastDelta(), 0.033f);
}

TEST(PresentationFrame, OnlyAViewWithNeitherWidthNorHeightSkipsTheFrame)
{
    // Each row pairs a rectangle with the number of update events expected. 5,5,5,5 has no extent
    // although its edges are not zero, so it is skipped, while 0 by 10 and 10 by 0 still run.
    const std::pair<CPixelRect, size_t> cases[] = {
        {{0, 0, 0, 0}, 0u}, {{5, 5, 5, 5}, 0u}, {{0, 0, 0, 10}, 1u}, {{0, 0, 10, 0}, 1u}};
    for (const auto& [view, frames] : cases) {
        // A new fixture for each row starts the event count at zero.
        CFrameFixture f;
        f.presentation.SetViewRect(view);
        f.Frame();
        EXPECT_EQ(f.updates.m_Events.size(), frames) << view.right << "x" << view.bottom;
    }
}

TEST(PresentationFrame, AnUnbalancedWalkShowsNothingNewAndTheNextFrameRuns)
{
    // First the check by itself: one entry left on the opacity stack is enough to make it throw.
    CUpdateMessenger messenger;
    messenger.GetOpacityStack().Push(0.5f);
    EXPECT_EQ(ThrownCode([&] { messenger.CheckBalanced(); }), kErrorUnbalancedTraversal);

    CFrameFixture f;
    f.Scene().unbalance = true;
    // The failure stays inside the frame: the call returns normally and the update event is
    // counted, but no item reaches the sink.
    f.Frame();
    EXPECT_EQ(f.sink.items, 0);
    EXPECT_EQ(f.updates.m_Events.size(), 1u);

    f.Scene().unbalance = false;
    f.Frame();
    EXPECT_GT(f.sink.items, 0);
    EXPECT_EQ(f.updates.m_Events.size(), 2u);
    // The lock was released by the failed frame.
    EXPECT_TRUE(f.Scene().GetLock().TryLock());
    // Pairs with the successful TryLock, so the scene is not destroyed while locked.
    f.Scene().GetLock().Unlock();
}

TEST(PresentationFrame, EnteringAndLeavingTheViewRaiseTheRootEventsOnceEach)
{
    CFrameFixture f;
    CEventRecorder root;
    for (int32_t id : {kEventOnGroupedMouseOver, kEventOnGroupedMouseOut, kEventOnMouseOver, kEventOnMouseOut})
        f.presentation.GetEventRegistry()->AddListener(CPresentation::GetRootAssetId(), id, &root);

    // Four frames make four events: entering raises the two over events, moving on to 13 raises
    // none, leaving raises the two out events, and staying outside raises none. The grouped event
    // comes before the plain one both times.
    f.Frame(true, {12, 34});
    f.Frame(true, {13, 34});
    f.Frame(false, {-1, -1});
    f.Frame(false, {-1, -1});
    std::vector<int32_t> ids;
    for (const CEvent& event : root.m_Events)
        ids.push_back(event.GetId());
    EXPECT_EQ(ids, (std::vector<int32_t>{kEventOnGroupedMouseOver, kEventOnMouseOver, kEventOnGroupedMouseOut,
                                         kEventOnMouseOut}));
    EXPECT_EQ(GetEventPositionX(root.m_Events[0]), 12);
    EXPECT_EQ(GetEventPositionY(root.m_Events[0]), 34);
    EXPECT_EQ(GetEventObject(root.m_Events[1]), CPresentation::GetRootAssetId());
    EXPECT_FALSE(f.presentation.IsMouseInside());

    // Nothing under the pointer: the hit object stands in as the scene.
    CAsset* object = nullptr;
    CAsset* asset = nullptr;
    // The pick returns false and still fills in the object, so a caller must go by the result or
    // the asset and not by a null object.
    EXPECT_FALSE(f.presentation.PickAt({12, 34}, &object, &asset));
    EXPECT_EQ(object, f.presentation.GetScene());
    EXPECT_EQ(asset, nullptr);
}

TEST(PresentationFrame, AnUnhandledNotificationClimbsToTheFirstHandlingAncestorUnlessFlagged)
{
    CFrameFixture f;
    std::unique_ptr<CVAsset> top(f.presentation.CreateAsset(kTypeGroup));
    std::unique_ptr<CVAsset> middle(f.presentation.CreateAsset(kTypeGroup));
    std::unique_ptr<CVAsset> inner(f.presentation.CreateAsset(kTypeGroup));
    std::unique_ptr<CVAsset> leaf(f.presentation.CreateAsset(kTypeGroup));
    // Builds the chain top, middle, inner, leaf, from the outermost parent down.
    top->GetTreeNode()->AddChild(middle.get());
    middle->GetTreeNode()->AddChild(inner.get());
    inner->GetTreeNode()->AddChild(leaf.get());

    CEventController& registry = *f.presentation.GetEventRegistry();
    const int32_t id = registry.GetEventId(CString(u"onNotice"));
    std::vector<std::string> heard;
    CAnsweringListener atLeaf(heard, "leaf", false);
    CAnsweringListener atInner(heard, "inner", false);
    CAnsweringListener atMiddle(heard, "middle", true);
    // Would handle the event as well; it is missing from the expected list because the climb ends
    // at middle.
    CAnsweringListener atTop(heard, "top", true);
    registry.AddListener(leaf->GetId(), id, &atLeaf);
    registry.AddListener(inner->GetId(), id, &atInner);
    registry.AddListener(middle->GetId(), id, &atMiddle);
    registry.AddListener(top->GetId(), id, &atTop);

    f.presentation.QueueNotification(CEvent(leaf->GetId(), id));
    CEvent flagged(leaf->GetId(), id);
    flagged.SetDeliveryFlag(1);
    f.presentation.QueueNotification(flagged);
    f.Frame();
    // The first event is refused by leaf and inner and taken by middle. The flagged one is refused
    // by leaf too, but goes no further.
    EXPECT_EQ(heard, (std::vector<std::string>{"leaf", "inner", "middle", "leaf"}));
    EXPECT_TRUE(f.presentation.TakePendingNotifications().empty());

    // The links are undone before the unique_ptrs delete the assets one by one, so no node still
    // refers to a deleted asset.
    inner->GetTreeNode()->RemoveChild(leaf.get());
    middle->GetTreeNode()->RemoveChild(inner.get());
    top->GetTreeNode()->RemoveChild(middle.get());
}

TEST(PresentationFrame, ARedrawWithoutARootSceneFailsAndApplyingTheFirstFrameActsOnce)
{
    // Never initialized, so it has no root scene; that error is raised although the sink is null
    // as well.
    CPresentation bare;
    EXPECT_EQ(ThrownCode([&] { bare.Redraw(nullptr); }), CPresentation::kErrorNoRootScene);

    CFrameFixture f;
    f.presentation.Redraw(&f.sink);
    EXPECT_GT(f.sink.items, 0);
    EXPECT_TRUE(f.updates.m_Events.empty());  // no scripts in a redraw
    // The redraw has already applied the first frame, so the explicit call below changes nothing.
    EXPECT_FALSE(f.presentation.IsFirstFrame());
    f.presentation.ApplyFirstFrame();
    EXPECT_FALSE(f.presentation.IsFirstFrame());
}
