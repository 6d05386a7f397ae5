// Image checks of the software renderers: scenes of real components walked as
// a frame does, drawn by the software context into memory, read back and
// compared with a PNG kept beside the test, plus pixels that follow from the
// scene itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "components/NodeDoubles.h"
#include "components/media/Image.h"
#include "components/model/PrimitiveModels.h"
#include "components/node/Camera.h"
#include "components/node/Layer.h"
#include "components/node/Light.h"
#include "components/node/Material.h"
#include "components/node/Scene.h"
#include "components/traversal/RenderPass.h"
#include "platform/raster/RasterCore.h"
#include "render/soft/SWRenderContext.h"
#include "render/soft/SoftImage.h"

namespace {

using namespace softtest;

constexpr int32_t kSize = 64;
constexpr WindowHandle kWindow = 1;

CSharedColor Color(float r, float g, float b, float a = 1.0f)
{
    return CSharedColor(new CColor(r, g, b, a));
}

// A scene with one layer and its camera, on a 64 x 64 software context.
class SWImageCheck : public NodeTest {
protected:
    void SetUp() override
    {
        NodeTest::SetUp();
        m_View = {0, 0, kSize, kSize};
        m_Context = std::make_unique<CSWRenderContext>(&CreateRasterCore);
        m_Context->Create(kWindow, {0, 0, kSize, kSize});
        m_Context->SetClipRect({0, 0, kSize, kSize});
        m_Scene = Make<CScene>(u"scene");
        m_Scene->SetBackgroundColor(Color(0.0f, 0.0f, 1.0f));
        m_Layer = Make<CLayer>(u"layer");
        m_Scene->AddChild(m_Layer);
        m_Camera = Make<CCamera>(u"camera");
        m_Camera->SetPosition(Vector(0.0f, 0.0f, -300.0f));
        m_Layer->AddChild(m_Camera);
    }

    CMaterial* AddMaterial(CModel& model, const CSharedColor& diffuse, float emissive)
    {
        CMaterial* material = Make<CMaterial>(u"material");
        material->SetSubsetIndex(0);
        material->SetDiffuse(diffuse);
        material->SetEmissivePower(emissive);
        model.AddChild(material);
        return material;
    }

    template <class Kind>
    Kind* AddPrimitive(int32_t resolution)
    {
        Kind* model = Make<Kind>(u"model");
        EXPECT_EQ(model->Generate(resolution, 0, 0), 0);
        m_Layer->AddChild(model);
        return model;
    }

    CRgbImage RenderFrames(int frames = 2)
    {
        for (int i = 0; i < frames; ++i) {
            Walk(*m_Scene);
            CRenderPass pass(*m_Context);
            m_Scene->Render(pass);
            m_Context->Render();
        }
        return ReadFrame(*m_Context, kSize, kSize);
    }

    std::unique_ptr<CSWRenderContext> m_Context;
    CScene* m_Scene = nullptr;
    CLayer* m_Layer = nullptr;
    CCamera* m_Camera = nullptr;
};

TEST_F(SWImageCheck, ARedEmissiveCubeOnABlueBackground)
{
    CBoxModel* cube = AddPrimitive<CBoxModel>(1);
    AddMaterial(*cube, Color(1.0f, 0.0f, 0.0f), 100.0f);
    cube->SetRotation(Angles(30.0f, 40.0f, 0.0f));
    const CRgbImage frame = RenderFrames();
    EXPECT_TRUE(Near(frame.At(32, 32), {255, 0, 0})) << Show(frame.At(32, 32));
    for (const auto& [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}})
        EXPECT_TRUE(Near(frame.At(x, y), {0, 0, 255})) << x << "," << y << " " << Show(frame.At(x, y));
    EXPECT_TRUE(MatchesExpected(frame, "SoftRedCube.png"));
    // The frame reached the window too.
    EXPECT_EQ(m_Context->GetPresentCount(), 2);
    EXPECT_EQ(m_Context->GetMemoryTarget().GetPixels()[32 * kSize + 32] & 0xFFFFFFu, 0xFF0000u);
}

// A plane facing the camera with a four-colour PNG as its one texture layer.
TEST_F(SWImageCheck, ATexturedQuadFromAPng)
{
    CPlaneModel* quad = AddPrimitive<CPlaneModel>(1);
    CMaterial* material = AddMaterial(*quad, Color(1.0f, 1.0f, 1.0f), 100.0f);
    material->SetCulling(0);
    ::CImage* image = Make<::CImage>(u"image");
    LoadPixels(*image->GetImageBuffer(), "SoftQuadrants.png");
    material->AddChild(image);
    const CRgbImage frame = RenderFrames();
    EXPECT_TRUE(MatchesExpected(frame, "SoftTexturedQuad.png"));
    EXPECT_TRUE(Near(frame.At(0, 0), {0, 0, 255})) << Show(frame.At(0, 0));
    // The quadrants' centres, a quarter of the quad in from each corner.
    const int32_t lo = 24;
    const int32_t hi = 39;
    EXPECT_TRUE(Near(frame.At(lo, lo), {255, 0, 0})) << Show(frame.At(lo, lo));
    EXPECT_TRUE(Near(frame.At(hi, lo), {0, 255, 0})) << Show(frame.At(hi, lo));
    EXPECT_TRUE(Near(frame.At(lo, hi), {255, 255, 0})) << Show(frame.At(lo, hi));
    EXPECT_TRUE(Near(frame.At(hi, hi), {255, 255, 255})) << Show(frame.At(hi, hi));
}

// A grey sphere lit from the upper left by one directional light: the lit
// side is brighter than the side turned away, and both stay grey.
TEST_F(SWImageCheck, ALitGreySphereWithOneDirectionalLight)
{
    CSphereModel* sphere = AddPrimitive<CSphereModel>(4);
    AddMaterial(*sphere, Color(0.6f, 0.6f, 0.6f), 0.0f);
    CLight* light = Make<CLight>(u"light");
    light->SetSource(3);
    light->SetDiffuse(Color(1.0f, 1.0f, 1.0f));
    light->SetRotation(Angles(-35.0f, 35.0f, 0.0f));
    m_Layer->AddChild(light);
    const CRgbImage frame = RenderFrames();
    EXPECT_TRUE(MatchesExpected(frame, "SoftLitSphere.png"));
    EXPECT_TRUE(Near(frame.At(0, 0), {0, 0, 255})) << Show(frame.At(0, 0));
    const Rgb lit = frame.At(28, 28);
    const Rgb dark = frame.At(38, 38);
    EXPECT_GT(lit[0], dark[0] + 20) << Show(lit) << " " << Show(dark);
    for (const Rgb& c : {lit, dark})
        EXPECT_TRUE(std::abs(c[0] - c[1]) <= 2 && std::abs(c[1] - c[2]) <= 2) << Show(c);
}

// A half-opaque red plane in front of an opaque green one, blended with the
// source's alpha: the overlap is half red, half green.
TEST_F(SWImageCheck, ATranslucentPlaneInFrontOfAnOpaqueOne)
{
    CPlaneModel* back = AddPrimitive<CPlaneModel>(1);
    AddMaterial(*back, Color(0.0f, 1.0f, 0.0f), 100.0f)->SetCulling(0);
    back->SetPosition(Vector(0.0f, 0.0f, 100.0f));
    back->SetScale(Vector(2.0f, 2.0f, 1.0f));
    CPlaneModel* front = AddPrimitive<CPlaneModel>(1);
    CMaterial* glass = AddMaterial(*front, Color(1.0f, 0.0f, 0.0f), 100.0f);
    glass->SetCulling(0);
    glass->SetOpacity(50.0f);
    glass->SetBlendMode(0);
    glass->SetZBufferWrite(2);
    const CRgbImage frame = RenderFrames();
    EXPECT_TRUE(MatchesExpected(frame, "SoftTranslucentPlanes.png"));
    EXPECT_TRUE(Near(frame.At(32, 32), {128, 127, 0}, 10)) << Show(frame.At(32, 32));
    EXPECT_TRUE(Near(frame.At(0, 0), {0, 0, 255})) << Show(frame.At(0, 0));
}

// A rectangle over the frame's edge copies only what lies inside; the rest of
// the destination keeps what it held.
TEST_F(SWImageCheck, ReadPixelsCopiesOnlyThePartOfTheRectangleInsideTheFrame)
{
    CPlaneModel* quad = AddPrimitive<CPlaneModel>(1);
    CMaterial* material = AddMaterial(*quad, Color(1.0f, 1.0f, 1.0f), 100.0f);
    material->SetCulling(0);
    ::CImage* image = Make<::CImage>(u"image");
    LoadPixels(*image->GetImageBuffer(), "SoftQuadrants.png");
    material->AddChild(image);
    RenderFrames();
    std::vector<uint32_t> whole(kSize * kSize);
    m_Context->ReadPixels(whole.data(), 0, 0, kSize, kSize);

    constexpr uint32_t kUntouched = 0x12345678u;
    struct Case {
        int32_t x, y, width, height;
    };
    for (const Case& c : {Case{48, 40, 32, 32}, Case{-8, -4, 16, 16}, Case{60, 60, 10, 3}, Case{64, 0, 8, 8},
                          Case{-20, 10, 8, 8}, Case{20, 20, 24, 24}}) {
        std::vector<uint32_t> out(static_cast<size_t>(c.width) * c.height, kUntouched);
        m_Context->ReadPixels(out.data(), c.x, c.y, c.width, c.height);
        int32_t inside = 0;
        for (int32_t row = 0; row < c.height; ++row)
            for (int32_t col = 0; col < c.width; ++col) {
                const int32_t fx = c.x + col, fy = c.y + row;
                const uint32_t got = out[static_cast<size_t>(row) * c.width + col];
                if (fx >= 0 && fy >= 0 && fx < kSize && fy < kSize) {
                    ++inside;
                    ASSERT_EQ(got, whole[static_cast<size_t>(fy) * kSize + fx]) << fx << "," << fy;
                } else {
                    ASSERT_EQ(got, kUntouched) << fx << "," << fy;
                }
            }
        const int32_t w = std::max(0, std::min(c.x + c.width, kSize) - std::max(c.x, 0));
        const int32_t h = std::max(0, std::min(c.y + c.height, kSize) - std::max(c.y, 0));
        EXPECT_EQ(inside, w * h);
    }
}

}  // namespace
