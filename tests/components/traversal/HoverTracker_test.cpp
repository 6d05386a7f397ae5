#include "components/traversal/HoverTracker.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../ComponentDoubles.h"
#include "components/asset/Asset.h"
#include "properties/events/EventParameters.h"

namespace {

using Log = std::vector<std::string>;

// scene > layer > group > {first > {paint, gloss}, second}; paint and gloss
// are materials. Every component handles the hover events it hears and notes
// them, so over and out stop where they are first heard.
class HoverTrackerTest : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        m_Scene = Add(nullptr, kTypeScene, u"scene");
        m_Layer = Add(m_Scene, kTypeLayer, u"layer");
        m_Group = Add(m_Layer, kTypeGroup, u"group");
        m_First = Add(m_Group, kTypeModel, u"first");
        m_Paint = Add(m_First, kTypeMaterial, u"paint");
        m_Gloss = Add(m_First, kTypeMaterial, u"gloss");
        m_Second = Add(m_Group, kTypeModel, u"second");
    }

    CAsset* Add(CAsset* parent, int32_t typeCode, const char16_t* name)
    {
        CAsset* component = Make(typeCode, name);
        if (parent)
            parent->AddChild(component);
        const CGUID id(0x40u, static_cast<uint32_t>(component->GetAssetId()), 0, 0);
        component->SetVirtualAsset(reinterpret_cast<CVAsset*>(component), id);
        auto& listener = m_Listeners[component];
        listener = std::make_unique<CNotingListener>(CString(name).ToUtf8(), m_Log, true);
        for (int32_t eventId : {kEventOnGroupedMouseOver, kEventOnGroupedMouseOut, kEventOnMouseOver, kEventOnMouseOut})
            ListenOn(m_Host, component, eventId, listener.get());
        return component;
    }

    static int32_t DepthOf(const CAsset* component)
    {
        int32_t depth = 0;
        for (const CAsset* above = component->GetParent(); above; above = above->GetParent())
            ++depth;
        return depth;
    }

    // One frame: the hit test found the component (or nothing); what was heard.
    Log MoveTo(CAsset* component, bool inside = true)
    {
        m_Log.clear();
        m_Tracker.SetHitTarget(component, component ? DepthOf(component) : 0);
        m_Tracker.Update(m_Where, inside);
        return m_Log;
    }

    void Destroy(CAsset* component)
    {
        std::erase_if(m_Owned, [component](const auto& owned) { return owned.get() == component; });
    }

    CHoverTracker& m_Tracker = m_Host.tracker;
    CAsset* m_Scene = nullptr;
    CAsset* m_Layer = nullptr;
    CAsset* m_Group = nullptr;
    CAsset* m_First = nullptr;
    CAsset* m_Paint = nullptr;
    CAsset* m_Gloss = nullptr;
    CAsset* m_Second = nullptr;
    std::map<CAsset*, std::unique_ptr<CNotingListener>> m_Listeners;
    Log m_Log;
    const CPointerPosition m_Where{3, 4};
};

TEST_F(HoverTrackerTest, GroupedEventsReachExactlyWhatThePointerEnteredOrLeft)
{
    EXPECT_EQ(MoveTo(m_First), (Log{"first 6", "first 4", "group 4", "layer 4", "scene 4"}));
    const CEvent& heard = m_Listeners[m_Group]->last;
    EXPECT_EQ(heard.GetTarget(), m_Group->GetVirtualAssetId());
    EXPECT_EQ(GetEventObject(heard), m_First->GetVirtualAssetId());
    EXPECT_EQ(GetEventPositionY(heard), 4);

    // Between two children of the group, which is their common ancestor.
    EXPECT_EQ(MoveTo(m_Second), (Log{"first 7", "second 6", "first 5", "second 4"}));
    EXPECT_EQ(m_Tracker.GetCommonAncestor(), m_Group);
    EXPECT_TRUE(MoveTo(m_Second).empty());

    // Into its own child: the parent is left for the child but not as a group.
    MoveTo(m_Group);
    EXPECT_EQ(MoveTo(m_First), (Log{"group 7", "first 6", "first 4"}));
    // And back out again.
    EXPECT_EQ(MoveTo(m_Group), (Log{"first 7", "group 6", "first 5"}));
}

// A material stands for its model, one level up: between the model's own
// materials nothing happens, and leaving one for the next model reaches the
// two models only.
TEST_F(HoverTrackerTest, AMaterialStandsForItsModel)
{
    EXPECT_EQ(MoveTo(m_Paint), (Log{"first 6", "first 4", "group 4", "layer 4", "scene 4"}));
    EXPECT_TRUE(MoveTo(m_Gloss).empty());
    EXPECT_EQ(m_Tracker.GetPrevious(), m_Paint);  // equal once normalised: kept
    EXPECT_EQ(MoveTo(m_Second), (Log{"first 7", "second 6", "first 5", "second 4"}));
    EXPECT_EQ(MoveTo(m_Gloss), (Log{"second 7", "first 6", "second 5", "first 4"}));
}

TEST_F(HoverTrackerTest, LeavingTheViewLeavesEveryAncestorUpToTheRoot)
{
    MoveTo(m_Paint);
    EXPECT_EQ(MoveTo(nullptr, false), (Log{"first 7", "first 5", "group 5", "layer 5", "scene 5"}));
    EXPECT_EQ(m_Tracker.GetCurrent(), nullptr);
    EXPECT_EQ(m_Tracker.GetPrevious(), nullptr);
    EXPECT_TRUE(MoveTo(nullptr, false).empty());
    EXPECT_EQ(MoveTo(m_Second), (Log{"second 6", "second 4", "group 4", "layer 4", "scene 4"}));
}

TEST_F(HoverTrackerTest, AfterInvalidateTheComponentFoundAgainIsEnteredAgain)
{
    CPointerPosition stored;
    m_Tracker.Invalidate();  // nothing hovered: nothing to repeat
    EXPECT_FALSE(m_Tracker.GetLastPosition(stored));

    MoveTo(m_Second);
    m_Host.ClearHoverHistory();
    m_Host.ClearHoverHistory();
    ASSERT_TRUE(m_Tracker.GetLastPosition(stored));
    EXPECT_EQ(stored.x, 3);
    EXPECT_EQ(stored.y, 4);
    m_Tracker.SetHitTarget(m_Second, 3);
    EXPECT_FALSE(m_Tracker.GetLastPosition(stored));
    m_Log.clear();
    m_Tracker.Update(stored, true);
    EXPECT_EQ(m_Log, (Log{"second 6", "second 4", "group 4", "layer 4", "scene 4"}));
}

// The tracker keeps components from frame to frame: one destroyed or taken
// out of the tree in between is let go of and never called.
TEST_F(HoverTrackerTest, AComponentThatGoesBetweenUpdatesIsNeverCalled)
{
    MoveTo(m_Second);
    Destroy(m_Second);
    EXPECT_EQ(m_Tracker.GetPrevious(), nullptr);
    EXPECT_EQ(MoveTo(m_First), (Log{"first 6", "first 4", "group 4", "layer 4", "scene 4"}));

    m_Group->RemoveChild(m_First);  // its material leaves with it
    EXPECT_EQ(m_Tracker.GetPrevious(), nullptr);
    EXPECT_TRUE(MoveTo(nullptr, false).empty());

    m_Group->AddChild(m_First);
    MoveTo(m_Gloss);
    m_Layer->RemoveChild(m_Group);
    EXPECT_EQ(MoveTo(m_Layer), (Log{"layer 6", "layer 4", "scene 4"}));

    // The common ancestor of the last change goes too.
    m_Layer->AddChild(m_Group);
    MoveTo(m_First);
    MoveTo(m_Gloss);
    MoveTo(m_Group);
    ASSERT_EQ(m_Tracker.GetCommonAncestor(), m_Group);
    Destroy(m_Group);
    EXPECT_EQ(m_Tracker.GetCommonAncestor(), nullptr);
    EXPECT_EQ(m_Tracker.GetCurrent(), nullptr);
}

}  // namespace
