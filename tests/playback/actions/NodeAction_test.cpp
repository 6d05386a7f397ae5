/*
 * Checks that a node action hands matrix, pivot, bounds and point queries to its node component.
 * The same calls run twice on one action, first without a component, when outputs must keep their
 * old values, and then with one, when the node's answers must come through.
 */
#include "playback/actions/NodeAction.h"

#include <gtest/gtest.h>

#include "../PlaybackDoubles.h"
#include "components/node/Node.h"
#include "playback/actions/NodeKindActions.h"

namespace {

TEST(NodeAction, ForwardsToItsNodeAndDoesNothingWithoutOne)
{
    CTestPresentation presentation;
    CGroupAction action(CMemento::Create(kTypeGroup), presentation.GetActivationHost());

    // A scale of 3 differs from the identity, so a matrix left alone can be told from one that was
    // written.
    const CMatrix44 untouched = CMatrix44::MakeScale({3, 3, 3});
    CMatrix44 matrix = untouched;
    action.GetWorldMatrix(matrix);
    EXPECT_EQ(matrix, untouched);
    EXPECT_FALSE(action.SetPivotAxesVisible(true));
    action.SetBoundsItem(true, true, nullptr);
    CVector3 point(7, 7, 7);
    action.WindowToLocal(1, 2, 3, point);
    EXPECT_EQ(point, CVector3(7, 7, 7));
    const CVector3 *min = nullptr, *max = nullptr;
    action.GetBoundingBox(&min, &max, true);
    EXPECT_EQ(min, nullptr);

    std::vector<std::string> log;
    auto* node = new CTestNodeComponent(log, kTypeGroup);
    action.SetRealAssetComponent(node, false);
    node->SetPosition(CSharedVector3::Make(1.0f, 2.0f, 3.0f));

    action.GetWorldMatrix(matrix);
    // The node's identity replaces the scale of 3. Setting the position just before does not show
    // in this matrix.
    EXPECT_TRUE(matrix.IsIdentity());
    EXPECT_TRUE(action.SetPivotAxesVisible(true));
    EXPECT_TRUE(node->GetPivotAxes().Visible);
    const CColor green(0, 1, 0, 1);
    action.SetBoundsItem(true, false, &green);
    EXPECT_TRUE(node->GetBoundsItem(CNode::kOwnBounds).Visible);
    EXPECT_EQ(node->GetBoundsItem(CNode::kOwnBounds).Color, green);
    action.WindowToLocal(1, 2, 3, point);
    EXPECT_EQ(point, CVector3(1, 2, 6));
    action.GetBoundingBox(&min, &max, true);
    // Addresses are compared, not values: the returned pointers lead into the node's own box, so
    // they must not outlive the node.
    EXPECT_EQ(min, &node->GetBoundingBox(true).GetMin());
    EXPECT_EQ(max, &node->GetBoundingBox(true).GetMax());
    // Either output may be left out by passing null, and the other one is still filled in.
    action.GetBoundingBox(&min, nullptr, false);
    EXPECT_EQ(min, &node->GetBoundingBox(true).GetMin());
}

}  // namespace
