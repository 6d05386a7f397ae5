/*
 * Checks the camera wrapper against a real camera: settings made through it are read back from the
 * wrapper or the component.
 */
#include "components/wrappers/CameraInterface.h"

#include <gtest/gtest.h>

#include "../ComponentDoubles.h"
#include "components/node/Camera.h"

namespace {

TEST(CameraInterface, ForwardsAndCopiesTheLookAtPoint)
{
    CNullHost host;
    CCamera camera;
    camera.Initialize(&host);
    ICamera wrapper(&camera);

    CVector3 point(1, 2, 3);
    wrapper.SetLookAtPoint(point);
    // Changing the caller's vector afterwards must not move the look-at point from (1, 2, 3).
    point = CVector3(9, 9, 9);
    CVector3 read;
    wrapper.GetLookAtPoint(read);
    EXPECT_EQ(read, CVector3(1, 2, 3));

    wrapper.SetFov(50.0f);
    wrapper.SetFogEnable(true);
    wrapper.SetOrthographic(true);
    EXPECT_EQ(camera.GetFov(), 50.0f);
    EXPECT_TRUE(wrapper.GetFogEnable());
    EXPECT_TRUE(camera.GetOrthographic());
}

}  // namespace
