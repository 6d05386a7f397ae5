/*
 * Checks what one walk computes for a chain of three nodes and what keeps a node out of it.
 * Setters store local values; the walk then multiplies matrices and opacities downwards and
 * gathers boxes upwards, so tests call Walk before reading world results. Other tests drive
 * OnTime, Assign and WindowToLocal on the same chain. WindowToLocal also depends on the layer view
 * that the messenger hands to nodes during a traversal.
 */
#include "components/node/Node.h"

#include <cmath>

#include <gtest/gtest.h>

#include "../NodeDoubles.h"
#include "components/asset/ComponentErrors.h"
#include "foundation/ThrownCode.h"
#include "properties/containers/ClientMode.h"

namespace {

void ExpectNear(const CVector3& actual, const CVector3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectBox(const CBoundingBox& box, const CVector3& min, const CVector3& max)
{
    ExpectNear(box.GetMin(), min);
    ExpectNear(box.GetMax(), max);
}

// SetUp stores local values without walking, so each test chooses when world matrices and boxes
// are first computed.
class NodeWalkTest : public NodeTest {
protected:
    // root (at x 10) > child (at y 5, scale 2, box -1..1) > grandchild (at z 1, box 0..1)
    void SetUp() override
    {
        NodeTest::SetUp();
        m_Root = Make(u"root", kTypeGroup);
        m_Child = Make(u"child");
        m_Grandchild = Make(u"grandchild");
        m_Root->AddChild(m_Child);
        m_Child->AddChild(m_Grandchild);
        m_Root->SetPosition(Vector(10, 0, 0));
        m_Child->SetPosition(Vector(0, 5, 0));
        m_Child->SetScale(Vector(2, 2, 2));
        m_Child->SetOwnBox({-1, -1, -1}, {1, 1, 1});
        m_Grandchild->SetPosition(Vector(0, 0, 1));
        m_Grandchild->SetOwnBox({0, 0, 0}, {1, 1, 1});
    }

    CDrawnNode* m_Root = nullptr;
    CDrawnNode* m_Child = nullptr;
    CDrawnNode* m_Grandchild = nullptr;
};

TEST_F(NodeWalkTest, WorldMatricesMultiplyDownAndBoxesGatherUpInEachSpace)
{
    Walk(*m_Root);
    // The grandchild's z of 1 is doubled by its parent's scale, then the offsets (0, 5, 0) and
    // (10, 0, 0) are added, giving (10, 5, 2).
    ExpectNear(m_Grandchild->GetWorldMatrix().GetTranslation(), {10, 5, 2});
    // The grandchild's box in the child's space is 0..1 moved by 1 along z.
    ExpectBox(m_Grandchild->GetBoundingBox(true), {0, 0, 1}, {1, 1, 2});
    // In its own space the child joins its box, -1..1, with the grandchild's, which reaches z 2,
    // so just the upper z grows.
    ExpectBox(m_Child->GetBoundingBox(false), {-1, -1, -1}, {1, 1, 2});
    // The same box scaled by 2 and moved 5 along y: y -1..1 becomes 3..7 and z -1..2 becomes
    // -2..4.
    ExpectBox(m_Child->GetBoundingBox(true), {-2, 3, -2}, {2, 7, 4});
    ExpectBox(m_Root->GetBoundingBox(false), {-2, 3, -2}, {2, 7, 4});
    ExpectBox(m_Root->GetBoundingBox(true), {8, 3, -2}, {12, 7, 4});
    EXPECT_EQ(m_Statistics.VisitedNodes, 3);
}

TEST_F(NodeWalkTest, OpacitiesMultiplyAsFractions)
{
    // Opacity is set in percent and pushed as a fraction: 0.5 for the root, 0.5 * 0.5 = 0.25 for
    // the child. The grandchild keeps its own opacity and inherits 0.25.
    m_Root->SetOpacity(50);
    m_Child->SetOpacity(50);
    Walk(*m_Root);
    EXPECT_FLOAT_EQ(m_Root->pushedOpacity, 0.5f);
    EXPECT_FLOAT_EQ(m_Child->pushedOpacity, 0.25f);
    EXPECT_FLOAT_EQ(m_Grandchild->pushedOpacity, 0.25f);
}

TEST_F(NodeWalkTest, AnInactiveNodePushesNothingAddsNothingAndHidesItsSubtree)
{
    // This first walk leaves a world matrix on the grandchild, which must still be there after the
    // child is switched off and moved.
    Walk(*m_Root);
    m_Child->SetActive(false);
    m_Child->SetPosition(Vector(0, 50, 0));
    Walk(*m_Root);
    EXPECT_TRUE(m_Root->GetBoundingBox(false).IsEmpty());
    ExpectNear(m_Grandchild->GetWorldMatrix().GetTranslation(), {10, 5, 2});  // not walked

    CRenderPass pass(m_Sink);
    m_Root->RenderSubtree(pass);
    // Tags separates items with spaces, so a single tag means that neither the child nor the
    // grandchild was submitted.
    EXPECT_EQ(m_Sink.Tags(), "ZVMB");
    EXPECT_EQ(m_Sink.items[0].object, m_Root->GetRenderItem());
}

TEST_F(NodeWalkTest, AFrozenNodeKeepsItsLastBoxInItsParentsAndItsMeltHandlerKeepsItPickable)
{
    Walk(*m_Root);
    m_Child->SetFrozen(true);
    // The move to y 50 must not show: the parent goes on using the box from the first walk, unlike
    // with an inactive child, which adds no box.
    m_Child->SetPosition(Vector(0, 50, 0));
    Walk(*m_Root);
    ExpectBox(m_Root->GetBoundingBox(false), {-2, 3, -2}, {2, 7, 4});
    ExpectNear(m_Child->GetWorldMatrix().GetTranslation(), {10, 5, 0});
    EXPECT_FALSE(m_Root->IsSubtreePickable());

    m_Child->GetOrCreateMeltHandler();
    Walk(*m_Root);
    EXPECT_TRUE(m_Root->IsSubtreePickable());
}

TEST_F(NodeWalkTest, VelocitiesMoveTheStoredValuesUnlessFrozenOrInClientMode)
{
    struct Row {
        CVector3 positionVelocity, rotationVelocity;
        int32_t elapsed;
        CVector3 position, rotationDegrees;
    };
    const Row rows[] = {
        {{10, 0, 0}, {0, 0, 0}, 100, {2, 0, 0}, {0, 0, 0}},
        {{0, 0, 0}, {0, 90, 0}, 500, {1, 0, 0}, {0, 45, 0}},
        {{-4, 2, 0}, {10, 0, -20}, 250, {0, 0.5f, 0}, {2.5f, 0, -5}},
    };
    // Velocities are per second and elapsed is in milliseconds: 10 along x for 100 ms adds 1,
    // taking x from 1 to 2.
    for (const Row& row : rows) {
        m_Child->SetPosition(Vector(1, 0, 0));
        m_Child->SetRotation(Angles(0, 0, 0));
        m_Child->SetPositionVelocity(Vector(row.positionVelocity.x, row.positionVelocity.y, row.positionVelocity.z));
        m_Child->SetRotationVelocity(Vector(row.rotationVelocity.x, row.rotationVelocity.y, row.rotationVelocity.z));
        const CSharedVector3 position = m_Child->GetPosition();
        m_Child->OnTime(12345, 0, row.elapsed);
        // In place: the handed-out value moved too.
        ExpectNear(*position, row.position);
        ExpectNear(CVector3(*m_Child->GetRotation()), row.rotationDegrees);
    }

    // The last row's velocities are still set, so one unblocked second would move the node by (-4,
    // 2, 0).
    m_Child->SetPosition(Vector(1, 0, 0));
    m_Child->SetFrozen(true);
    m_Child->OnTime(0, 0, 1000);
    m_Child->SetFrozen(false);
    SetClientModeFlag(kClientModeFlagBit);
    m_Child->OnTime(0, 0, 1000);
    ResetClientModeFlag();
    ExpectNear(*m_Child->GetPosition(), {1, 0, 0});
}

TEST_F(NodeWalkTest, AssignCopiesTheNodeStateFromNodesOnly)
{
    EXPECT_EQ(ThrownCode([&] { m_Child->Assign(nullptr); }), kErrorComponent);

    const CColor red(1, 0, 0, 1);
    m_Grandchild->SetBoundsItem(true, true, &red);
    m_Grandchild->SetPivotAxesVisible(true);
    m_Grandchild->SetBillboard(true);
    m_Grandchild->SetTransparent(true);
    // Fills in the grandchild's box and the child's world matrix, so that Assign has a box to copy
    // and a matrix to leave alone.
    Walk(*m_Root);
    m_Child->Assign(m_Grandchild);
    EXPECT_TRUE(m_Child->GetBoundsItem(CNode::kSubtreeBounds).Visible);
    EXPECT_EQ(m_Child->GetBoundsItem(CNode::kSubtreeBounds).Color, red);
    ExpectBox(m_Child->GetBoundingBox(false), {0, 0, 0}, {1, 1, 1});
    EXPECT_TRUE(m_Child->GetPivotAxes().Visible);
    EXPECT_TRUE(m_Child->IsBillboard() && m_Child->IsTransparent());
    // The base state comes along; the walk's own results do not.
    ExpectNear(*m_Child->GetPosition(), {0, 0, 1});
    ExpectNear(m_Child->GetWorldMatrix().GetTranslation(), {10, 5, 0});

    // A component that is not a node is ignored without an error, whereas null throws.
    CTestComponent material(kTypeMaterial);
    material.Initialize(&m_Host);
    material.SetName(CString(u"material"));
    m_Root->Assign(&material);
    EXPECT_EQ(m_Root->GetName(), CString(u"root"));
}

TEST_F(NodeWalkTest, WindowToLocalUsesTheLayerViewOrFallsBackToThePosition)
{
    // Without a layer view: Position moved along z by the offset.
    ExpectNear(m_Grandchild->WindowToLocal(10, 10, 5), {0, 0, 6});

    auto view = std::make_shared<CLayerView>();
    view->LayerRect = view->VisibleRect = view->ViewportRect = {0, 0, 640, 480};
    view->Fov = 60;
    view->Valid = true;
    // The layer view is set between Prepare and Traverse, since the traversal is what gives it to
    // the nodes.
    m_Messenger.Prepare(m_View, m_View, nullptr);
    m_Messenger.SetLayerView(view);
    m_Grandchild->SetPosition(Vector(0, 0, 50));
    m_Root->Traverse(&m_Messenger);
    ASSERT_EQ(m_Grandchild->GetViewRecord(), view);

    // The camera (identity) looks along +z; the grandchild lies at depth
    // 100 (50 scaled by its parent).
    struct Row {
        bool orthographic;
        int32_t x, y;
        CVector3 world;
    };
    // Half of the 60 degree field of view: at depth 100 the top edge lies tan(30°) * 100, about
    // 57.7, above the axis, and the right edge 4/3 of that to the side.
    const float t = std::tan(static_cast<float>(M_PI) / 6);
    const Row rows[] = {
        {false, 320, 240, {0, 0, 105}},
        {false, 640, 240, {t * (640.0f / 480.0f) * 100, 0, 105}},
        {false, 320, 0, {0, t * 100, 105}},
        {true, 100, 20, {100, -20, 105}},
    };
    for (const Row& row : rows) {
        view->Orthographic = row.orthographic;
        // In the parent's space: the child sits at (10, 5, 0) with scale 2.
        const CVector3 local = m_Grandchild->WindowToLocal(row.x, row.y, 5);
        // Undoes the child's world transform: the window centre, world (0, 0, 105), becomes (-5,
        // -2.5, 52.5).
        ExpectNear(local, CVector3((row.world.x - 10) / 2, (row.world.y - 5) / 2, row.world.z / 2));
    }

    // A node whose parent is not a node gives the origin.
    std::unique_ptr<CAsset> scene(MakeComponent(m_Host, kTypeScene));
    CDrawnNode* layer = Make(u"layer", kTypeLayer);
    scene->AddChild(layer);
    m_Messenger.Prepare(m_View, m_View, nullptr);
    m_Messenger.SetLayerView(view);
    scene->Traverse(&m_Messenger);
    ExpectNear(layer->WindowToLocal(1, 2, 3), {0, 0, 0});

    // A node that outlives its layer's view falls back.
    view.reset();
    // The test's reference is gone and Prepare drops the messenger's, so the null record shows
    // that the node does not keep the view alive.
    m_Messenger.Prepare(m_View, m_View, nullptr);
    EXPECT_EQ(m_Grandchild->GetViewRecord(), nullptr);
    ExpectNear(m_Grandchild->WindowToLocal(10, 10, 5), {0, 0, 55});
}

}  // namespace
