// The OpenGL textures, vertex arrays and the renderers' GL state, on a real
// context of the headless binding.
#include <gtest/gtest.h>

// Makes glext.h declare functions such as glActiveTexture. It must stand before both GL headers,
// since gl.h may include glext.h itself.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "components/ComponentDoubles.h"
#include "components/media/Image.h"
#include "components/model/PagedVertexArray.h"
#include "components/node/Material.h"
#include "foundation/ThrownCode.h"
#include "media/buffers/ImageBuffer.h"
#include "platform/gl/EglHeadlessGLBinding.h"
#include "render/NoDriverThreads.h"
#include "render/gl/GLAssetRenderers.h"
#include "render/gl/GLModelRenderer.h"
#include "render/gl/GLTexture.h"
#include "render/gl/GLVertexArray.h"
#include "render/gl/WGLRenderContext.h"

namespace {

// The pitch is the number of bytes in a row, four for each pixel and no padding: a width of 256
// gives 1024. Pixel vectors passed with this format therefore hold width * height * 4 bytes.
ImagePixelFormat Rgba(int32_t width, int32_t height)
{
    ImagePixelFormat format;
    format.formatCode = kImageFormatRGBA;
    format.width = width;
    format.height = height;
    format.pitch = width * 4;
    return format;
}

// A current GL context for the test's GL calls.
class GLResources : public ::testing::Test {
protected:
    // A new context for each test keeps enabled units, depth function and bindings from carrying
    // over to the next one.
    void SetUp() override
    {
        KeepMesaOnTheDrawingThread();
        m_Context = std::make_unique<CWGLRenderContext>(0, CreateEglHeadlessGLBinding());
        m_Context->Create(1, {0, 0, 16, 16});
    }
    std::unique_ptr<CWGLRenderContext> m_Context;
};

// Leaves the texture bound on the active unit. A level that was never specified reports a width of
// 0, so a positive width also shows that the level exists.
GLint LevelWidth(GLuint name, GLint level)
{
    glBindTexture(GL_TEXTURE_2D, name);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    return width;
}

TEST_F(GLResources, AMipMappedImageGetsEveryLevelDownToOnePixel)
{
    CImageBuffer image;
    const std::vector<uint8_t> pixels(256 * 128 * 4, 200);
    image.SetPixels(Rgba(256, 128), pixels.data(), true);
    image.SetMipMapMode(3);
    image.SetAnisotropyDegree(2);
    CGLTexture texture;
    texture.Create(image, 0);
    // Halving 256 down to 1 takes eight steps, which makes nine levels, 0 to 8. Level 7 is 256 >>
    // 7 = 2 wide; the height of 128 has already reached 1 there and stays at 1 for level 8.
    EXPECT_EQ(texture.GetLevelCount(), 9);
    EXPECT_EQ(texture.GetAnisotropy(), 4);
    EXPECT_EQ(LevelWidth(texture.GetName(), 0), 256);
    EXPECT_EQ(LevelWidth(texture.GetName(), 7), 2);
    EXPECT_EQ(LevelWidth(texture.GetName(), 8), 1);
    // GL holds an error code until it is read, so this also covers the level queries above.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    texture.Release();
    EXPECT_EQ(texture.GetName(), 0u);
    EXPECT_EQ(texture.GetLevelCount(), 0);
}

// Text and video pixels are written as they come; a side that is not a power
// of two is refused before GL reads anything, and the manager keeps nothing.
TEST_F(GLResources, PixelsWhoseSidesAreNotPowersOfTwoAreRefused)
{
    CImageBuffer image(kBufferKindTextImage);
    // The height of 64 is a power of two; the width of 100 alone is enough for the refusal.
    const std::vector<uint8_t> pixels(100 * 64 * 4, 0);
    image.WriteRawPixels(Rgba(100, 64), pixels.data());
    CGLTextureManager textures;
    EXPECT_EQ(ThrownCode([&] { textures.GetTexture(image, false, 0); }), CGLTexture::kErrorBadSize);
    EXPECT_EQ(textures.GetCount(), 0);
    // The written pixels are kept: text has no other copy of them.
    EXPECT_EQ(image.GetWidth(), 100);
}

// Frames written one after another (video, text) go into the texture they
// have, which shows the new pixels; a new shape makes a new texture.
TEST_F(GLResources, NewPixelsOfTheSameShapeReplaceThoseOfTheTextureInPlace)
{
    CImageBuffer image(kBufferKindTextImage);
    CGLTextureManager textures;
    // Reads whatever texture is bound, so Apply must come first. The buffer is sized from the
    // image, which must have the same shape as the texture or GL would write a different number of
    // bytes. Every byte of a test frame has the same value, so the channel order does not matter.
    auto firstTexel = [&] {
        std::vector<uint8_t> texels(static_cast<size_t>(image.GetWidth()) * image.GetHeight() * 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        return texels[0];
    };
    std::vector<uint8_t> pixels(64 * 32 * 4, 10);
    image.WriteRawPixels(Rgba(64, 32), pixels.data());
    textures.GetTexture(image, false, 0);
    textures.Apply(image, 0);
    GLint name = 0;
    // After Apply the binding tells which GL texture the manager uses for the image. The same name
    // after later writes shows that the texture was updated and not made anew.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    for (const uint8_t value : {uint8_t{20}, uint8_t{30}}) {
        std::fill(pixels.begin(), pixels.end(), value);
        image.WriteRawPixels(Rgba(64, 32), pixels.data());
        textures.GetTexture(image, true, 0);
        textures.Apply(image, 0);
        GLint now = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &now);
        EXPECT_EQ(now, name);
        EXPECT_EQ(firstTexel(), value);
    }
    pixels.assign(128 * 32 * 4, 40);
    image.WriteRawPixels(Rgba(128, 32), pixels.data());
    textures.GetTexture(image, true, 0);
    textures.Apply(image, 0);
    GLint width = 0;
    // The width is compared and not the name, because GL may hand out the name of a deleted
    // texture again.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 128);
    EXPECT_EQ(firstTexel(), 40);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLResources, ModelVerticesTurnIntoGLVerticesWithZAndVMirrored)
{
    CModelVertex vertex;
    vertex.Position = CVector3(1, 2, 3);
    vertex.Normal = CVector3(0.5f, 0.25f, 0.75f);
    vertex.TexCoord = CVector2(0.1f, 0.2f);
    const GLVertex gl = ToGLVertex(vertex);
    // Negating z takes positions and normals from the left-handed space into GL's right-handed
    // one. The texture's v is negated too, not subtracted from 1: with repeat wrapping, -0.2
    // samples the same place as 0.8.
    EXPECT_EQ(std::vector<float>({gl.s, gl.t, gl.nx, gl.ny, gl.nz, gl.x, gl.y, gl.z}),
              std::vector<float>({0.1f, -0.2f, 0.5f, 0.25f, -0.75f, 1, 2, -3}));
}

// Pages that fit one array share it and its pointers are set once; a page too
// big for it starts a new array sized for it.
TEST_F(GLResources, PagesShareAnArrayUntilOneDoesNotFit)
{
    // One triangle is enough even for 12000 vertices, since the vertex count is what decides
    // whether a page fits.
    auto pagesOf = [](int32_t vertexCount) {
        auto pages = std::make_unique<CPagedVertexArray>();
        const std::vector<CModelVertex> vertices(static_cast<size_t>(vertexCount));
        const std::vector<int32_t> indices = {0, 1, 2};
        pages->BuildPages(3, indices.data(), vertexCount, vertices.data());
        return pages;
    };
    const auto first = pagesOf(3);
    const auto second = pagesOf(3);
    const auto big = pagesOf(12000);
    CGLVertexManager manager;
    manager.Prepare(*first);
    manager.Prepare(*second);
    EXPECT_EQ(manager.GetVertexBufferCount(), 1);
    manager.Draw(first->GetPage(0).GetId(), 0, 3);
    EXPECT_EQ(manager.GetCurrentBuffer(), 0);
    manager.Draw(second->GetPage(0).GetId(), 0, 3);
    EXPECT_EQ(manager.GetCurrentBuffer(), 0);
    manager.Prepare(*big);
    EXPECT_EQ(manager.GetVertexBufferCount(), 2);
    EXPECT_EQ(manager.GetVertexBuffer(1)->GetCapacity(), 12000);
    // It has taken just two pages of three vertices, yet it counts as full once the big page has
    // gone to a new array.
    EXPECT_TRUE(manager.GetVertexBuffer(0)->IsFull());
    manager.Draw(big->GetPage(0).GetId(), 0, 3);
    EXPECT_EQ(manager.GetCurrentBuffer(), 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    manager.ReleaseAll();
    // With no arrays left, -1 stands for no current one.
    EXPECT_EQ(manager.GetCurrentBuffer(), -1);
}

TEST(GLLightMath, AttenuationAndSpotConesFromTheLightsProperties)
{
    struct Row {
        float brightness, linear, exp;
        float constant, linearOut, quadratic;
    };
    // The expected values fit inputs held between 0.1 and 200. Brightness gives 100 / 50 = 2, 100
    // / 0.1 = 1000 for zero, which avoids a division by zero, and 100 / 200 = 0.5 for 500. The
    // linear term is the input times 0.0001 and the quadratic one the input times 0.0000001, so
    // 500 counts as 200 and gives 0.02 and 0.00002.
    for (const Row& r : {Row{0, 0, 0, 1000, 0.00001f, 0.00000001f}, Row{50, 10, 10, 2, 0.001f, 0.000001f},
                         Row{500, 500, 500, 0.5f, 0.02f, 0.00002f}}) {
        float out[3];
        ComputeGLLightAttenuation(r.brightness, r.linear, r.exp, out);
        EXPECT_FLOAT_EQ(out[0], r.constant) << r.brightness;
        EXPECT_FLOAT_EQ(out[1], r.linearOut) << r.linear;
        EXPECT_FLOAT_EQ(out[2], r.quadratic) << r.exp;
    }
    float cutoff = 0;
    float exponent = 0;
    // GL measures the cutoff from the axis to the edge, so it is half the cone's angle: 60 gives
    // 30. The exponent is 240 / 30 = 8, so narrower cones are more concentrated.
    ComputeGLSpotCone(60, cutoff, exponent);
    EXPECT_FLOAT_EQ(cutoff, 30);
    EXPECT_FLOAT_EQ(exponent, 8);
    // Half of 400 would be 200, but GL takes spot cutoffs only up to 90, apart from the special
    // value 180. The exponent follows from the limited cutoff.
    ComputeGLSpotCone(400, cutoff, exponent);
    EXPECT_FLOAT_EQ(cutoff, 90);
    EXPECT_FLOAT_EQ(exponent, 240.0f / 90.0f);
    // GL takes exponents up to 128: a narrow cone stops there.
    ComputeGLSpotCone(2, cutoff, exponent);
    EXPECT_FLOAT_EQ(exponent, 128);
}

TEST(GLBlendTable, SevenModesAndNoneBeyond)
{
    uint32_t source = 0;
    uint32_t destination = 0;
    ASSERT_TRUE(GetGLBlendFactors(0, source, destination));
    EXPECT_EQ(source, static_cast<uint32_t>(GL_SRC_ALPHA));
    EXPECT_EQ(destination, static_cast<uint32_t>(GL_ONE_MINUS_SRC_ALPHA));
    // These factors add source times destination twice, giving double the product of the two
    // colours.
    ASSERT_TRUE(GetGLBlendFactors(6, source, destination));
    EXPECT_EQ(source, static_cast<uint32_t>(GL_DST_COLOR));
    EXPECT_EQ(destination, static_cast<uint32_t>(GL_SRC_COLOR));
    // Both ends of the range are tried, as the mode is a signed number and a negative one must be
    // refused too.
    EXPECT_FALSE(GetGLBlendFactors(7, source, destination));
    EXPECT_FALSE(GetGLBlendFactors(-1, source, destination));
}

// For GL_TEXTURE_2D the answer belongs to the active texture unit, so callers select the unit
// first.
bool IsOn(GLenum cap)
{
    return glIsEnabled(cap) == GL_TRUE;
}
bool DepthWrites()
{
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    return mask == GL_TRUE;
}
GLint Integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Depth writes and blending follow ZBufferWrite and the opacity; a wire frame
// keeps GL_LEQUAL until a filled material puts GL_LESS back.
TEST_F(GLResources, MaterialsSetDepthWritesBlendingAndFill)
{
    CNullHost host;
    CMaterial material;
    material.Initialize(&host);
    material.SetBlendMode(0);
    material.SetZBufferWrite(2);
    CGLTextureManager textures;
    // The same material is set up twice with nothing but the opacity changed. With ZBufferWrite at
    // 2, half opacity blends and leaves the depth buffer alone, while full opacity writes depth
    // and needs no blending.
    SetUpGLMaterial(material, textures, 0.5f, 1);
    EXPECT_FALSE(DepthWrites());
    EXPECT_TRUE(IsOn(GL_BLEND));
    SetUpGLMaterial(material, textures, 1.0f, 1);
    EXPECT_TRUE(DepthWrites());
    EXPECT_FALSE(IsOn(GL_BLEND));

    material.SetFillMode(1);
    SetUpGLMaterial(material, textures, 1.0f, 1);
    EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(Integer(GL_POLYGON_MODE), GL_LINE);
    material.SetFillMode(0);
    SetUpGLMaterial(material, textures, 1.0f, 1);
    EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_LESS);
    material.SetCulling(0);
    SetUpGLMaterial(material, textures, 1.0f, 1);
    EXPECT_FALSE(IsOn(GL_CULL_FACE));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// On a driver with neither bump extension (Mesa's) a bump layer is left out
// and takes no unit: the colour layer after it is drawn on unit 0 and unit 1
// stays off.
TEST_F(GLResources, ABumpLayerIsLeftOutAndTakesNoUnitWithoutTheExtensions)
{
    CNullHost host;
    CMaterial material;
    material.Initialize(&host);
    std::vector<std::unique_ptr<::CImage>> images;
    // The first image is the bump layer, mapping type 8 and 4 pixels wide; the second is the
    // colour layer, 8 pixels wide. The different sizes let the width of the bound texture tell
    // which of them reached a unit.
    for (const auto& [mapping, side] : {std::pair{8, 4}, {0, 8}}) {
        auto image = std::make_unique<::CImage>();
        image->Initialize(&host);
        const std::vector<uint8_t> pixels(static_cast<size_t>(side) * side * 4, 0xFF);
        image->GetImageBuffer()->SetPixels(Rgba(side, side), pixels.data(), true);
        image->SetMappingType(mapping);
        material.AddChild(image.get());
        images.push_back(std::move(image));
    }
    // The checks below hold only for a driver with neither extension, so that is established
    // first.
    EXPECT_FALSE(GetGLExtensionState().atiBumpMap);
    EXPECT_FALSE(GetGLExtensionState().textureShader);
    CGLTextureManager textures;
    SetUpGLMaterial(material, textures, 1.0f, 2);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_TRUE(IsOn(GL_TEXTURE_2D));
    EXPECT_EQ(LevelWidth(static_cast<GLuint>(Integer(GL_TEXTURE_BINDING_2D)), 0), 8);
    glActiveTexture(GL_TEXTURE1);
    EXPECT_FALSE(IsOn(GL_TEXTURE_2D));
    glActiveTexture(GL_TEXTURE0);
    // The images are declared after the material and so are destroyed before it. Removing them
    // here keeps the material from being left with children that no longer exist.
    for (auto& image : images)
        material.RemoveChild(image.get());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
