/*
 * Checks the state a messenger carries through a walk. Prepare() puts it back to a known start,
 * the layout rectangle follows from the view and the presentation, and CheckBalanced() tells
 * whether the opacity stack is back to a single entry in range. The stacks start with a base
 * entry, which callers push above or change in place through Top().
 */
#include "components/traversal/UpdateMessenger.h"

#include <cmath>

#include <gtest/gtest.h>

#include "components/asset/ComponentErrors.h"
#include "components/node/Camera.h"
#include "foundation/ThrownCode.h"

namespace {

TEST(UpdateMessenger, PrepareStartsAFrameAfresh)
{
    CUpdateMessenger messenger;
    // What a walk broken off by an exception could leave behind.
    messenger.GetWorldMatrixStack().Push(CMatrix44::MakeScale({2, 2, 2}));
    messenger.GetOpacityStack().Push(0.5f);
    // Writing through Top() changes the base entry itself, so Prepare() must restore its value as
    // well as remove what was pushed above it.
    messenger.GetBoxStack().Top().AddPoint({1, 1, 1});
    messenger.GetAlwaysSubmitStack().Top() = true;
    messenger.GetSubtreeStack().Top() = true;
    messenger.GetDistanceFadeStack().Push({true, 1, 2});
    messenger.SetLayerView(std::make_shared<CLayerView>());
    CCamera camera;
    messenger.SetLastCamera(&camera);
    messenger.SetLayerRects({1, 2, 3, 4}, {1, 2, 3, 4});

    CFrameStatistics statistics;
    const CPixelRect view{0, 0, 640, 480}, presentation{10, 10, 20, 20};
    messenger.Prepare(view, presentation, &statistics);
    EXPECT_EQ(messenger.GetWorldMatrixStack().GetCount(), 1);
    EXPECT_TRUE(messenger.GetWorldMatrixStack().Top().IsIdentity());
    EXPECT_EQ(messenger.GetOpacityStack().GetCount(), 1);
    EXPECT_EQ(messenger.GetOpacityStack().Top(), 1.0f);
    EXPECT_TRUE(messenger.GetBoxStack().Top().IsEmpty());
    EXPECT_FALSE(messenger.GetAlwaysSubmitStack().Top());
    EXPECT_FALSE(messenger.GetSubtreeStack().Top());
    EXPECT_FALSE(messenger.GetDistanceFadeStack().Top().Enabled);
    EXPECT_EQ(messenger.GetLayerView(), nullptr);
    EXPECT_EQ(messenger.GetLastCamera(), nullptr);
    EXPECT_EQ(messenger.GetLayerRect(), CPixelRect());
    EXPECT_EQ(messenger.GetViewRect(), view);
    EXPECT_EQ(messenger.GetPresentationRect(), presentation);
    EXPECT_EQ(messenger.GetFrameStatistics(), &statistics);
    EXPECT_NO_THROW(messenger.CheckBalanced());
}

TEST(UpdateMessenger, LayersArePlacedInThePresentationOnceItIsLaidOut)
{
    const CPixelRect view{0, 0, 800, 400};
    struct Case {
        CPixelRect presentation;
        CPixelRect layout;
    };
    // A presentation not laid out yet (or laid out to nothing) leaves the view.
    for (const Case& c :
         {Case{{200, 50, 600, 350}, {200, 50, 600, 350}}, Case{{-100, -50, 900, 450}, {-100, -50, 900, 450}},
          Case{{}, view}, Case{{300, 200, 300, 260}, view}}) {
        CUpdateMessenger messenger;
        messenger.Prepare(view, c.presentation, nullptr);
        // A presentation with no width, as from 300 to 300, falls back to the view, while one
        // reaching beyond the view is kept without clipping.
        EXPECT_EQ(messenger.GetLayoutRect(), c.layout);
    }
}

TEST(UpdateMessenger, TheBalanceCheckWantsOneOpacityWithinZeroToOne)
{
    CUpdateMessenger messenger;
    // 0.5 is a legal opacity, so the error comes from there being two entries.
    messenger.GetOpacityStack().Push(0.5f);
    EXPECT_EQ(ThrownCode([&] { messenger.CheckBalanced(); }), kErrorUnbalancedTraversal);
    messenger.GetOpacityStack().Drop();
    // NaN fails every ordered comparison, so a test for values below 0 or above 1 would let it
    // through.
    for (float outside : {1.5f, -0.1f, NAN}) {
        messenger.GetOpacityStack().Top() = outside;
        EXPECT_EQ(ThrownCode([&] { messenger.CheckBalanced(); }), kErrorUnbalancedTraversal) << outside;
    }
    messenger.GetOpacityStack().Top() = 0.0f;
    EXPECT_NO_THROW(messenger.CheckBalanced());
    // The base entry cannot be dropped; trying to gives the same error code as the balance check.
    EXPECT_EQ(ThrownCode([&] { messenger.GetOpacityStack().Drop(); }), kErrorUnbalancedTraversal);
}

}  // namespace
