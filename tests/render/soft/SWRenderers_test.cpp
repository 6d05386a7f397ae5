// The software renderers' own rules, seen through a rasteriser that notes the
// state calls they make.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "components/NodeDoubles.h"
#include "components/media/Image.h"
#include "components/node/Layer.h"
#include "components/node/Light.h"
#include "components/node/Material.h"
#include "foundation/ThrownCode.h"
#include "platform/raster/RasterCore.h"
#include "render/LayerBatch.h"
#include "render/soft/RasterizerBinding.h"
#include "render/soft/SWAssetRenderers.h"
#include "render/soft/SWModelRenderer.h"
#include "render/soft/SWRenderState.h"
#include "render/soft/SWTexture.h"
#include "render/soft/SWVertexBuffer.h"
#include "render/soft/SoftImage.h"

namespace {

// What the renderers last asked of the rasteriser. The value -1 means the call has not been made,
// which keeps it apart from a real 0, and boundStages keeps the order of the binds.
struct Noted {
    int32_t zWrite = -1;
    int32_t blend = -1;  // 1 enabled, 0 disabled
    int32_t viewport[4] = {-1, -1, -1, -1};
    std::vector<int32_t> boundStages;
};
// Global because the cores are made by a plain factory function, which has no way to reach the
// fixture. SetUp resets it for each test.
Noted g_Noted;

// Depth writes and textures are noted and then passed on to the real core. Blending and the
// viewport are noted and go no further, so this core is for checking state calls, not for drawing
// pictures.
class CNotingCore : public CRasterCore {
public:
    void SetZWrite(int32_t write) override
    {
        g_Noted.zWrite = write;
        CRasterCore::SetZWrite(write);
    }
    void BlendEnable() override { g_Noted.blend = 1; }
    void BlendDisable() override { g_Noted.blend = 0; }
    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        g_Noted.viewport[0] = x, g_Noted.viewport[1] = y, g_Noted.viewport[2] = width, g_Noted.viewport[3] = height;
    }
    void SetTexture(int32_t stage, int32_t format, int32_t width, int32_t height, const void* pixels) override
    {
        // Unbinding a stage arrives through the same call and must not count as a use of the
        // stage.
        if (format != RasterCode::kTextureUnbind)
            g_Noted.boundStages.push_back(stage);
        CRasterCore::SetTexture(stage, format, width, height, pixels);
    }
};

std::unique_ptr<ISoftRasterizer> MakeNotingCore()
{
    return std::make_unique<CNotingCore>();
}

CSharedColor Color(float r, float g, float b)
{
    return CSharedColor(new CColor(r, g, b, 1.0f));
}

class SWRenderersTest : public NodeTest {
protected:
    void SetUp() override
    {
        NodeTest::SetUp();
        // Cleared before each test, or state noted by the previous one could satisfy a check.
        g_Noted = {};
        m_Binding.Start();
    }

    ISoftRasterizer& Rasterizer() { return m_Binding.Rasterizer(); }

    ::CImage* AddImage(CMaterial& material, int32_t width, int32_t height, int32_t mappingType = 0)
    {
        ::CImage* image = Make<::CImage>(u"image");
        // Opaque white, four bytes a pixel, which is also why the pitch below is width * 4.
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0xFF);
        ImagePixelFormat format;
        format.formatCode = kImageFormatRGBA;
        format.width = width;
        format.height = height;
        format.pitch = width * 4;
        image->GetImageBuffer()->SetPixels(format, pixels.data(), true);
        image->SetMappingType(mappingType);
        material.AddChild(image);
        return image;
    }

    // Declared before the binding so that it is constructed first and destroyed last. The lock is
    // therefore held for the whole test, as each call of Rasterizer() requires.
    CRasterizerLock m_Lock;
    CRasterizerBinding m_Binding{&MakeNotingCore};
    SWRenderState m_State;
};

TEST_F(SWRenderersTest, LightAttenuationClampsEachFactorAndCountsNaNAsTheLowest)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float brightness, linear, exp;
        CVector3 expected;
    };
    // The expected values fit factors held between 0.1 and 200, then turned into 100 / brightness,
    // linear / 10000 and exp / 10000000. Brightness 500 counts as 200 and gives 0.5; brightness 0
    // counts as 0.1 and gives 1000. NaN must give the same results as 0, because it would
    // otherwise slip through comparisons and spoil each lit vertex.
    for (const Case& c : {Case{100, 10, 10, {1.0f, 0.001f, 0.000001f}}, Case{0.0f, 0.0f, 0.0f, {1000, 1e-5f, 1e-8f}},
                          Case{500, 500, 500, {0.5f, 0.02f, 2e-5f}}, Case{nan, nan, nan, {1000, 1e-5f, 1e-8f}}}) {
        const CVector3 a = ComputeSWLightAttenuation(c.brightness, c.linear, c.exp);
        EXPECT_FLOAT_EQ(a.x, c.expected.x) << c.brightness;
        EXPECT_FLOAT_EQ(a.y, c.expected.y) << c.linear;
        EXPECT_FLOAT_EQ(a.z, c.expected.z) << c.exp;
    }
}

// Emissive plus a directional light from straight ahead; a channel over 1
// is clamped on its own.
TEST_F(SWRenderersTest, TheVertexCallbackLightsByDirectionAndClampsPerChannel)
{
    CMaterial* material = Make<CMaterial>(u"material");
    material->SetDiffuse(Color(1.0f, 0.5f, 0.0f));
    material->SetAmbient(Color(0.0f, 0.0f, 0.0f));
    material->SetEmissivePower(50.0f);
    CLight* light = Make<CLight>(u"light");
    light->SetSource(0);
    light->SetDiffuse(Color(1.0f, 1.0f, 1.0f));
    light->SetAmbient(Color(0.0f, 0.0f, 0.0f));
    RenderItem item{light->GetRenderItem(), nullptr};
    CMatrix44 world;  // looks along +z
    item.transform = &world;
    DrawSWLight(item, 0, m_State);
    DrawSWLight(item, 8, m_State);  // past the eight slots: ignored
    m_State.material = material;
    // The callback is a plain function, so it finds the rasteriser through this global and the
    // lights and material through the user data. Both must be set before a vertex is lit, and the
    // global is cleared at the end because the rasteriser goes away with the fixture.
    SetSWLightingRasterizer(&Rasterizer());
    Rasterizer().SetVertexCallbackUserData(&m_State);

    const float position[3] = {0, 0, 0};
    const float cameraXY[2] = {0, 0};
    RasterVertexRecord facing;
    // The light travels along +z, so a normal along -z meets it head on and takes its full
    // strength. Green then becomes 0.75 * 255 = 191, or 0xBF.
    facing.normal[2] = -1.0f;  // towards the light
    facing.position = position;
    SWLightVertex(&facing, cameraXY);
    // red 0.5 + 1 clamped to 1, green 0.25 + 0.5, blue 0
    EXPECT_EQ(facing.diffuse & 0xFFFFFFu, 0xFFBF00u);

    RasterVertexRecord away;
    // Turned away from the light, the vertex keeps its emissive part alone: red 0.5 and green
    // 0.25, which round to 0x80 and 0x40. A negative angle term must not darken it further.
    away.normal[2] = 1.0f;
    SWLightVertex(&away, cameraXY);
    EXPECT_EQ(away.diffuse & 0xFFFFFFu, 0x804000u);
    SetSWLightingRasterizer(nullptr);
}

TEST_F(SWRenderersTest, DepthWriteAndBlendingFollowTheMaterialAndTheModelOpacity)
{
    CSWTextureManager textures(m_Binding);
    CMaterial* material = Make<CMaterial>(u"material");
    material->SetZBufferWrite(2);
    // At half opacity the model must blend and leave the depth buffer alone, or it would hide what
    // is drawn behind it later. The same material at full opacity writes depth and does not blend.
    ASSERT_TRUE(SetupSWMaterial(Rasterizer(), *material, textures, 0.5f, m_State));
    EXPECT_EQ(g_Noted.zWrite, 0);
    EXPECT_EQ(g_Noted.blend, 1);
    // Clears the images of the previous setup so that the next one starts from an empty state.
    m_State.ResetImages();
    ASSERT_TRUE(SetupSWMaterial(Rasterizer(), *material, textures, 1.0f, m_State));
    EXPECT_EQ(g_Noted.zWrite, RasterCode::kZWriteOn);
    EXPECT_EQ(g_Noted.blend, 0);
    material->SetFillMode(2);
    m_State.ResetImages();
    // This fill mode makes the setup refuse the material, so a caller has to look at the result
    // before drawing.
    EXPECT_FALSE(SetupSWMaterial(Rasterizer(), *material, textures, 1.0f, m_State));
}

// Two stages at most; a bump map takes none.
TEST_F(SWRenderersTest, AMaterialUsesTheFirstTwoUsableImages)
{
    CSWTextureManager textures(m_Binding);
    CMaterial* material = Make<CMaterial>(u"material");
    ::CImage* bump = AddImage(*material, 8, 8, 8);
    ::CImage* first = AddImage(*material, 8, 8);
    ::CImage* second = AddImage(*material, 8, 8);
    // A third usable image, for which no stage is left.
    AddImage(*material, 8, 8);
    // The bump map is the material's first child, so the setup has to step over it without using
    // up stage 0; otherwise the second plain image would lose its place.
    ASSERT_TRUE(SetupSWMaterial(Rasterizer(), *material, textures, 1.0f, m_State));
    EXPECT_EQ(m_State.imageCount, 2);
    EXPECT_EQ(m_State.images[0], first);
    EXPECT_EQ(m_State.images[1], second);
    EXPECT_NE(m_State.images[0], bump);
    EXPECT_EQ(g_Noted.boundStages, (std::vector<int32_t>{0, 1}));
    // The stage counter ends one past the last stage bound.
    EXPECT_EQ(m_State.stage, 2);
}

TEST_F(SWRenderersTest, TheLayerViewportIsRelativeToTheClipRectangle)
{
    CLayer* layer = Make<CLayer>(u"layer");
    // Set before the walk, because the walk works out the layer's rectangle from this view.
    m_View = {0, 0, 100, 80};
    Walk(*layer);
    LayerBatch batch(RenderItem{layer->GetRenderItem(), nullptr});
    const CPixelRect own = layer->GetLayerRect();
    // The frame buffer begins at the clip rectangle's corner, so that corner is subtracted from
    // the layer's position. A layer at left 0 gets x = -10, which means a viewport may begin
    // outside the buffer. The size is not reduced by the clip.
    DrawSWLayer(Rasterizer(), batch, {10, 20, 90, 70});
    EXPECT_EQ(g_Noted.viewport[0], own.left - 10);
    EXPECT_EQ(g_Noted.viewport[1], own.top - 20);
    EXPECT_EQ(g_Noted.viewport[2], own.right - own.left);
}

TEST_F(SWRenderersTest, MipmappedTexturesStopAtASideOfTwoAndSidesMustBePowersOfTwo)
{
    CImageBuffer image;
    std::vector<uint8_t> pixels(256 * 64 * 4, 0x80);
    ImagePixelFormat format;
    format.formatCode = kImageFormatRGBA;
    format.width = 256;
    format.height = 64;
    format.pitch = 256 * 4;
    image.SetPixels(format, pixels.data(), true);
    image.SetMipMapMode(1);
    CSWTexture texture(m_Binding);
    texture.Create(image, 0);
    // Both sides halve until the shorter one is 2: 256x64, 128x32, 64x16, 32x8, 16x4 and 8x2 make
    // six levels. The last valid index is therefore 5, and asking for 6 gives null.
    EXPECT_EQ(texture.GetLevelCount(), 6);
    EXPECT_NE(texture.GetLevel(5), nullptr);
    EXPECT_EQ(texture.GetLevel(6), nullptr);
    texture.Apply(0);

    // Pixels written directly (text, video) keep their size.
    CTextImageBuffer text;
    format.width = 100;
    format.pitch = 400;
    std::vector<uint8_t> odd(100 * 64 * 4, 0x80);
    text.WriteRawPixels(format, odd.data());
    // A width of 100 is not a power of two, and as the pixels were not resized on the way in, the
    // texture has to refuse them with an exception.
    EXPECT_EQ(ThrownCode([&] { texture.Recreate(text, 0); }), kErrorGeneric);
}

TEST_F(SWRenderersTest, VerticesTakeTheSoftwareFormWithTheirVNegated)
{
    CSWVertexBuffer buffer(m_Binding);
    CModelVertex vertex;
    vertex.Position = CVector3(1, 2, 3);
    vertex.Normal = CVector3(0, 0, -1);
    vertex.TexCoord = CVector2(0.25f, 0.75f);
    // Room for exactly one vertex, so that the second Append at the end finds the buffer full and
    // returns false.
    buffer.Allocate(1);
    int32_t first = -1;
    ASSERT_TRUE(buffer.Append(1, &vertex, first));
    EXPECT_EQ(buffer.GetCapacity(), 1);
    // A vertex is nine 32-bit words: texture coordinates in 0 and 1, normal in 2 to 4, colour in 5
    // and position in 6 to 8. The float words are read back by their bits.
    const uint32_t* words = buffer.GetVertexWords(0);
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(std::bit_cast<float>(words[0]), 0.25f);
    EXPECT_EQ(std::bit_cast<float>(words[1]), -0.75f);
    EXPECT_EQ(std::bit_cast<float>(words[4]), -1.0f);
    // The source vertex was given no colour, and the software form fills in opaque white.
    EXPECT_EQ(words[5], 0xFFFFFFFFu);
    EXPECT_EQ(std::bit_cast<float>(words[8]), 3.0f);
    // Full after its one page.
    EXPECT_FALSE(buffer.Append(1, &vertex, first));
}

}  // namespace
