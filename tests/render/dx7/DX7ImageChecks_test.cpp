// Image checks of the Direct3D 7 context: the scenes of the OpenGL checks,
// drawn through our DirectDraw layer and its device, read back from the
// primary surface and compared with the OpenGL checks' expected images.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "components/media/Image.h"
#include "components/model/PrimitiveModels.h"
#include "components/node/Light.h"
#include "components/node/Material.h"
#include "components/text/Text.h"
#include "foundation/ScratchDirectory.h"
#include "foundation/errors/ZVException.h"
#include "foundation/settings/MemoryRegistryStore.h"
#include "foundation/settings/RegistrySettings.h"
#include "media/fonts/FontCache.h"
#include "media/fonts/FontCatalogue.h"
#include "media/fonts/FontTestSupport.h"
#include "render/DuDvPixels.h"
#include "render/RenderErrors.h"
#include "render/dx7/D3DXStandIn.h"
#include "render/dx7/DX7Fixture.h"
#include "render/dx7/DX7Pixels.h"
#include "render/dx7/DX7TextureManager.h"

namespace {

using dx7test::Color;
using dx7test::kSize;
using imagecheck::CRgbImage;
using imagecheck::Near;
using imagecheck::Rgb;
using imagecheck::Show;

constexpr const char* kGLFolder = "tests/render/gl";

::testing::AssertionResult MatchesExpected(const CRgbImage& actual, const std::string& name, int tolerance = 8,
                                           double allowedShare = 0.01)
{
    return imagecheck::MatchesExpected(actual, kGLFolder, name, tolerance, allowedShare);
}

class DX7ImageCheck : public dx7test::DX7SceneTest {
protected:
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

    // Set ZM_DX7_FRAMES to a folder to keep every frame as <name>.png there.
    CRgbImage Frame(const std::string& name, int frames = 2)
    {
        const CRgbImage frame = RenderFrames(frames);
        if (const char* folder = std::getenv("ZM_DX7_FRAMES"))
            imagecheck::WritePng(frame, std::string(folder) + "/" + name + ".png");
        return frame;
    }
};

TEST_F(DX7ImageCheck, ARedEmissiveCubeOnABlueBackground)
{
    CBoxModel* cube = AddPrimitive<CBoxModel>(1);
    AddMaterial(*cube, Color(1.0f, 0.0f, 0.0f), 100.0f);
    cube->SetRotation(Angles(30.0f, 40.0f, 0.0f));
    const CRgbImage frame = Frame("RedCube");
    EXPECT_TRUE(Near(frame.At(32, 32), {255, 0, 0})) << Show(frame.At(32, 32));
    for (const auto& [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}})
        EXPECT_TRUE(Near(frame.At(x, y), {0, 0, 255})) << x << "," << y << " " << Show(frame.At(x, y));
    EXPECT_TRUE(MatchesExpected(frame, "RedCube.png"));

    m_Camera->SetPosition(Vector(120.0f, 0.0f, -300.0f));
    const CRgbImage moved = Frame("RedCubeMoved", 1);
    EXPECT_TRUE(Near(moved.At(32, 32), {0, 0, 255})) << Show(moved.At(32, 32));
    EXPECT_TRUE(Near(moved.At(14, 32), {255, 0, 0})) << Show(moved.At(14, 32));
}

TEST_F(DX7ImageCheck, ATexturedQuadFromAPngAndItsPixelsChangedBetweenFrames)
{
    CPlaneModel* quad = AddPrimitive<CPlaneModel>(1);
    CMaterial* material = AddMaterial(*quad, Color(1.0f, 1.0f, 1.0f), 100.0f);
    material->SetCulling(0);
    ::CImage* image = Make<::CImage>(u"image");
    imagecheck::LoadPixels(*image->GetImageBuffer(), kGLFolder, "Quadrants.png");
    material->AddChild(image);
    const CRgbImage frame = Frame("TexturedQuad");
    EXPECT_TRUE(MatchesExpected(frame, "TexturedQuad.png"));
    EXPECT_TRUE(Near(frame.At(0, 0), {0, 0, 255})) << Show(frame.At(0, 0));
    const int32_t lo = 24;
    const int32_t hi = 39;
    EXPECT_TRUE(Near(frame.At(lo, lo), {255, 0, 0})) << Show(frame.At(lo, lo));
    EXPECT_TRUE(Near(frame.At(hi, lo), {0, 255, 0})) << Show(frame.At(hi, lo));
    EXPECT_TRUE(Near(frame.At(lo, hi), {255, 255, 0})) << Show(frame.At(lo, hi));
    EXPECT_TRUE(Near(frame.At(hi, hi), {255, 255, 255})) << Show(frame.At(hi, hi));

    imagecheck::LoadPixels(*image->GetImageBuffer(), kGLFolder, "RedCube.png");
    const CRgbImage changed = Frame("TexturedQuadChanged", 1);
    EXPECT_FALSE(Near(changed.At(lo, lo), frame.At(lo, lo))) << Show(changed.At(lo, lo));
}

// The textured quad on devices that take other texture formats: the image's
// 32-bit pixels go into the first format of its fallback row the device
// takes, converted; quadrant colours survive every one of them.
TEST_F(DX7ImageCheck, TheTexturedQuadInEachFallbackFormat)
{
    struct Case {
        const char* name;
        std::vector<int32_t> formats;
        int32_t chosen;
    };
    const Case cases[] = {{"32-bit with alpha", {2, 10, 8}, kSFA8R8G8B8},
                          {"16-bit with 4-bit alpha", {10, 8, 4}, kSFA4R4G4B4},
                          {"16-bit with 1-bit alpha", {8, 4, 11}, kSFA1R5G5B5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_System->SetTextureFormats(c.formats);
        CreateContext();
        CPlaneModel* quad = AddPrimitive<CPlaneModel>(1);
        CMaterial* material = AddMaterial(*quad, Color(1.0f, 1.0f, 1.0f), 100.0f);
        material->SetCulling(0);
        ::CImage* image = Make<::CImage>(u"image");
        imagecheck::LoadPixels(*image->GetImageBuffer(), kGLFolder, "Quadrants.png");
        material->AddChild(image);
        const CRgbImage frame = Frame(std::string("Fallback") + std::to_string(c.chosen));
        EXPECT_TRUE(MatchesExpected(frame, "TexturedQuad.png"));
        auto* texture =
            dynamic_cast<CDX7Texture*>(m_Context->GetTextureManager()->FindTexture(image->GetImageBuffer()->GetKey()));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetSurfaceFormat().formatCode, c.chosen);
        m_Layer->RemoveChild(quad);
    }
}

// Devices that take none of the image's fallbacks (only compressed formats,
// or 16-bit colour without alpha): the frame fails as a device failure, on
// which the player turns to the software rasteriser.
TEST_F(DX7ImageCheck, ADeviceWithoutAnUsableTextureFormatFailsTheFrame)
{
    for (const std::vector<int32_t>& formats : {std::vector<int32_t>{18, 19, 20}, std::vector<int32_t>{4, 5}}) {
        m_System->SetTextureFormats(formats);
        CreateContext();
        CPlaneModel* quad = AddPrimitive<CPlaneModel>(1);
        CMaterial* material = AddMaterial(*quad, Color(1.0f, 1.0f, 1.0f), 100.0f);
        ::CImage* image = Make<::CImage>(u"image");
        imagecheck::LoadPixels(*image->GetImageBuffer(), kGLFolder, "Quadrants.png");
        material->AddChild(image);
        uint32_t code = 0;
        try {
            DrawFrames(2);
        } catch (const CZVExceptionClass& e) {
            code = e.GetCode();
        }
        EXPECT_EQ(code, kErrorRenderDevice);
        m_Layer->RemoveChild(quad);
    }
}

// A device whose largest texture is 8 x 8 refuses the 16 x 16 image's size:
// the texture is made at 8 x 8, the image scaled into it, and drawn.
TEST_F(DX7ImageCheck, ATextureLargerThanTheDeviceTakesIsScaledDown)
{
    m_System->SetTextureLimits(8, DX7TextureType::kTextureCapsPow2);
    CreateContext();
    CPlaneModel* quad = AddPrimitive<CPlaneModel>(1);
    CMaterial* material = AddMaterial(*quad, Color(1.0f, 1.0f, 1.0f), 100.0f);
    material->SetCulling(0);
    ::CImage* image = Make<::CImage>(u"image");
    imagecheck::LoadPixels(*image->GetImageBuffer(), kGLFolder, "Quadrants.png");
    material->AddChild(image);
    const CRgbImage frame = Frame("ScaledTexture");
    auto* texture =
        dynamic_cast<CDX7Texture*>(m_Context->GetTextureManager()->FindTexture(image->GetImageBuffer()->GetKey()));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetSurfaceFormat().width, 8);
    EXPECT_EQ(texture->GetSurfaceFormat().height, 8);
    EXPECT_TRUE(Near(frame.At(24, 24), {255, 0, 0})) << Show(frame.At(24, 24));
    EXPECT_TRUE(Near(frame.At(39, 24), {0, 255, 0})) << Show(frame.At(39, 24));
    EXPECT_TRUE(Near(frame.At(24, 39), {255, 255, 0})) << Show(frame.At(24, 39));
    EXPECT_TRUE(Near(frame.At(39, 39), {255, 255, 255})) << Show(frame.At(39, 39));
}

// A mipmapped image's texture comes with a chain of levels down to 1 x 1,
// each filled from the whole image made smaller, and the device samples all
// of them: the smallest holds the quadrants' mean colour.
TEST_F(DX7ImageCheck, AMipmappedTextureIsFilledLevelByLevelAndSampledThroughItsLevels)
{
    CPlaneModel* quad = AddPrimitive<CPlaneModel>(1);
    CMaterial* material = AddMaterial(*quad, Color(1.0f, 1.0f, 1.0f), 100.0f);
    material->SetCulling(0);
    ::CImage* image = Make<::CImage>(u"image");
    imagecheck::LoadPixels(*image->GetImageBuffer(), kGLFolder, "Quadrants.png");
    image->GetImageBuffer()->SetMipMapMode(2);
    material->AddChild(image);
    const CRgbImage frame = Frame("MipmappedQuad");
    EXPECT_TRUE(MatchesExpected(frame, "TexturedQuad.png"));
    auto* texture =
        dynamic_cast<CDX7Texture*>(m_Context->GetTextureManager()->FindTexture(image->GetImageBuffer()->GetKey()));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetLevelCount(), 5);  // 16, 8, 4, 2, 1

    std::vector<uint32_t> sides;
    std::shared_ptr<IDX7Surface> level, smallest;
    for (IDX7Surface* above = texture->GetSurface();
         above->GetAttachedSurface(kDDSCapsTexture | kDDSCapsMipMap, level) == kDDOk; above = level.get()) {
        DX7SurfaceDesc desc;
        level->GetSurfaceDesc(desc);
        sides.push_back(desc.width);
        smallest = level;
    }
    EXPECT_EQ(sides, (std::vector<uint32_t>{8, 4, 2, 1}));
    ASSERT_NE(smallest, nullptr);
    DX7SurfaceDesc last;
    ASSERT_EQ(smallest->Lock(nullptr, last, kDDLockWait), kDDOk);
    const uint32_t mean = PixelToArgb(last.format, ReadPixel(last.format, static_cast<const uint8_t*>(last.surface)));
    smallest->Unlock(nullptr);
    // Red, green, yellow and white: a mean of three quarters red and green, a quarter blue.
    EXPECT_TRUE(Near({int(mean >> 16 & 0xFF), int(mean >> 8 & 0xFF), int(mean & 0xFF)}, {191, 191, 64}))
        << std::hex << mean;

    // The GL texture behind the surface holds every level and may sample them all.
    GLint levels = -1, side = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &levels);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 4, GL_TEXTURE_WIDTH, &side);
    EXPECT_EQ(levels, 4);
    EXPECT_EQ(side, 1);
}

TEST_F(DX7ImageCheck, ALitGreySphereWithOneDirectionalLight)
{
    CSphereModel* sphere = AddPrimitive<CSphereModel>(4);
    AddMaterial(*sphere, Color(0.6f, 0.6f, 0.6f), 0.0f);
    CLight* light = Make<CLight>(u"light");
    light->SetSource(3);
    light->SetDiffuse(Color(1.0f, 1.0f, 1.0f));
    light->SetRotation(Angles(-35.0f, 35.0f, 0.0f));
    m_Layer->AddChild(light);
    const CRgbImage frame = Frame("LitSphere");
    EXPECT_TRUE(MatchesExpected(frame, "LitSphere.png"));
    EXPECT_TRUE(Near(frame.At(0, 0), {0, 0, 255})) << Show(frame.At(0, 0));
    const Rgb lit = frame.At(28, 28);
    const Rgb dark = frame.At(38, 38);
    EXPECT_GT(lit[0], dark[0] + 20) << Show(lit) << " " << Show(dark);
    for (const Rgb& c : {lit, dark})
        EXPECT_TRUE(std::abs(c[0] - c[1]) <= 2 && std::abs(c[1] - c[2]) <= 2) << Show(c);
}

TEST_F(DX7ImageCheck, ATranslucentPlaneInFrontOfAnOpaqueOne)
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
    const CRgbImage frame = Frame("TranslucentPlanes");
    EXPECT_TRUE(MatchesExpected(frame, "TranslucentPlanes.png"));
    EXPECT_TRUE(Near(frame.At(32, 32), {128, 127, 0}, 10)) << Show(frame.At(32, 32));
    EXPECT_TRUE(Near(frame.At(0, 0), {0, 0, 255})) << Show(frame.At(0, 0));
}

// A bump layer on the hardware device: the du/dv map of the first stage
// offsets the checker of the second, drawn on a flat quad, and each pixel is
// held to the checker sampled where the formula says: at the quad's texture
// point plus the bump matrix (identity) times the du/dv pair there. Pixels
// whose sample lies within a texel of a checker edge, or whose pair is a
// blend of two regions of the map, are not held to it.
namespace bump {

constexpr int32_t kTexels = 16;  // both maps' side
constexpr int32_t kCells = 4;    // checker cells a side
constexpr int8_t kShift = 16;    // 16 / 127 of the texture, about two texels

// The pair of a texel of the map, by its column and memory row: the left half
// moves the lookup right, the right half moves it down the rows.
DuDvPair PairAt(int32_t column, int32_t /*row*/)
{
    return column < kTexels / 2 ? DuDvPair{kShift, 0} : DuDvPair{0, -kShift};
}

std::vector<DuDvPair> MapPairs()
{
    std::vector<DuDvPair> pairs;
    for (int32_t row = 0; row < kTexels; ++row)
        for (int32_t column = 0; column < kTexels; ++column)
            pairs.push_back(PairAt(column, row));
    return pairs;
}

// Whether the checker is white at a texture point (wrapping).
bool WhiteAt(double u, double v)
{
    const auto cell = [](double t) { return static_cast<int64_t>(std::floor(t * kCells)); };
    return ((cell(u) + cell(v)) % 2 + 2) % 2 == 0;
}

void SetCheckerPixels(CImageBuffer& buffer)
{
    CRgbImage checker{kTexels, kTexels, std::vector<uint8_t>(kTexels * kTexels * 3)};
    for (int32_t y = 0; y < kTexels; ++y)
        for (int32_t x = 0; x < kTexels; ++x) {
            // The PNG's rows run top down; texture rows bottom up.
            const bool white = WhiteAt((x + 0.5) / kTexels, (kTexels - 1 - y + 0.5) / kTexels);
            std::fill_n(checker.rgb.begin() + (y * kTexels + x) * 3, 3, white ? 255 : 0);
        }
    const std::vector<uint8_t> bgra = imagecheck::ToImagePixels(checker);
    ImagePixelFormat format;
    format.formatCode = kImageFormatRGBA;
    format.width = format.height = kTexels;
    format.pitch = kTexels * 4;
    buffer.SetPixels(format, bgra.data(), true);
}

// The offset the map gives at a texture point; false where a texel's
// neighbourhood mixes two regions.
bool OffsetAt(double u, double v, double& du, double& dv)
{
    const auto pair = [](double pu, double pv) {
        const auto texel = [](double t) {
            return static_cast<int32_t>((static_cast<int64_t>(std::floor(t * kTexels)) % kTexels + kTexels) % kTexels);
        };
        return PairAt(texel(pu), texel(pv));
    };
    const double h = 1.0 / kTexels;
    const auto here = pair(u, v);
    for (const auto& [su, sv] : {std::pair{-h, 0.0}, {h, 0.0}, {0.0, -h}, {0.0, h}})
        if (pair(u + su, v + sv) != here)
            return false;
    du = here.first / 127.0;
    dv = here.second / 127.0;
    return true;
}

// The colour the formula gives at the pixel, or nothing near an edge.
std::optional<Rgb> Expected(const CPixelRect& quad, int32_t x, int32_t y, bool bumped)
{
    const double u = (x + 0.5 - quad.left) / (quad.right - quad.left);
    const double v = 1.0 - (y + 0.5 - quad.top) / (quad.bottom - quad.top);
    double du = 0.0, dv = 0.0;
    if (bumped && !OffsetAt(u, v, du, dv))
        return std::nullopt;
    const double h = 1.0 / kTexels;
    const bool white = WhiteAt(u + du, v + dv);
    for (const auto& [su, sv] : {std::pair{-h, 0.0}, {h, 0.0}, {0.0, -h}, {0.0, h}})
        if (WhiteAt(u + du + su, v + dv + sv) != white)
            return std::nullopt;
    return white ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
}

// Every pixel of the quad the formula speaks for is within tolerance; at
// least one in seven of them is held.
::testing::AssertionResult MatchesFormula(const CRgbImage& frame, const CPixelRect& quad, bool bumped)
{
    int32_t held = 0, wrong = 0;
    std::string first;
    for (int32_t y = quad.top; y < quad.bottom; ++y)
        for (int32_t x = quad.left; x < quad.right; ++x) {
            const std::optional<Rgb> expected = Expected(quad, x, y, bumped);
            if (!expected)
                continue;
            ++held;
            if (!Near(frame.At(x, y), *expected, 24) && wrong++ == 0)
                first = std::to_string(x) + "," + std::to_string(y) + " " + Show(frame.At(x, y)) + " for " +
                        Show(*expected);
        }
    const int32_t area = (quad.right - quad.left) * (quad.bottom - quad.top);
    if (wrong == 0 && held * 7 >= area)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " of " << held << " held pixels differ (first " << first
                                         << "); the quad has " << area;
}

// The quad's pixels: everything not the scene's blue.
CPixelRect QuadOf(const CRgbImage& frame)
{
    CPixelRect found{kSize, kSize, 0, 0};
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
            if (!Near(frame.At(x, y), {0, 0, 255}, 40)) {
                found.left = std::min(found.left, x);
                found.top = std::min(found.top, y);
                found.right = std::max(found.right, x + 1);
                found.bottom = std::max(found.bottom, y + 1);
            }
    return found;
}

}  // namespace bump

TEST_F(DX7ImageCheck, ABumpLayerOffsetsTheCheckerBehindItByItsDuDvMap)
{
    // The hardware device, as the GL renderer is taken for one.
    m_Context.reset();
    m_System = dx7test::InstallHeadlessLayer();
    m_System->TakeGLForHardware(true);
    CreateContext();
    ASSERT_EQ(m_Context->GetDeviceRecord().deviceGUID, kTnLHalDeviceGuid);
    const uint32_t bumpOps = kTexOpCapsBumpEnvMap | kTexOpCapsBumpEnvMapLuminance;
    EXPECT_EQ(m_Context->GetDeviceRecord().deviceDesc.textureOpCaps & bumpOps, bumpOps);

    m_Camera->SetPosition(Vector(0.0f, 0.0f, -110.0f));
    CPlaneModel* quad = AddPrimitive<CPlaneModel>(1);
    CMaterial* material = AddMaterial(*quad, Color(1.0f, 1.0f, 1.0f), 100.0f);
    material->SetCulling(0);
    ::CImage* dudv = Make<::CImage>(u"dudv");
    SetDuDvPixels(*dudv->GetImageBuffer(), bump::kTexels, bump::MapPairs());
    dudv->SetMappingType(8);
    material->AddChild(dudv);
    ::CImage* checker = Make<::CImage>(u"checker");
    bump::SetCheckerPixels(*checker->GetImageBuffer());
    material->AddChild(checker);

    // Without the bump layer: the checker as it lies, which also finds the quad.
    dudv->SetActive(false);
    const CRgbImage flat = Frame("CheckerFlat");
    const CPixelRect area = bump::QuadOf(flat);
    ASSERT_GT(area.right - area.left, 32);
    EXPECT_TRUE(bump::MatchesFormula(flat, area, false));

    dudv->SetActive(true);
    const CRgbImage bumped = Frame("CheckerBumped");
    EXPECT_TRUE(bump::MatchesFormula(bumped, area, true));
    auto* texture =
        dynamic_cast<CDX7Texture*>(m_Context->GetTextureManager()->FindTexture(dudv->GetImageBuffer()->GetKey()));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetSurfaceFormat().formatCode, kSFU8V8);
}

class CFontHost : public CEventHost {
public:
    CFontCache* GetFontCache() override { return cache; }
    CFontCache* cache = nullptr;
};

class DX7TextImageCheck : public DX7ImageCheck {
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
        DX7ImageCheck::SetUp();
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

TEST_F(DX7TextImageCheck, HelloInWhite)
{
    m_Camera->SetOrthographic(true);
    m_Text = std::make_unique<CText>();
    m_Text->Initialize(&m_FontHost);
    m_Text->SetTextString(CString(u"Hello"));
    m_Text->SetSize(12.0f);
    m_Text->SetPosition(Vector(-18.0f, 0.0f, 0.0f));
    m_Layer->AddChild(m_Text.get());
    const CRgbImage frame = Frame("HelloText");
    m_Layer->RemoveChild(m_Text.get());
    EXPECT_TRUE(MatchesExpected(frame, "HelloText.png", 8, 0.02));
    EXPECT_TRUE(Near(frame.At(0, 0), {0, 0, 255})) << Show(frame.At(0, 0));
    int white = 0;
    for (int32_t x = 0; x < kSize; ++x)
        white += Near(frame.At(x, 32), {255, 255, 255}, 40) ? 1 : 0;
    EXPECT_GT(white, 2);
}

}  // namespace
