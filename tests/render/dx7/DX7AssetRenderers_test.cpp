/*
 * Checks how lights, layers, materials and bump images turn into Direct3D 7 values, device state
 * and pixels. The first test calls the conversion functions directly, with no device. The others
 * build a small scene under the fixture's layer, draw a frame, then look at the pixels read back
 * or ask the device for its state. Device state outlasts the frame, so such a query sees the value
 * set last; each scene is therefore kept small enough for that value to be the one in question.
 */
#include "render/dx7/DX7AssetRenderers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "components/media/Image.h"
#include "components/model/PrimitiveModels.h"
#include "components/node/Light.h"
#include "components/node/Material.h"
#include "render/DuDvPixels.h"
#include "render/dx7/DX7Fixture.h"
#include "render/dx7/DX7TextureManager.h"

namespace {

using dx7test::Color;
using dx7test::DX7SceneTest;
using imagecheck::Near;
using imagecheck::Show;

TEST(DX7LightValues, AttenuationConeAndDirectionFollowTheLightsValues)
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    // A second value of 0 still gives a finite attenuation, 1000; raising it to 1000 brings the
    // attenuation down to 0.5.
    EXPECT_FLOAT_EQ(MakeDX7Light({3, 0.0f, 0.0f, 0.0f, 0.0f}, identity).attenuation0, 1000.0f);
    EXPECT_FLOAT_EQ(MakeDX7Light({3, 1000.0f, 0.0f, 0.0f, 0.0f}, identity).attenuation0, 0.5f);
    EXPECT_FLOAT_EQ(MakeDX7Light({3, 1.0f, 0.0f, 0.0f, 0.0f}, identity).attenuation1, 0.1f * 0.0001f);
    EXPECT_FLOAT_EQ(MakeDX7Light({3, 1.0f, 500.0f, 500.0f, 0.0f}, identity).attenuation2, 200.0f * 1e-7f);
    // The cone angle goes in as degrees and comes out as radians held to 0..pi: 200 degrees gives
    // pi, and -10 below gives 0.
    const DX7Light wide = MakeDX7Light({2, 1.0f, 0.0f, 0.0f, 200.0f}, identity);
    EXPECT_EQ(wide.type, DX7LightType::Spot);
    EXPECT_FLOAT_EQ(wide.phi, 3.1415927f);
    EXPECT_FLOAT_EQ(MakeDX7Light({2, 1.0f, 0.0f, 0.0f, -10.0f}, identity).phi, 0.0f);
    const DX7Light point = MakeDX7Light({1, 1.0f, 0.0f, 0.0f, 0.0f}, identity);
    EXPECT_EQ(point.type, DX7LightType::Point);
    // The position comes from the matrix's last row, elements 12 to 14, here 5, 6, 7.
    EXPECT_FLOAT_EQ(point.position.x, 5.0f);
    EXPECT_FLOAT_EQ(point.position.z, 7.0f);
    // A source number outside the handled ones falls back to a directional light.
    EXPECT_EQ(MakeDX7Light({7, 1.0f, 0.0f, 0.0f, 0.0f}, identity).type, DX7LightType::Directional);
    // A zero third row shines along +Z.
    const float flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const DX7Light along = MakeDX7Light({3, 1.0f, 0.0f, 0.0f, 0.0f}, flat);
    EXPECT_FLOAT_EQ(along.direction.z, 1.0f);
    // Channels are clamped to 0..1 before packing as ARGB: 1.5 becomes FF, -1 becomes 00, and 0.5
    // (127.5 of 255) rounds up to 80.
    EXPECT_EQ(ToD3DColor(1.5f, 0.5f, -1.0f, 1.0f), 0xFFFF8000u);
}

TEST_F(DX7SceneTest, ALayerPaintsItsColourOnlyWhenItPaintsItsBackground)
{
    m_Layer->SetColor(Color(1.0f, 0.0f, 0.0f));
    // With false the scene's blue stays visible at the centre; with true the layer's red covers
    // it.
    m_Layer->SetBackgroundTransparent(false);
    EXPECT_TRUE(Near(RenderFrames(1).At(32, 32), {0, 0, 255}));
    m_Layer->SetBackgroundTransparent(true);
    const imagecheck::CRgbImage frame = RenderFrames(1);
    EXPECT_TRUE(Near(frame.At(32, 32), {255, 0, 0})) << Show(frame.At(32, 32));
    // A layer without area: its viewport is empty and its clear touches nothing.
    m_Layer->SetWidth(0.0f);
    // The flag is still true here, so red would show if the clear ignored the empty viewport.
    const imagecheck::CRgbImage empty = RenderFrames(1);
    EXPECT_TRUE(Near(empty.At(32, 32), {0, 0, 255})) << Show(empty.At(32, 32));
}

TEST_F(DX7SceneTest, LightsBeyondTheDevicesLimitAreSkipped)
{
    const uint32_t limit = m_Context->GetDeviceRecord().deviceDesc.maxActiveLights;
    // A limit of 0 would make the unsigned limit - 1 below wrap around.
    ASSERT_GT(limit, 0u);
    // Two lights too many: with a limit of 8, ten lights compete for slots 0 to 7.
    for (uint32_t i = 0; i < limit + 2; ++i)
        m_Layer->AddChild(Make<CLight>(u"light"));
    RenderFrames(1);
    bool on = false;
    EXPECT_EQ(m_Context->GetDevice()->GetLightEnable(limit - 1, on), kDDOk);
    EXPECT_TRUE(on);
    EXPECT_EQ(m_Context->GetDevice()->GetLightEnable(limit, on), kDDErrInvalidParams);  // never set
}

TEST_F(DX7SceneTest, DepthWritesStopOnceAMaterialOfZBufferWriteTwoTurnsTranslucent)
{
    CBoxModel* cube = Make<CBoxModel>(u"cube");
    ASSERT_EQ(cube->Generate(1, 0, 0), 0);
    CMaterial* material = Make<CMaterial>(u"material");
    material->SetSubsetIndex(0);
    material->SetDiffuse(Color(1.0f, 0.0f, 0.0f));
    material->SetZBufferWrite(2);
    material->SetCulling(1);
    cube->AddChild(material);
    m_Layer->AddChild(cube);
    RenderFrames(1);
    IDX7Device& device = *m_Context->GetDevice();
    uint32_t value = 0;
    device.GetRenderState(kRSZWriteEnable, value);
    EXPECT_EQ(value, 1u);
    device.GetRenderState(kRSCullMode, value);
    EXPECT_EQ(value, kD3DCullCW);
    // Only the opacity changes between the two frames, so it alone accounts for the different
    // depth-write state.
    material->SetOpacity(50.0f);
    RenderFrames(1);
    device.GetRenderState(kRSZWriteEnable, value);
    EXPECT_EQ(value, 0u);
    device.GetRenderState(kRSAlphaBlendEnable, value);
    EXPECT_EQ(value, 1u);
    device.GetRenderState(kRSTextureFactor, value);
    // The opacity travels in the texture factor's top byte: 50 percent of 255 is 127.5, rounded to
    // 128.
    EXPECT_EQ(value >> 24, 128u);
}

// A bump image takes a bump stage with its matrix (identity) and its
// luminance scale and offset on its own stage, here stage 0, where the
// device reads them; the colour image after it modulates on stage 1. Its
// texture is a du/dv surface holding the image's packed pairs, two bytes
// each: every pair differs, so a wrong stride shows.
TEST_F(DX7SceneTest, ABumpImageTakesABumpStageAndADuDvSurfaceOfItsPairs)
{
    CPlaneModel* quad = Make<CPlaneModel>(u"quad");
    ASSERT_EQ(quad->Generate(1, 0, 0), 0);
    CMaterial* material = Make<CMaterial>(u"material");
    material->SetSubsetIndex(0);
    quad->AddChild(material);
    m_Layer->AddChild(quad);
    constexpr int32_t kSide = 8;
    std::vector<DuDvPair> pairs;
    // Texel i holds (i, -i); i ends at 63, so both halves fit a signed byte.
    for (int32_t i = 0; i < kSide * kSide; ++i)
        pairs.emplace_back(static_cast<int8_t>(i), static_cast<int8_t>(-i));
    ::CImage* bump = Make<::CImage>(u"bump");
    SetDuDvPixels(*bump->GetImageBuffer(), kSide, pairs);
    bump->SetMappingType(8);
    material->AddChild(bump);
    ::CImage* colour = Make<::CImage>(u"colour");
    SetDuDvPixels(*colour->GetImageBuffer(), kSide, pairs);
    material->AddChild(colour);
    RenderFrames(1);

    IDX7Device& device = *m_Context->GetDevice();
    const auto state = [&](uint32_t stage, uint32_t name) {
        uint32_t value = 0;
        device.GetTextureStageState(stage, name, value);
        return value;
    };
    // Stage states are 32-bit integers, so float values are compared by bit pattern: 1.0f is
    // 0x3F800000.
    const auto bits = [](float value) { return std::bit_cast<uint32_t>(value); };
    EXPECT_EQ(state(0, kTSSColorOp), kTopBumpEnvMapLuminance);
    EXPECT_EQ(state(0, kTSSBumpEnvMat00), bits(1.0f));
    EXPECT_EQ(state(0, kTSSBumpEnvMat01), bits(0.0f));
    EXPECT_EQ(state(0, kTSSBumpEnvMat10), bits(0.0f));
    EXPECT_EQ(state(0, kTSSBumpEnvMat11), bits(1.0f));
    EXPECT_EQ(state(0, kTSSBumpEnvLScale), bits(1.0f));
    EXPECT_EQ(state(0, kTSSBumpEnvLOffset), bits(0.0f));
    EXPECT_EQ(state(1, kTSSColorOp), kTopModulate);

    // The lookup goes by the image buffer's key, and the texture exists only once a frame has used
    // the image.
    auto* texture =
        dynamic_cast<CDX7Texture*>(m_Context->GetTextureManager()->FindTexture(bump->GetImageBuffer()->GetKey()));
    ASSERT_NE(texture, nullptr);
    DX7SurfaceDesc locked;
    ASSERT_EQ(texture->GetSurface()->Lock(nullptr, locked, kDDLockWait), kDDOk);
    EXPECT_EQ(locked.width, static_cast<uint32_t>(kSide));
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            // Rows are pitch bytes apart, which may exceed the 16 bytes of pairs. Texel x = 3, y =
            // 2 lies at 2 * pitch + 6 and must hold pair 19, (19, -19).
            const auto* at = static_cast<const int8_t*>(locked.surface) + y * locked.pitch + x * 2;
            EXPECT_EQ(DuDvPair(at[0], at[1]), pairs[static_cast<size_t>(y * kSide + x)]) << x << "," << y;
        }
    texture->GetSurface()->Unlock(nullptr);
}

}  // namespace
