/*
 * Checks what a group passes down to its subtree, namely opacity and distance fade, and what
 * Assign copies. Walk pushes the settings through the messenger on the way down and takes them
 * back after the children; rendering then turns a node's depth into a fade factor. That makes the
 * walk a required step before Render, and pushes and pops have to match even if a setting changes
 * between them.
 */
#include "components/node/Group.h"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "../NodeDoubles.h"
#include "components/asset/ComponentErrors.h"
#include "foundation/ThrownCode.h"

namespace {

// A node that runs a step when its walk begins: a script changing settings
// while the subtree above it is walked.
class CMeddlingNode : public CDrawnNode {
public:
    bool PreTraverse(CUpdateMessenger& context) override
    {
        // An empty function would throw when called, so a node without a step behaves like its
        // base. The step runs before the base call, when the parent has already begun its own
        // walk.
        if (meddle)
            meddle();
        return CDrawnNode::PreTraverse(context);
    }
    std::function<void()> meddle;
};

class GroupTest : public NodeTest {
protected:
    // Renders the subtree with the camera at the origin looking along +z.
    void Render(CNode& root)
    {
        m_Sink.items.clear();
        CRenderPass pass(m_Sink);
        root.RenderSubtree(pass);
    }
};

TEST_F(GroupTest, ANewGroupIsAGreenOpaqueGroupWithoutFadeOrItem)
{
    CGroup* group = Make<CGroup>(u"group");
    EXPECT_EQ(group->GetTypeName(), CString(u"Group"));
    EXPECT_EQ(group->GetRenderItem(), nullptr);
    // The packed value reads alpha, blue, green, red from the high byte down, so this is full
    // green and the subtree's box is green at half strength, 0x80.
    EXPECT_EQ(group->GetBoundsItem(CNode::kOwnBounds).Color.GetPackedRGBA(), 0xFF00FF00u);
    EXPECT_EQ(group->GetBoundsItem(CNode::kSubtreeBounds).Color.GetPackedRGBA(), 0xFF008000u);
    EXPECT_EQ(group->GetOpacity(), 100);
    EXPECT_FALSE(group->GetDistanceFade());
    EXPECT_EQ(group->GetDistanceFadeNear(), 200);
    EXPECT_EQ(group->GetDistanceFadeFar(), 300);
    EXPECT_FALSE(group->IsAlwaysSubmitted());

    Render(*group);
    EXPECT_EQ(m_Sink.Tags(), "");
}

TEST_F(GroupTest, OpacitiesMultiplyDownNestedGroups)
{
    CGroup* outer = Make<CGroup>(u"outer");
    CGroup* inner = Make<CGroup>(u"inner");
    CDrawnNode* model = Make(u"model");
    outer->AddChild(inner);
    inner->AddChild(model);
    outer->SetOpacity(50);
    inner->SetOpacity(50);
    Walk(*outer);
    EXPECT_FLOAT_EQ(model->pushedOpacity, 0.25f);
}

TEST_F(GroupTest, TheNearestFadingGroupFadesItsSubtreeByDepth)
{
    // outer fades 200..300; middle has no fade of its own; inner fades in
    // from 100 to 50 (far nearer than near).
    CGroup* outer = Make<CGroup>(u"outer");
    CGroup* middle = Make<CGroup>(u"middle");
    CGroup* inner = Make<CGroup>(u"inner");
    outer->SetDistanceFade(true);
    // This is a trap: the fade of middle stays off. If its 0..300 range were used, a model at 250
    // would get 50 / 300 = 0.17 and not the 0.5 expected from outer.
    middle->SetDistanceFadeNear(0);
    inner->SetDistanceFade(true);
    inner->SetDistanceFadeNear(100);
    inner->SetDistanceFadeFar(50);
    outer->AddChild(middle);
    middle->AddChild(inner);
    struct Row {
        CGroup* parent;
        float depth, factor;
        bool drawn, translucent;
    };
    // The factor is (far - depth) / (far - near), held to 0..1. Outer at 298 gives 2 / 100 = 0.02;
    // inner at 75 gives -25 / -50 = 0.5. Inner at 250 gives 4, held to 1, although outer alone
    // would give 0.5: the inner fade replaces the outer one and is not multiplied with it.
    const Row rows[] = {
        {outer, 150, 1, true, false},  {outer, 250, 0.5f, true, true},  {outer, 298, 0.02f, true, true},
        {outer, 301, 0, false, true},  {middle, 250, 0.5f, true, true}, {inner, 40, 0, false, true},
        {inner, 75, 0.5f, true, true}, {inner, 250, 1, true, false},
    };
    std::vector<CDrawnNode*> models;
    for (const Row& row : rows) {
        CDrawnNode* model = Make(u"model");
        model->SetPosition(Vector(0, 0, row.depth));
        row.parent->AddChild(model);
        models.push_back(model);
    }
    Walk(*outer);
    for (size_t i = 0; i < models.size(); ++i) {
        m_Sink.items.clear();
        CRenderPass pass(m_Sink);
        // Render still returns true for a model faded to nothing; it just sends no item to the
        // sink.
        ASSERT_TRUE(models[i]->Render(pass));
        EXPECT_NEAR(models[i]->GetFadeFactor(), rows[i].factor, 1e-5f) << rows[i].depth;
        EXPECT_EQ(m_Sink.items.size(), rows[i].drawn ? 1u : 0u) << rows[i].depth;
        EXPECT_EQ(models[i]->IsTransparent(), rows[i].translucent) << rows[i].depth;
    }
}

TEST_F(GroupTest, SwitchingTheFadeDuringTheSubtreePopsWhatWasPushed)
{
    // Both directions matter. Switched off midway, a pushed fade could stay behind; switched on
    // midway, one could be popped that was never pushed.
    for (bool startsOn : {true, false}) {
        CGroup* group = Make<CGroup>(u"group");
        CMeddlingNode* child = Make<CMeddlingNode>(u"child");
        group->AddChild(child);
        group->SetDistanceFade(startsOn);
        child->meddle = [group, startsOn] { group->SetDistanceFade(!startsOn); };
        // A code of 0 means that nothing was thrown.
        EXPECT_EQ(ThrownCode([&] { Walk(*group); }), 0u) << startsOn;
        // The next walk takes the new setting.
        child->meddle = nullptr;
        Walk(*group);
    }
}

TEST_F(GroupTest, AssignCopiesOtherGroupsOnly)
{
    CGroup* group = Make<CGroup>(u"group");
    CGroup* other = Make<CGroup>(u"other");
    EXPECT_EQ(ThrownCode([&] { group->Assign(nullptr); }), kErrorComponent);
    other->SetDistanceFade(true);
    group->Assign(Make(u"model"));
    EXPECT_EQ(group->GetName(), CString(u"group"));
    group->Assign(other);
    EXPECT_EQ(group->GetName(), CString(u"other"));
    EXPECT_TRUE(group->GetDistanceFade());
}

// The pivot axes go with the node's state: shown ones are copied, and a copy
// from a node that never showed them hides them again.
TEST_F(GroupTest, AssignCopiesThePivotAxesShownOrNot)
{
    CGroup* shown = Make<CGroup>(u"shown");
    CGroup* plain = Make<CGroup>(u"plain");
    CGroup* group = Make<CGroup>(u"group");
    EXPECT_FALSE(group->GetPivotAxes().Visible);
    shown->SetPivotAxesVisible(true);
    group->Assign(shown);
    EXPECT_TRUE(group->GetPivotAxes().Visible);
    // The flag is copied into the group's own axes object; sharing the object would let one
    // group's change show on the other.
    EXPECT_NE(&group->GetPivotAxes(), &shown->GetPivotAxes());
    group->Assign(plain);
    EXPECT_FALSE(group->GetPivotAxes().Visible);
    group->SetPivotAxesVisible(false);
    EXPECT_FALSE(group->GetPivotAxes().Visible);
}

}  // namespace
