// Image checks of the OpenGL renderers: scenes of real components walked as a
// frame does, drawn by the OpenGL context on the headless binding (Mesa's
// software rasteriser), read back and compared with a PNG kept beside the
// test. A failing comparison writes the actual frame and a difference image
// into the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "components/NodeDoubles.h"
#include "components/media/Image.h"
#include "components/model/ModelBuffer.h"
#include "components/model/PrimitiveModels.h"
#include "components/node/Camera.h"
#include "components/node/Layer.h"
#include "components/node/Light.h"
#include "components/node/Material.h"
#include "components/node/Scene.h"
#include "components/text/Text.h"
#include "components/traversal/RenderPass.h"
#include "foundation/ScratchDirectory.h"
#include "foundation/settings/MemoryRegistryStore.h"
#include "foundation/settings/RegistrySettings.h"
#include "media/fonts/FontCache.h"
#include "media/fonts/FontCatalogue.h"
#include "media/fonts/FontTestSupport.h"
#include "platform/gl/EglHeadlessGLBinding.h"
#include "render/ImageCheck.h"
#include "render/NoDriverThreads.h"
#include "render/gl/WGLRenderContext.h"

namespace {

constexpr int32_t kSize = 64;
constexpr WindowHandle kWindow = 1;
using imagecheck::CRgbImage;
using imagecheck::Near;
using imagecheck::Rgb;
using imagecheck::Show;

constexpr const char* kPngFolder = "tests/render/gl";

CRgbImage ReadFrame(CRenderContext& context)
{
    std::vector<uint8_t> bgra(static_cast<size_t>(kSize) * kSize * 4);
    context.ReadPixels(bgra.data(), 0, 0, kSize, kSize);
    CRgbImage image{kSize, kSize, std::vector<uint8_t>(static_cast<size_t>(kSize) * kSize * 3)};
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x) {
            const uint8_t* in = &bgra[(static_cast<size_t>(kSize - 1 - y) * kSize + x) * 4];
            uint8_t* out = &image.rgb[(static_cast<size_t>(y) * kSize + x) * 3];
            out[0] = in[2], out[1] = in[1], out[2] = in[0];
        }
    return image;
}

void LoadPixels(CImageBuffer& buffer, const std::string& name)
{
    imagecheck::LoadPixels(buffer, kPngFolder, name);
}

::testing::AssertionResult MatchesExpected(const CRgbImage& actual, const std::string& name, int tolerance = 8,
                                           double allowedShare = 0.01)
{
    return imagecheck::MatchesExpected(actual, kPngFolder, name, tolerance, allowedShare);
}

CSharedColor Color(float r, float g, float b, float a = 1.0f)
{
    return CSharedColor(new CColor(r, g, b, a));
}

// A scene with one layer and its camera, on a 64 x 64 OpenGL context.
class GLImageCheck : public NodeTest {
protected:
    void SetUp() override
    {
        NodeTest::SetUp();
        KeepMesaOnTheDrawingThread();
        m_View = {0, 0, kSize, kSize};
        m_Context = std::make_unique<CWGLRenderContext>(0, CreateEglHeadlessGLBinding());
        m_Context->Create(kWindow, m_View);
        m_Context->SetClipRect(m_View);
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
    Kind* AddPrimitive(int32_t resolution, int32_t sides = 0)
    {
        Kind* model = Make<Kind>(u"model");
        EXPECT_EQ(model->Generate(resolution, 0, sides), 0);
        m_Layer->AddChild(model);
        return model;
    }

    // Walks and draws frames, as the player's frame does, and reads the last back.
    CRgbImage RenderFrames(int frames = 2)
    {
        for (int i = 0; i < frames; ++i) {
            Walk(*m_Scene);
            CRenderPass pass(*m_Context);
            m_Scene->Render(pass);
            m_Context->Render();
        }
        return ReadFrame(*m_Context);
    }

    std::unique_ptr<CWGLRenderContext> m_Context;
    CScene* m_Scene = nullptr;
    CLayer* m_Layer = nullptr;
    CCamera* m_Camera = nullptr;
};

TEST_F(GLImageCheck, ARedEmissiveCubeOnABlueBackground)
{
    CBoxModel* cube = AddPrimitive<CBoxModel>(1);
    AddMaterial(*cube, Color(1.0f, 0.0f, 0.0f), 100.0f);
    cube->SetRotation(Angles(30.0f, 40.0f, 0.0f));
    const CRgbImage frame = RenderFrames();
    EXPECT_TRUE(Near(frame.At(32, 32), {255, 0, 0})) << Show(frame.At(32, 32));
    for (const auto& [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}})
        EXPECT_TRUE(Near(frame.At(x, y), {0, 0, 255})) << x << "," << y << " " << Show(frame.At(x, y));
    EXPECT_TRUE(MatchesExpected(frame, "RedCube.png"));

    // The camera moved right: the cube moves left and the centre shows the background.
    m_Camera->SetPosition(Vector(120.0f, 0.0f, -300.0f));
    const CRgbImage moved = RenderFrames(1);
    EXPECT_TRUE(Near(moved.At(32, 32), {0, 0, 255})) << Show(moved.At(32, 32));
    EXPECT_TRUE(Near(moved.At(14, 32), {255, 0, 0})) << Show(moved.At(14, 32));
}

// A plane facing the camera with a four-colour PNG as its one texture layer;
// new pixels in the image buffer show in the next frame.
TEST_F(GLImageCheck, ATexturedQuadFromAPngAndItsPixelsChangedBetweenFrames)
{
    CPlaneModel* quad = AddPrimitive<CPlaneModel>(1);
    CMaterial* material = AddMaterial(*quad, Color(1.0f, 1.0f, 1.0f), 100.0f);
    material->SetCulling(0);
    ::CImage* image = Make<::CImage>(u"image");
    LoadPixels(*image->GetImageBuffer(), "Quadrants.png");
    material->AddChild(image);
    const CRgbImage frame = RenderFrames();
    EXPECT_TRUE(MatchesExpected(frame, "TexturedQuad.png"));
    EXPECT_TRUE(Near(frame.At(0, 0), {0, 0, 255})) << Show(frame.At(0, 0));
    // The quadrants' centres, a quarter of the quad in from each corner.
    const int32_t lo = 24;
    const int32_t hi = 39;
    EXPECT_TRUE(Near(frame.At(lo, lo), {255, 0, 0})) << Show(frame.At(lo, lo));
    EXPECT_TRUE(Near(frame.At(hi, lo), {0, 255, 0})) << Show(frame.At(hi, lo));
    EXPECT_TRUE(Near(frame.At(lo, hi), {255, 255, 0})) << Show(frame.At(lo, hi));
    EXPECT_TRUE(Near(frame.At(hi, hi), {255, 255, 255})) << Show(frame.At(hi, hi));

    LoadPixels(*image->GetImageBuffer(), "RedCube.png");
    const CRgbImage changed = RenderFrames(1);
    EXPECT_FALSE(Near(changed.At(lo, lo), frame.At(lo, lo))) << Show(changed.At(lo, lo));
}

// A grey sphere lit from the upper left by one directional light: the lit
// side is brighter than the side turned away, and both stay grey.
TEST_F(GLImageCheck, ALitGreySphereWithOneDirectionalLight)
{
    CSphereModel* sphere = AddPrimitive<CSphereModel>(4);
    AddMaterial(*sphere, Color(0.6f, 0.6f, 0.6f), 0.0f);
    CLight* light = Make<CLight>(u"light");
    light->SetSource(3);
    light->SetDiffuse(Color(1.0f, 1.0f, 1.0f));
    light->SetRotation(Angles(-35.0f, 35.0f, 0.0f));
    m_Layer->AddChild(light);
    const CRgbImage frame = RenderFrames();
    EXPECT_TRUE(MatchesExpected(frame, "LitSphere.png"));
    EXPECT_TRUE(Near(frame.At(0, 0), {0, 0, 255})) << Show(frame.At(0, 0));
    const Rgb lit = frame.At(28, 28);
    const Rgb dark = frame.At(38, 38);
    EXPECT_GT(lit[0], dark[0] + 20) << Show(lit) << " " << Show(dark);
    for (const Rgb& c : {lit, dark})
        EXPECT_TRUE(std::abs(c[0] - c[1]) <= 2 && std::abs(c[1] - c[2]) <= 2) << Show(c);
}

// A half-opaque red plane in front of an opaque green one, blended with the
// source's alpha: the overlap is half red, half green.
TEST_F(GLImageCheck, ATranslucentPlaneInFrontOfAnOpaqueOne)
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
    EXPECT_TRUE(MatchesExpected(frame, "TranslucentPlanes.png"));
    EXPECT_TRUE(Near(frame.At(32, 32), {128, 127, 0}, 10)) << Show(frame.At(32, 32));
    EXPECT_TRUE(Near(frame.At(0, 0), {0, 0, 255})) << Show(frame.At(0, 0));
}

// A mesh of 70,000 vertices whose one triangle uses the last three: its
// indices need 32 bits, and drawn as 16-bit ones they would wrap to vertices
// at the origin and draw nothing.
TEST_F(GLImageCheck, AMeshBeyondSixteenBitIndicesDrawsItsFarVertices)
{
    constexpr int32_t kVertices = 70000;
    std::vector<CModelVertex> vertices(static_cast<size_t>(kVertices));
    vertices[kVertices - 3].Position = CVector3(-60, -60, 0);
    vertices[kVertices - 2].Position = CVector3(0, 60, 0);
    vertices[kVertices - 1].Position = CVector3(60, -60, 0);
    const int32_t face[3] = {kVertices - 3, kVertices - 2, kVertices - 1};
    CModel* model = Make<CModel>(u"large");
    CModelBuffer& buffer = *model->GetBuffer();
    buffer.SetGeometry(3, face, kVertices, vertices.data());
    buffer.AddSubset(ModelSubset{nullptr, 0, 1});
    ASSERT_TRUE(buffer.GetModelData().HasWideIndices());
    CMaterial* material = AddMaterial(*model, Color(1.0f, 0.0f, 0.0f), 100.0f);
    material->SetCulling(0);
    m_Layer->AddChild(model);
    const CRgbImage frame = RenderFrames(1);
    EXPECT_TRUE(Near(frame.At(32, 36), {255, 0, 0})) << Show(frame.At(32, 36));
    EXPECT_TRUE(Near(frame.At(0, 0), {0, 0, 255})) << Show(frame.At(0, 0));
}

// A host with a font cache, for texts.
class CFontHost : public CEventHost {
public:
    CFontCache* GetFontCache() override { return cache; }
    CFontCache* cache = nullptr;
};

// Texts find their fonts in a folder of their own ("Arial.ttf" is DejaVu Sans).
class GLTextImageCheck : public GLImageCheck {
protected:
    static void SetUpTestSuite()
    {
        s_Folder = new CScratchDirectory;
        std::filesystem::copy_file(fonttest::kDejaVuFolder + "DejaVuSans.ttf", s_Folder->Of("Arial.ttf"));
        ::setenv("ZM_FONTS_DIR", s_Folder->Path().c_str(), 1);
        SetRegistryStore(std::make_shared<CMemoryRegistryStore>());
    }
    static void TearDownTestSuite()
    {
        SetRegistryStore(nullptr);
        ::unsetenv("ZM_FONTS_DIR");
        delete s_Folder;
    }
    void SetUp() override
    {
        GLImageCheck::SetUp();
        m_Cache = std::make_unique<CFontCache>(m_Catalogue);
        m_FontHost.cache = m_Cache.get();
        if (!GetFontCatalogue().IsLoaded())
            GetFontCatalogue().Load();
    }

    static inline CScratchDirectory* s_Folder = nullptr;
    CFontCatalogue m_Catalogue;
    std::unique_ptr<CFontCache> m_Cache;
    CFontHost m_FontHost;
    std::unique_ptr<CText> m_Text;
};

// "Hello" in white on the blue background, under an orthographic camera.
TEST_F(GLTextImageCheck, HelloInWhite)
{
    m_Camera->SetOrthographic(true);
    m_Text = std::make_unique<CText>();
    m_Text->Initialize(&m_FontHost);
    m_Text->SetTextString(CString(u"Hello"));
    m_Text->SetSize(12.0f);
    // The text starts at its origin: moved left to centre it.
    m_Text->SetPosition(Vector(-18.0f, 0.0f, 0.0f));
    m_Layer->AddChild(m_Text.get());
    const CRgbImage frame = RenderFrames();
    m_Layer->RemoveChild(m_Text.get());
    EXPECT_TRUE(MatchesExpected(frame, "HelloText.png", 8, 0.02));
    EXPECT_TRUE(Near(frame.At(0, 0), {0, 0, 255})) << Show(frame.At(0, 0));
    EXPECT_TRUE(Near(frame.At(63, 63), {0, 0, 255})) << Show(frame.At(63, 63));
    // Some pixels of the middle row carry the white of the letters.
    int white = 0;
    for (int32_t x = 0; x < kSize; ++x)
        white += Near(frame.At(x, 32), {255, 255, 255}, 40) ? 1 : 0;
    EXPECT_GT(white, 2);
}

}  // namespace
