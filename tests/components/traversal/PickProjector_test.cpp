/*
 * Checks that a projector keeps what it needs from a camera and can later turn a screen point into
 * a ray from that copy. Each camera is set up, walked once so that its matrices and rectangles are
 * worked out, and then captured. The tests ask the copy for rays at known points and at points
 * where it must refuse.
 */
#include "components/traversal/PickProjector.h"

#include <gtest/gtest.h>

#include "../NodeDoubles.h"
#include "components/node/Camera.h"

namespace {

class PickProjectorTest : public NodeTest {
protected:
    // A camera at (0, 0, -10) with identity axes, walked once under the
    // layer and visible rectangles, and captured.
    CPickProjector Captured(bool orthographic, const CPixelRect& layer, const CPixelRect& visible)
    {
        CCamera* camera = Make<CCamera>(u"camera");
        camera->SetOrthographic(orthographic);
        camera->SetPosition(Vector(0, 0, -10));
        camera->SetFov(60.0f);
        camera->SetClipNear(2.0f);
        camera->SetClipFar(500.0f);
        // Prepare() empties the layer rectangles, so SetLayerRects() has to come after it and
        // before the walk that uses them.
        m_Messenger.Prepare(m_View, m_View, nullptr);
        m_Messenger.SetLayerRects(layer, visible);
        camera->Traverse(&m_Messenger);
        CPickProjector projector;
        projector.Capture(*camera);
        const CLayerView& snapshot = projector.GetSnapshot();
        EXPECT_EQ(snapshot.CameraMatrix, camera->GetWorldMatrix());
        EXPECT_EQ(snapshot.Projection, camera->GetProjection());
        EXPECT_EQ(snapshot.LayerRect, camera->GetLayerRect());
        EXPECT_EQ(snapshot.VisibleRect, camera->GetVisibleRect());
        EXPECT_EQ(snapshot.ViewportRect, camera->GetViewportRect());
        EXPECT_EQ(snapshot.Orthographic, orthographic);
        EXPECT_EQ(snapshot.Near, 2.0f);
        EXPECT_EQ(snapshot.Far, 500.0f);
        EXPECT_EQ(projector.GetFieldOfView(), 60.0f);
        // This holds for an empty layer rectangle too, so a valid projector can still refuse to
        // give a ray.
        EXPECT_TRUE(projector.IsValid());
        return projector;
    }
};

void ExpectNear(const CVector3& actual, const CVector3& expected)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-3f) << "component " << i;
}

TEST_F(PickProjectorTest, TheCapturedCameraGivesItsRaysLater)
{
    // The centre: along the camera's z axis from its position.
    const CPickProjector perspective = Captured(false, m_View, m_View);
    CPickRay ray{320, 240, {}, {}};
    ASSERT_TRUE(perspective.ScreenToRay(ray));
    ExpectNear(ray.origin, {0, 0, -10});
    ExpectNear(ray.direction, {0, 0, 1});

    // One unit per pixel: one unit in front of the camera, at the point.
    const CPickProjector orthographic = Captured(true, m_View, m_View);
    // The point is 480 - 320 = 160 pixels right of the centre, hence x = 160, and the origin lies
    // at z = -10 + 1 = -9.
    ray = {480, 240, {}, {}};
    ASSERT_TRUE(orthographic.ScreenToRay(ray));
    ExpectNear(ray.origin, {160, 0, -9});
    ExpectNear(ray.direction, {0, 0, 1});
}

TEST_F(PickProjectorTest, NoRayOnTheBorderOrThroughAnEmptyProjection)
{
    struct Row {
        const char* what;
        CPixelRect layer;
        int32_t x, y;
    };
    // x = 0 and y = 480 lie exactly on the rectangle's edge and are refused like the point beyond
    // it. The last row uses the point that gave a ray in the test above, so only its rectangle can
    // be the cause.
    const Row rows[] = {
        {"left border", {0, 0, 640, 480}, 0, 240},
        {"bottom border", {0, 0, 640, 480}, 320, 480},
        {"outside", {0, 0, 640, 480}, 700, 240},
        // A camera not laid out yet: its projection rectangle has no width.
        {"empty projection", {10, 0, 10, 480}, 320, 240},
    };
    for (const Row& row : rows) {
        const CPickProjector projector = Captured(false, row.layer, m_View);
        // The preset values show that a refused call leaves origin and direction as they were.
        CPickRay ray{row.x, row.y, {1, 2, 3}, {4, 5, 6}};
        EXPECT_FALSE(projector.ScreenToRay(ray)) << row.what;
        EXPECT_EQ(ray.origin, CVector3(1, 2, 3)) << row.what;
        EXPECT_EQ(ray.direction, CVector3(4, 5, 6)) << row.what;
    }

    // Never captured: identity matrices and empty rectangles.
    CPickProjector fresh;
    EXPECT_FALSE(fresh.IsValid());
    EXPECT_TRUE(fresh.GetSnapshot().CameraMatrix.IsIdentity());
    EXPECT_TRUE(fresh.GetSnapshot().Projection.IsIdentity());
    CPickRay ray{0, 0, {}, {}};
    EXPECT_FALSE(fresh.ScreenToRay(ray));
}

}  // namespace
