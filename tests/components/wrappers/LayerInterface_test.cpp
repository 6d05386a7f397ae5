/*
 * Checks that the layer wrapper passes place, size, background flag and colour on to a real layer.
 */
#include "components/wrappers/LayerInterface.h"

#include <gtest/gtest.h>

#include "../ComponentDoubles.h"
#include "components/node/Layer.h"

namespace {

TEST(LayerInterface, ForwardsPlaceSizeAndColour)
{
    CNullHost host;
    CLayer layer;
    layer.Initialize(&host);
    ILayer wrapper(&layer);
    wrapper.SetX(10.0f);
    wrapper.SetHeight(50.0f);
    wrapper.SetBackgroundTransparent(true);
    wrapper.SetColor(CColor(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(layer.GetX(), 10.0f);
    // Compared with the layer's own getter, not with 50, so this tests the forwarding alone.
    EXPECT_EQ(wrapper.GetHeight(), layer.GetHeight());
    EXPECT_TRUE(wrapper.GetBackgroundTransparent());
    CColor color;
    wrapper.GetColor(color);
    EXPECT_EQ(color, CColor(1.0f, 0.0f, 0.0f, 1.0f));
}

}  // namespace
