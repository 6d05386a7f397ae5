// The render and pick passes of positioned components.
#include <cmath>

#include <gtest/gtest.h>

#include "../NodeDoubles.h"
#include "components/node/Camera.h"
#include "components/traversal/PickRequest.h"
#include "properties/containers/ClientMode.h"

namespace {

// Length of a row's first three elements, which is the scale along that axis. Rows lie one after
// another, four floats each, so row 2 reads elements 8 to 10.
float RowLength(const CMatrix44& m, int row)
{
    const float* r = m.GetData() + row * 4;
    return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
}

class NodePassesTest : public NodeTest {
protected:
    // A node at the depth under a distance fade, rendered alone with an
    // identity view: what it submitted, its factor and its blend flag.
    struct Faded {
        bool submitted;
        float factor;
        bool translucent;
    };
    // Makes a fresh node per call. The walk is run by hand because the fade has to be on the
    // messenger's stack while the node is traversed; dropping it afterwards keeps it from
    // affecting later walks.
    Faded RenderFaded(float fadeNear, float fadeFar, float depth)
    {
        CDrawnNode* node = Make(u"faded");
        node->SetPosition(Vector(0, 0, depth));
        m_Messenger.Prepare(m_View, m_View, nullptr);
        m_Messenger.GetDistanceFadeStack().Push({true, fadeNear, fadeFar});
        node->Traverse(&m_Messenger);
        m_Messenger.GetDistanceFadeStack().Drop();
        CRecordingSink sink;
        CRenderPass pass(sink);
        node->RenderSubtree(pass);
        if (!sink.items.empty()) {
            EXPECT_EQ(sink.items[0].depth, depth);
        }
        // When nothing was submitted there is no item to read the blend flag from, so the node
        // itself is asked.
        return {!sink.items.empty(), node->GetFadeFactor(),
                sink.items.empty() ? node->IsTransparent() : sink.items[0].translucent};
    }
};

TEST_F(NodePassesTest, NodesOutsideTheFrustumAreSkippedButAlwaysSubmittedOnesBelowThemAreNot)
{
    CDrawnNode* root = Make(u"root", kTypeGroup);
    root->SetDrawn(false);
    CCamera* eye = Make<CCamera>(u"eye");
    eye->SetPosition(Vector(0, 0, 0));
    CDrawnNode* inView = Make(u"near");
    inView->SetPosition(Vector(0, 0, 100));
    CDrawnNode* aside = Make(u"far");
    aside->SetPosition(Vector(10000, 0, 100));
    CDrawnNode* behind = Make(u"away", kTypeGroup);
    behind->SetDrawn(false);
    // Moves the whole group behind the camera. Its children keep their local origin and so end up
    // at z -1000 too: lost is culled, but the camera lamp must still be reached through its
    // invisible parent.
    behind->SetPosition(Vector(0, 0, -1000));
    CDrawnNode* lost = Make(u"lost");
    CCamera* lamp = Make<CCamera>(u"lamp");
    for (CDrawnNode* node : {inView, aside, lost})
        node->SetOwnBox({-1, -1, -1}, {1, 1, 1});
    root->AddChild(eye);
    root->AddChild(inView);
    root->AddChild(aside);
    root->AddChild(behind);
    behind->AddChild(lost);
    behind->AddChild(lamp);

    Walk(*root);
    CRenderPass pass(m_Sink);
    // Has to precede the rendering: the pass takes its view from this camera, and culling depends
    // on it.
    eye->SetupRenderPass(pass);
    root->RenderSubtree(pass);
    // Kinds in ascending order: groups, models, cameras.
    ASSERT_EQ(m_Sink.Tags(), "ZVCA ZVMB ZVCA");
    // Lamp comes first because its parent is a group and groups are handled before models and
    // cameras.
    EXPECT_EQ(m_Sink.items[0].object, lamp->GetRenderItem());
    EXPECT_EQ(m_Sink.items[1].object, inView->GetRenderItem());
    EXPECT_EQ(m_Sink.items[1].transform, &inView->GetWorldMatrix());
    EXPECT_FLOAT_EQ(m_Sink.items[1].depth, 100);
    EXPECT_EQ(m_Sink.items[2].object, eye->GetRenderItem());
    // The group does not count as visible itself, although a node below it was submitted.
    EXPECT_FALSE(aside->IsRenderVisible() || lost->IsRenderVisible() || behind->IsRenderVisible());
    EXPECT_TRUE(inView->IsRenderVisible());
    // Back at 0 after the pass, so no subtree is left marked as fully inside.
    EXPECT_EQ(pass.FullyInsideId, 0);
}

TEST_F(NodePassesTest, DistanceFadeScalesOutWithDepthOrInWhenFarIsNearer)
{
    struct Row {
        float fadeNear, fadeFar, depth;
        bool submitted;
        float factor;
        bool translucent;
    };
    // Between the limits the factor is linear: 200 to 300 at depth 250 gives (300 - 250) / 100 =
    // 0.5, and with the limits swapped (250 - 200) / 100. At 0.01 the node is already left out and
    // at 0.99 it is drawn as solid, though the factor itself is not rounded. Equal limits make a
    // hard edge: solid at 200, gone at 201. A NaN limit leads to a NaN factor and no submission.
    const Row rows[] = {
        {200, 300, 150, true, 1.0f, false},  {200, 300, 250, true, 0.5f, true},  {200, 300, 350, false, 0.0f, true},
        {300, 200, 150, false, 0.0f, true},  {300, 200, 250, true, 0.5f, true},  {300, 200, 350, true, 1.0f, false},
        {200, 300, 299, false, 0.01f, true}, {200, 300, 202, true, 0.98f, true}, {200, 300, 201, true, 0.99f, false},
        {200, 200, 200, true, 1.0f, false},  {200, 200, 201, false, 0.0f, true}, {NAN, 300, 250, false, NAN, false},
    };
    for (const Row& row : rows) {
        const Faded faded = RenderFaded(row.fadeNear, row.fadeFar, row.depth);
        const std::string label =
            std::to_string(row.fadeNear) + " " + std::to_string(row.fadeFar) + " at " + std::to_string(row.depth);
        EXPECT_EQ(faded.submitted, row.submitted) << label;
        // NaN is unequal to itself, so an equality check could never pass for that row.
        if (std::isnan(row.factor))
            EXPECT_TRUE(std::isnan(faded.factor)) << label;
        else
            EXPECT_FLOAT_EQ(faded.factor, row.factor) << label;
        EXPECT_EQ(faded.translucent, row.translucent) << label;
    }
}

TEST_F(NodePassesTest, GizmosFollowTheOwnItemAndPivotAxesHaveConstantScreenSize)
{
    CDrawnNode* parent = Make(u"parent", kTypeGroup);
    parent->SetDrawn(false);
    CDrawnNode* node = Make(u"node");
    parent->AddChild(node);
    node->SetPosition(Vector(0, 0, 100));
    // The scale of 3 makes a difference visible: axes that inherited it would have rows of length
    // 3 instead of 1.
    node->SetScale(Vector(3, 3, 3));
    node->SetOwnBox({-1, -1, -1}, {1, 1, 1});
    node->SetBoundsItem(true, true, nullptr);
    node->SetBoundsItem(true, false, nullptr);  // the own box is not drawn by the node
    node->SetPivotAxesVisible(true);
    node->SetTransparent(true);

    // Without a layer view the axes keep unit rows (the scale is left out).
    Walk(*parent);
    CRenderPass pass(m_Sink);
    node->RenderSubtree(pass);
    ASSERT_EQ(m_Sink.Tags(), "ZVMB ZVBB ZVPP");
    EXPECT_TRUE(m_Sink.items[0].translucent);
    EXPECT_EQ(m_Sink.items[1].object, &node->GetBoundsItem(CNode::kSubtreeBounds));
    EXPECT_EQ(m_Sink.items[1].transform, &node->GetWorldMatrix());
    EXPECT_EQ(m_Sink.items[1].depth, 1.0f);
    // The node is transparent, yet its bounds are submitted as solid, while the pivot axes are
    // translucent.
    EXPECT_FALSE(m_Sink.items[1].translucent);
    EXPECT_EQ(m_Sink.items[2].object, &node->GetPivotAxes());
    EXPECT_EQ(m_Sink.items[2].transform, &node->GetPivotAxes().Matrix);
    EXPECT_EQ(m_Sink.items[2].depth, 0.0f);
    EXPECT_TRUE(m_Sink.items[2].translucent);
    for (int row = 0; row < 3; ++row)
        EXPECT_FLOAT_EQ(RowLength(node->GetPivotAxes().Matrix, row), 1.0f);
    EXPECT_EQ(node->GetPivotAxes().Matrix.GetTranslation(), CVector3(0, 0, 100));

    // In a perspective view one unit is one pixel at the node's depth.
    auto view = std::make_shared<CLayerView>();
    view->LayerRect = {0, 0, 640, 480};
    view->Fov = 60;
    view->Valid = true;
    // Walked by hand so that the layer view can be handed over between preparing the messenger and
    // traversing.
    m_Messenger.Prepare(m_View, m_View, nullptr);
    m_Messenger.SetLayerView(view);
    parent->Traverse(&m_Messenger);
    // The pass keeps writing to the same sink, so the items of the first rendering are cleared
    // first.
    m_Sink.items.clear();
    node->RenderSubtree(pass);
    // World units per pixel: the tangent of half the 60 degree field of view, over half the 480
    // pixel height, times the depth of 100. That is 0.577 / 240 * 100, about 0.24.
    const float pixel = std::tan(static_cast<float>(M_PI) / 6) / 240 * 100;
    for (int row = 0; row < 3; ++row)
        EXPECT_NEAR(RowLength(node->GetPivotAxes().Matrix, row), pixel, 1e-5f);

    // An empty box is not drawn.
    CDrawnNode* empty = Make(u"empty");
    empty->SetBoundsItem(true, true, nullptr);
    Walk(*empty);
    m_Sink.items.clear();
    empty->RenderSubtree(pass);
    EXPECT_EQ(m_Sink.Tags(), "ZVMB");
}

TEST_F(NodePassesTest, ABillboardFacesTheCameraRolledByItsZAngleWithoutItsScale)
{
    CDrawnNode* node = Make(u"sign");
    node->SetBillboard(true);
    node->SetPosition(Vector(1, 2, 3));
    // Only the z angle of 50 may survive; 30 and 40 give way to the camera's orientation.
    node->SetRotation(Angles(30, 40, 50));
    node->SetScale(Vector(2, 2, 2));
    Walk(*node);
    CRenderPass pass(m_Sink);
    // The camera's translation is there to show that it does not leak in: the node has to stay at
    // (1, 2, 3).
    pass.CameraOrientation = CMatrix44::MakeRotation(CRotation(10, 90, 0)) * CMatrix44::MakeTranslation({5, 5, 5});
    node->RenderSubtree(pass);

    // The roll is the left factor, so it is applied in the node's own plane before the camera's
    // rotation turns it.
    const CMatrix44 expected =
        CMatrix44::MakeRotation(CRotation(0, 0, 50)) * CMatrix44::MakeRotation(CRotation(10, 90, 0));
    // Read after rendering, since the camera orientation is known only to the pass and not to the
    // walk before it.
    const CMatrix44& world = node->GetWorldMatrix();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR(world.GetElement(row, column), expected.GetElement(row, column), 1e-5f);
    EXPECT_EQ(world.GetTranslation(), CVector3(1, 2, 3));
}

TEST_F(NodePassesTest, BrokenTransformsGiveAWrongPictureAtWorst)
{
    CDrawnNode* root = Make(u"root", kTypeGroup);
    CCamera* eye = Make<CCamera>(u"eye");
    root->AddChild(eye);
    // Covers NaN, both infinities, and finite values near the top of the float range, where adding
    // or squaring overflows to infinity.
    const CSharedVector3 broken[] = {Vector(NAN, 0, 100), Vector(INFINITY, -INFINITY, 100),
                                     Vector(3e38f, 3e38f, 3e38f)};
    for (const CSharedVector3& position : broken) {
        CDrawnNode* node = Make(u"broken");
        node->SetOwnBox({-1, -1, -1}, {1, 1, 1});
        node->SetPosition(position);
        node->SetScale(Vector(1e30f, NAN, 1));
        node->SetRotation(Angles(1e30f, NAN, INFINITY));
        node->SetPivotAxesVisible(true);
        node->SetBoundsItem(true, true, nullptr);
        node->SetPositionVelocity(Vector(INFINITY, NAN, 1e38f));
        node->SetRotationVelocity(Vector(NAN, 1e38f, -INFINITY));
        // The largest possible time value multiplies the broken velocities, so the animated
        // position and rotation overflow as well.
        node->OnTime(0, 0, INT32_MAX);
        root->AddChild(node);
    }
    // The camera is broken too, so view matrix and frustum are built from NaN and not only the
    // nodes' own transforms.
    eye->SetPosition(Vector(NAN, 0, 0));
    Walk(*root);
    CRenderPass pass(m_Sink);
    eye->SetupRenderPass(pass);
    root->RenderSubtree(pass);
    // NaN depths would upset the render context's sort.
    for (const RenderItem& item : m_Sink.items)
        EXPECT_FALSE(std::isnan(item.depth));
    CPickRequest query(0, 0, true);
    EXPECT_TRUE(root->PickSubtree(query));
    EXPECT_EQ(root->WindowToLocal(0, 0, 0).z, 0);
}

class NodePickTest : public NodePassesTest {
protected:
    // root > a (listens) > a1; root > b (not clickable) > b1 (listens); root > c (inactive)
    void SetUp() override
    {
        NodePassesTest::SetUp();
        m_Root = Make(u"root", kTypeLayer);
        CDrawnNode* a = Make(u"a");
        CDrawnNode* a1 = Make(u"a1");
        CDrawnNode* b = Make(u"b", kTypeGroup);
        CDrawnNode* b1 = Make(u"b1");
        CDrawnNode* c = Make(u"c", kTypeLight);
        m_Root->AddChild(a);
        a->AddChild(a1);
        m_Root->AddChild(b);
        b->AddChild(b1);
        m_Root->AddChild(c);
        m_A = a;
        m_B1 = b1;
        b->SetClickable(false);
        c->SetActive(false);
    }

    std::vector<std::string> Pick(bool visitAll)
    {
        // The list is global and gathers names across picks, so it is emptied to hold this pick
        // alone.
        g_PickedGeometry.clear();
        CPickRequest query(10, 20, visitAll);
        const bool searched = m_Root->PickSubtree(query);
        // The depth must return to 0: each step down into children is matched by a step back up.
        EXPECT_EQ(query.Depth, 0);
        EXPECT_EQ(searched, !g_PickedGeometry.empty());
        return g_PickedGeometry;
    }

    using Names = std::vector<std::string>;
    CDrawnNode* m_Root = nullptr;
    CDrawnNode* m_A = nullptr;
    CDrawnNode* m_B1 = nullptr;
};

TEST_F(NodePickTest, CandidatesAreClickableActiveAndPickEnabledAndChildrenComeFirst)
{
    Walk(*m_Root);
    // Nobody listens yet, so no node is pick enabled and the search finds no candidate.
    EXPECT_EQ(Pick(false), Names{});

    CSilentListener listener;
    ListenOn(m_Host, m_A, kEventOnMouseDown, &listener);
    ListenOn(m_Host, m_B1, kEventOnMouseUp, &listener);
    // Listeners take effect only with a walk, which works out which nodes are pick enabled.
    Walk(*m_Root);
    // Groups before models before lights; b is not clickable, c not active.
    EXPECT_EQ(Pick(false), (Names{"a1", "a", "root"}));
    // Visiting all nodes ignores the clickable and active flags, so b, b1 and c join in, with
    // children still ahead of their parents.
    EXPECT_EQ(Pick(true), (Names{"b1", "b", "a1", "a", "c", "root"}));

    // In client mode every clickable active node counts, listeners or not.
    m_Host.registry.RemoveTarget(m_A->GetEventTargetId());
    m_Host.registry.RemoveTarget(m_B1->GetEventTargetId());
    Walk(*m_Root);
    // Set after the walk, which shows that the mode is consulted while picking and not stored in
    // the nodes.
    SetClientModeFlag(kClientModeFlagBit);
    const Names clientMode = Pick(false);
    // The flag is global, so it is reset right after the pick to keep it out of later tests.
    ResetClientModeFlag();
    EXPECT_EQ(clientMode, (Names{"a1", "a", "root"}));
}

TEST_F(NodePassesTest, DeepChainsAreWalkedRenderedAndPickedWithoutRecursion)
{
    // Deep enough that one stack frame or more per level would be likely to overflow the call
    // stack.
    constexpr int kDepth = 100000;
    CDrawnNode* root = Make(u"root", kTypeGroup);
    CDrawnNode* last = root;
    // Starts at 1 because root is the first link, which makes exactly kDepth nodes.
    for (int i = 1; i < kDepth; ++i) {
        CDrawnNode* next = Make(u"link", kTypeGroup);
        last->AddChild(next);
        last = next;
    }
    // Only the deepest node is moved. Parents are submitted before their children, so its depth of
    // 7 must turn up in the last item.
    last->SetPosition(Vector(0, 0, 7));
    Walk(*root);
    EXPECT_EQ(m_Statistics.VisitedNodes, kDepth);
    CRenderPass pass(m_Sink);
    root->RenderSubtree(pass);
    EXPECT_EQ(m_Sink.items.size(), static_cast<size_t>(kDepth));
    EXPECT_EQ(m_Sink.items.back().depth, 7.0f);
    CPickRequest query(0, 0, true);
    EXPECT_TRUE(root->PickSubtree(query));
    EXPECT_EQ(g_PickedGeometry.size(), static_cast<size_t>(kDepth));
    EXPECT_EQ(query.Depth, 0);
}

}  // namespace
