/*
 * Checks how a layer's view record turns a pixel into a pick ray. BuildPickRay places the point
 * within the layer rectangle, undoes the projection and carries the result into the world through
 * the camera matrix. A perspective ray starts at the camera and spreads, while an orthographic one
 * starts beside the camera and runs along its axis. Where no ray can be built, the call returns
 * false and the request stays as it was.
 */
#include "components/node/LayerView.h"

#include <gtest/gtest.h>

#include "components/traversal/PickRequest.h"

namespace {

// Row-major, row vectors: rows 0-2 are the camera's axes, row 3 its position.
CMatrix44 Camera(const CVector3& x, const CVector3& y, const CVector3& z, const CVector3& position)
{
    return CMatrix44(x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, position.x, position.y, position.z, 1);
}

CMatrix44 Projection(float p00, float p11, float p20, float p21, float p30, float p31)
{
    // Only the scale and offset terms vary. The same w column is used for orthographic rows too,
    // so those are told apart by the record's flag and not by the matrix.
    return CMatrix44(p00, 0, 0, 0, 0, p11, 0, 0, p20, p21, 1, 1, p30, p31, 0, 0);
}

TEST(LayerViewPickRay, RaysGoThroughThePointFromTheCameraOrAlongItsAxis)
{
    const CMatrix44 plain = Camera({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3});
    // Turned a quarter about y: looking along +x.
    const CMatrix44 turned = Camera({0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {1, 2, 3});
    const CPixelRect full{0, 0, 640, 480};
    struct Row {
        const char* what;
        bool orthographic;
        CMatrix44 camera, projection;
        CPixelRect layer, visible;
        int32_t x, y;
        CVector3 origin, direction;
    };
    // For "upper right", 480 of 640 becomes 0.5 and 120 of 480, counted upwards, becomes 0.5 too;
    // divided by the scale 2 both give 0.25. The direction is not unit length, since its depth
    // part stays 1. For "orthographic", 0.5 / (2 / 640) = 160 and 0.5 / (2 / 480) = 120 are added
    // to the camera at (1, 2, 3), and one unit forward makes (161, 122, 4). A horizontal scale of
    // 0 gives 0 sideways instead of a division by zero.
    const Row rows[] = {
        {"centre", false, plain, Projection(2, 2, 0, 0, 0, 0), full, full, 320, 240, {1, 2, 3}, {0, 0, 1}},
        // x right, y up: the point right of and above the centre.
        {"upper right", false, plain, Projection(2, 2, 0, 0, 0, 0), full, full, 480, 120, {1, 2, 3}, {0.25f, 0.25f, 1}},
        {"offset layer",
         false,
         plain,
         Projection(2, 2, 0, 0, 0, 0),
         {100, 50, 740, 530},
         {100, 50, 640, 480},
         420,
         290,
         {1, 2, 3},
         {0, 0, 1}},
        {"cropped projection",
         false,
         plain,
         Projection(2, 2, 1, 0, 0, 0),
         full,
         full,
         480,
         120,
         {1, 2, 3},
         {0, 0.25f, 1}},
        {"no horizontal scale",
         false,
         plain,
         Projection(0, 2, 0, 0, 0, 0),
         full,
         full,
         480,
         120,
         {1, 2, 3},
         {0, 0.25f, 1}},
        {"turned camera", false, turned, Projection(2, 2, 0, 0, 0, 0), full, full, 320, 240, {1, 2, 3}, {1, 0, 0}},
        // One unit per pixel: one unit in front of the camera at the point.
        {"orthographic",
         true,
         plain,
         Projection(2.0f / 640, 2.0f / 480, 0, 0, 0, 0),
         full,
         full,
         480,
         120,
         {161, 122, 4},
         {0, 0, 1}},
        {"orthographic, half scale",
         true,
         Camera({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -10}),
         Projection(0.5f, 0.5f, 0, 0, 0, 0),
         full,
         full,
         480,
         240,
         {1, 0, -9},
         {0, 0, 1}},
        {"orthographic turned",
         true,
         turned,
         Projection(2.0f / 640, 2.0f / 480, 0, 0, 0, 0),
         full,
         full,
         480,
         240,
         {2, 2, -157},
         {1, 0, 0}},
    };
    for (const Row& row : rows) {
        CLayerView view;
        view.Orthographic = row.orthographic;
        view.CameraMatrix = row.camera;
        view.Projection = row.projection;
        view.LayerRect = row.layer;
        view.VisibleRect = row.visible;
        CPickRequest query(row.x, row.y, false);
        ASSERT_TRUE(view.BuildPickRay(row.x, row.y, query)) << row.what;
        for (int i = 0; i < 3; ++i) {
            // Origins run into the hundreds, so they get a wider tolerance than the directions.
            EXPECT_NEAR(query.RayOrigin[i], row.origin[i], 1e-3f) << row.what;
            EXPECT_NEAR(query.RayDirection[i], row.direction[i], 1e-6f) << row.what;
        }
    }
}

TEST(LayerViewPickRay, NoRayOnTheEdgesOrThroughAnEmptyLayer)
{
    CLayerView view;
    view.Projection = Projection(2, 2, 0, 0, 0, 0);
    // The visible part stays full in all rows below; only the layer rectangle changes, so a
    // refusal comes from the point or the layer.
    view.LayerRect = view.VisibleRect = {0, 0, 640, 480};
    struct Row {
        CPixelRect layer;
        int32_t x, y;
    };
    // The limits are exclusive on all four sides: 0 is refused just like 640 or 480. An empty
    // layer has a width or height of 0 to divide by.
    const Row rows[] = {
        {{0, 0, 640, 480}, 0, 240},
        {{0, 0, 640, 480}, 640, 240},
        {{0, 0, 640, 480}, 320, 0},
        {{0, 0, 640, 480}, 320, 480},
        {{0, 0, 640, 480}, -5, 240},
        // A record from another camera may pair a visible part with an empty layer.
        {{10, 0, 10, 480}, 320, 240},
        {{0, 100, 640, 100}, 320, 240},
    };
    for (const Row& row : rows) {
        view.LayerRect = row.layer;
        CPickRequest query(row.x, row.y, false);
        // A marker value, so that a ray written before the refusal would show.
        query.RayDirection = CVector3(7, 7, 7);
        EXPECT_FALSE(view.BuildPickRay(row.x, row.y, query)) << row.x << "," << row.y;
        EXPECT_EQ(query.RayDirection, CVector3(7, 7, 7));
        EXPECT_EQ(query.RayOrigin, CVector3(0, 0, 0));
    }
}

}  // namespace
