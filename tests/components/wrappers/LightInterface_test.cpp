/*
 * Checks that the light wrapper forwards numbers to a real light and passes colours by value.
 */
#include "components/wrappers/LightInterface.h"

#include <gtest/gtest.h>

#include "../ComponentDoubles.h"
#include "components/node/Light.h"

namespace {

TEST(LightInterface, ScalarsForwardAndColoursAreCopies)
{
    CNullHost host;
    CLight light;
    light.Initialize(&host);
    ILight wrapper(&light);

    wrapper.SetBrightness(0.5f);
    wrapper.SetSource(2);
    wrapper.SetOuterConeAngle(40.0f);
    EXPECT_EQ(light.GetBrightness(), 0.5f);
    EXPECT_EQ(wrapper.GetSource(), 2);
    EXPECT_EQ(wrapper.GetOuterConeAngle(), light.GetOuterConeAngle());

    CColor diffuse(0.1f, 0.2f, 0.3f, 1.0f);
    wrapper.SetDiffuse(diffuse);
    // Resetting the caller's colour must not reach the light.
    diffuse = CColor();
    CColor read;
    wrapper.GetDiffuse(read);
    EXPECT_EQ(read, CColor(0.1f, 0.2f, 0.3f, 1.0f));
    // The light's own colour is compared as well, so the wrapper cannot be answering from a
    // private copy.
    EXPECT_EQ(*light.GetDiffuse().Get(), read);
}

}  // namespace
