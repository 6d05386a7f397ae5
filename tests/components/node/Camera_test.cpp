/*
 * Walks a camera under chosen viewport, layer and visible rectangles and checks the matrices it
 * derives from them. A walk hands the rectangles to the camera through the messenger, and the
 * camera updates its projection and its look-at rotation; SetupRenderPass then passes the view and
 * frustum on to drawing. Much of the checking is about bad input: unusable settings, rectangles or
 * transforms must leave the last good result in place. The remaining test covers assignment and
 * the factory's defaults, on which the expected numbers elsewhere rest.
 */
#include "components/node/Camera.h"

#include <climits>
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "../NodeDoubles.h"
#include "components/asset/ComponentErrors.h"
#include "components/asset/ComponentFactory.h"
#include "foundation/ThrownCode.h"

namespace {

constexpr CPixelRect kWide{0, 0, 640, 480};

bool IsFinite(const CMatrix44& matrix)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(matrix.GetData()[i]))
            return false;
    return true;
}

class CameraTest : public NodeTest {
protected:
    // One walk of the camera alone under a layer of the rectangles.
    const CMatrix44& Project(CCamera& camera, const CPixelRect& viewport, const CPixelRect& layer,
                             const CPixelRect& visible)
    {
        // The viewport serves as both the view and the presentation rectangle, so only the layer
        // rectangles set next can crop the projection.
        m_Messenger.Prepare(viewport, viewport, nullptr);
        m_Messenger.SetLayerRects(layer, visible);
        camera.Traverse(&m_Messenger);
        EXPECT_EQ(m_Messenger.GetLastCamera(), &camera);
        // This is a reference into the camera, so the next walk changes what it refers to. A
        // caller that wants to compare two walks has to copy the matrix.
        return camera.GetProjection();
    }
};

TEST_F(CameraTest, ProjectionsSpanFovOnTheLongerSideAndCropToTheVisiblePart)
{
    struct Row {
        CPixelRect viewport, layer, visible;
        bool orthographic;
        float m00, m11, m20;
    };
    // With a fov of 60 and a near distance of 10, the half extent of the shorter side is 10 *
    // tan(30°) = 5.7735, and the longer side gets 4/3 of that, 7.698. Turning the viewport upright
    // swaps the two.
    const float n = 10, halfLong = 7.698004f, halfShort = 5.773503f;
    // In the cropped row the visible part covers x from -7.698 to 0 on the near plane. The width
    // is halved, so m00 doubles, and the off-centre term m20 is (left + right) / (left - right) =
    // 1.
    const Row rows[] = {
        {kWide, kWide, kWide, false, n / halfLong, n / halfShort, 0},
        {{0, 0, 480, 640}, {0, 0, 480, 640}, {0, 0, 480, 640}, false, n / halfShort, n / halfLong, 0},
        // One unit per pixel.
        {kWide, kWide, kWide, true, 2.0f / 640, 2.0f / 480, 0},
        // The right half of the layer lies outside the view: only the left
        // half of the volume is projected, onto the visible part.
        {kWide, {320, 0, 960, 480}, {320, 0, 640, 480}, false, 2 * n / halfLong, n / halfShort, 1},
    };
    for (const Row& row : rows) {
        CCamera* camera = Make<CCamera>(u"camera");
        camera->SetOrthographic(row.orthographic);
        const CMatrix44& projection = Project(*camera, row.viewport, row.layer, row.visible);
        EXPECT_NEAR(projection.GetElement(0, 0), row.m00, 1e-5f);
        EXPECT_NEAR(projection.GetElement(1, 1), row.m11, 1e-5f);
        EXPECT_NEAR(projection.GetElement(2, 0), row.m20, 1e-5f);
        // These terms map depth 10 to 0 and depth 5000 to 1 after the division by w, and w is the
        // depth itself because element (2, 3) is 1 and (3, 3) is 0.
        if (!row.orthographic) {
            EXPECT_FLOAT_EQ(projection.GetElement(2, 2), 5000.0f / 4990);
            EXPECT_FLOAT_EQ(projection.GetElement(3, 2), -10 * 5000.0f / 4990);
            EXPECT_EQ(projection.GetElement(2, 3), 1.0f);
            EXPECT_EQ(projection.GetElement(3, 3), 0.0f);
        }
    }

    // The bounding-box renderers ask a perspective camera for its orthographic form.
    CCamera* camera = Make<CCamera>(u"camera");
    // The walk comes first because it gives the camera the layer size from which the 2 / 640
    // follows.
    Project(*camera, kWide, kWide, kWide);
    CMatrix44 orthographic;
    camera->GetOrthographicProjection(orthographic);
    EXPECT_FLOAT_EQ(orthographic.GetElement(0, 0), 2.0f / 640);
}

TEST_F(CameraTest, DegenerateSettingsKeepThePreviousProjection)
{
    struct Row {
        const char* what;
        std::function<void(CCamera&, CPixelRect& viewport, CPixelRect& layer)> spoil;
    };
    // Each row spoils one thing. Far at near would divide by far - near = 0, and a fov of 200
    // would take the tangent of 100 degrees, which is negative. NaN fails every ordered
    // comparison, so a range check has to be written to reject it.
    const Row rows[] = {
        {"empty layer", [](CCamera&, CPixelRect&, CPixelRect& layer) { layer.right = layer.left; }},
        {"flat viewport", [](CCamera&, CPixelRect& viewport, CPixelRect&) { viewport.bottom = 0; }},
        {"inverted layer", [](CCamera&, CPixelRect&, CPixelRect& layer) { layer.bottom = -5; }},
        {"fov 0", [](CCamera& camera, CPixelRect&, CPixelRect&) { camera.SetFov(0); }},
        {"fov past 180", [](CCamera& camera, CPixelRect&, CPixelRect&) { camera.SetFov(200); }},
        {"fov NaN", [](CCamera& camera, CPixelRect&, CPixelRect&) { camera.SetFov(NAN); }},
        {"far at near", [](CCamera& camera, CPixelRect&, CPixelRect&) { camera.SetClipFar(10); }},
        {"far infinite", [](CCamera& camera, CPixelRect&, CPixelRect&) { camera.SetClipFar(INFINITY); }},
        {"near NaN", [](CCamera& camera, CPixelRect&, CPixelRect&) { camera.SetClipNear(NAN); }},
        {"near 0", [](CCamera& camera, CPixelRect&, CPixelRect&) { camera.SetClipNear(0); }},
    };
    for (const Row& row : rows) {
        CCamera* camera = Make<CCamera>(u"camera");
        // Copied by value on purpose: with a reference, the comparison below would set the matrix
        // against itself and always hold.
        const CMatrix44 good = Project(*camera, kWide, kWide, kWide);
        // Without this check a camera that never projected at all would pass as one that kept its
        // matrix.
        ASSERT_FALSE(good.IsIdentity());
        CPixelRect viewport = kWide, layer = kWide;
        row.spoil(*camera, viewport, layer);
        EXPECT_EQ(Project(*camera, viewport, layer, layer), good) << row.what;
    }

    // Rectangles at the ends of the integer range still give a finite matrix.
    CCamera* camera = Make<CCamera>(u"camera");
    // The width is 4294967295, which a 32-bit subtraction cannot hold.
    const CPixelRect huge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    EXPECT_TRUE(IsFinite(Project(*camera, huge, huge, kWide)));
}

TEST_F(CameraTest, LookAtTurnsTheStoredRotationTowardsThePoint)
{
    struct Row {
        bool locked;
        CVector3 point, startDegrees, degrees;
    };
    // The camera stands at its default (0, 0, -600). The point (100, 0, -500) is 100 to the right
    // and 100 ahead, hence 45 degrees about y; a point 100 up and 100 ahead gives -45 about x.
    // Looking at (0, 0, 1) is straight ahead and clears the start angles. The point (0, 0, 0) lies
    // straight ahead too but leaves the rotation alone, so it acts as no point set.
    const Row rows[] = {
        {true, {100, 0, -500}, {0, 0, 0}, {0, 45, 0}},       {true, {0, 0, 1}, {5, 5, 5}, {0, 0, 0}},
        {true, {0, 100, -500}, {0, 0, 0}, {-45, 0, 0}},      {true, {0, 0, 0}, {10, 20, 30}, {10, 20, 30}},
        {false, {100, 0, -500}, {10, 20, 30}, {10, 20, 30}},
    };
    for (const Row& row : rows) {
        CCamera* camera = Make<CCamera>(u"camera");
        camera->SetLookAtLock(row.locked);
        camera->SetLookAtPoint(Vector(row.point.x, row.point.y, row.point.z));
        camera->SetRotation(Angles(row.startDegrees.x, row.startDegrees.y, row.startDegrees.z));
        Project(*camera, kWide, kWide, kWide);
        const CVector3 degrees(*camera->GetRotation());
        EXPECT_NEAR(degrees.x, row.degrees.x, 1e-4f);
        EXPECT_NEAR(degrees.y, row.degrees.y, 1e-4f);
        EXPECT_NEAR(degrees.z, row.degrees.z, 1e-4f);
    }

    // The children take the new orientation at once, the camera itself on
    // the next frame.
    CCamera* camera = Make<CCamera>(u"camera");
    CDrawnNode* child = Make(u"child");
    camera->AddChild(child);
    child->SetPosition(Vector(0, 0, 10));
    camera->SetLookAtLock(true);
    camera->SetLookAtPoint(Vector(100, 0, -500));
    Project(*camera, kWide, kWide, kWide);
    EXPECT_EQ(camera->GetWorldMatrix().GetRow0(), CVector3(1, 0, 0));
    // The child sits 10 ahead of the camera. Turned by 45 degrees, that offset becomes 7.07 in x
    // and 7.07 in z, added to the camera's -600.
    const CVector3 childAt = child->GetWorldMatrix().GetTranslation();
    EXPECT_NEAR(childAt.x, 10 * std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(childAt.z, -600 + 10 * std::sqrt(0.5f), 1e-3f);
    Project(*camera, kWide, kWide, kWide);
    EXPECT_NEAR(camera->GetWorldMatrix().GetRow0().z, -std::sqrt(0.5f), 1e-5f);
}

TEST_F(CameraTest, TheRenderPassGetsTheViewAndAFrustumThatBadTransformsCannotSpoil)
{
    CCamera* camera = Make<CCamera>(u"camera");
    camera->SetPosition(Vector(0, 0, -600));
    Project(*camera, kWide, kWide, kWide);
    CRenderPass pass(m_Sink);
    camera->SetupRenderPass(pass);
    // The pass holds a pointer to the camera's own frustum, not a copy, so the camera must outlive
    // the pass.
    ASSERT_EQ(pass.Frustum, &camera->GetFrustum());
    EXPECT_EQ(pass.CameraOrientation, camera->GetWorldMatrix());
    EXPECT_EQ(pass.View.GetTranslation(), CVector3(0, 0, 600));

    using Containment = CFrustum::Containment;
    struct Row {
        CVector3 min, max;
        Containment expected;
    };
    // Seen from z = -600 the near plane lies at -590 and the far plane at 4400. At z = -500 the
    // view reaches about 77 to either side, so x = 1000 is far out. A box from -595 to -580
    // crosses the near plane.
    const Row rows[] = {
        {{-1, -1, -500}, {1, 1, -498}, Containment::Inside},
        {{0, 0, -595}, {0, 0, -595}, Containment::Outside},        // before the near plane
        {{0, 0, 4500}, {0, 0, 4500}, Containment::Outside},        // beyond the far plane
        {{1000, 0, -500}, {1000, 0, -500}, Containment::Outside},  // right of the view
        {{0, 0, -595}, {0, 0, -580}, Containment::Intersecting},
        {{-1000, -1, -500}, {1, 1, -500}, Containment::Intersecting},
    };
    for (const Row& row : rows)
        EXPECT_EQ(camera->GetFrustum().Classify(CBoundingBox(row.min, row.max)), row.expected)
            << row.min.ToString().ToUtf8();

    // A camera moved to NaN or scaled to nothing keeps its last view and frustum.
    const CMatrix44 view = camera->GetView();
    const CFrustumPlane top = camera->GetFrustum().GetPlane(CFrustum::kTop);
    for (const CSharedVector3& spoilt : {Vector(NAN, 0, 0), Vector(INFINITY, 0, 0)}) {
        camera->SetPosition(spoilt);
        Project(*camera, kWide, kWide, kWide);
        camera->SetupRenderPass(pass);
        EXPECT_EQ(camera->GetView(), view);
        EXPECT_EQ(camera->GetFrustum().GetPlane(CFrustum::kTop).Normal, top.Normal);
    }
    // The position is made valid again so that only the zero scale is at fault, since a matrix
    // scaled to nothing has no inverse. A view rebuilt from the origin would also differ from the
    // one saved at -600.
    camera->SetPosition(Vector(0, 0, 0));
    camera->SetScale(Vector(0, 0, 0));
    Project(*camera, kWide, kWide, kWide);
    camera->SetupRenderPass(pass);
    EXPECT_EQ(camera->GetView(), view);
}

TEST_F(CameraTest, AssignCopiesOtherCamerasOnlyAndTheFactoryMakesCamerasAndScenes)
{
    CCamera* camera = Make<CCamera>(u"camera");
    CCamera* other = Make<CCamera>(u"other");
    CDrawnNode* group = Make(u"group", kTypeGroup);
    EXPECT_EQ(ThrownCode([&] { camera->Assign(nullptr); }), kErrorComponent);
    other->SetFov(30);
    other->SetPivotAxesVisible(true);
    // A node of another type is ignored without an error, unlike null, which throws.
    camera->Assign(group);
    EXPECT_EQ(camera->GetName(), CString(u"camera"));
    camera->Assign(other);
    EXPECT_EQ(camera->GetName(), CString(u"other"));
    EXPECT_EQ(camera->GetFov(), 30);
    EXPECT_TRUE(camera->GetPivotAxes().Visible);

    CAsset* made = nullptr;
    CComponentFactory::Instance().CreateComponent(&m_Host, kTypeCamera, &made);
    // Ownership is taken before the first check, so a failing assertion does not leak the
    // component.
    std::unique_ptr<CAsset> owned(made);
    ASSERT_NE(made, nullptr);
    // The reference cast throws if the factory made another type, which fails the test.
    CCamera& fresh = dynamic_cast<CCamera&>(*made);
    EXPECT_EQ(*fresh.GetPosition(), CVector3(0, 0, -600));
    EXPECT_EQ(fresh.GetFov(), 60);
    EXPECT_EQ(fresh.GetClipNear(), 10);
    EXPECT_EQ(fresh.GetClipFar(), 5000);
    EXPECT_EQ(fresh.GetFogType(), 2);
    EXPECT_TRUE(fresh.IsAlwaysSubmitted());
    EXPECT_EQ(fresh.GetRenderItem()->GetRenderTag(), kRenderTagCamera);
    EXPECT_EQ(fresh.GetTypeName(), CString(u"Camera"));
}

}  // namespace
