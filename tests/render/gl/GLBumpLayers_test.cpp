// Bump-map layers of the OpenGL model renderer. No driver of the test
// machines has the ATI environment-map bump extension or NV texture shaders,
// so the renderer's texture-unit calls are recorded through its call table
// (nothing reaches GL) and checked as calls: which units the layers take,
// the bump set-up of each branch, and the material after it starting clean.
// The upload formats of a bump texture are checked the same way.
#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "components/NodeDoubles.h"
#include "components/media/Image.h"
#include "components/model/PrimitiveModels.h"
#include "components/node/Material.h"
#include "media/buffers/ImageBuffer.h"
#include "platform/gl/EglHeadlessGLBinding.h"
#include "render/DuDvPixels.h"
#include "render/NoDriverThreads.h"
#include "render/ResourceDoubles.h"
#include "render/gl/GLExtensions.h"
#include "render/gl/GLModelRenderer.h"
#include "render/gl/GLTexture.h"
#include "render/gl/GLTextureCalls.h"
#include "render/gl/GLVertexArray.h"
#include "render/gl/WGLRenderContext.h"

namespace {

CallLog* g_Log = nullptr;

std::string Name(uint32_t value)
{
    static const std::map<uint32_t, const char*> kNames = {
        {GL_TEXTURE0, "GL_TEXTURE0"},
        {GL_TEXTURE1, "GL_TEXTURE1"},
        {GL_TEXTURE2, "GL_TEXTURE2"},
        {GL_TEXTURE3, "GL_TEXTURE3"},
        {GL_TEXTURE4, "GL_TEXTURE4"},
        {GL_TEXTURE_2D, "GL_TEXTURE_2D"},
        {GL_TEXTURE_COORD_ARRAY, "GL_TEXTURE_COORD_ARRAY"},
        {GL_TEXTURE_GEN_S, "GL_TEXTURE_GEN_S"},
        {GL_TEXTURE_GEN_T, "GL_TEXTURE_GEN_T"},
        {GL_TEXTURE_GEN_MODE, "GL_TEXTURE_GEN_MODE"},
        {GL_S, "GL_S"},
        {GL_T, "GL_T"},
        {GL_SPHERE_MAP, "GL_SPHERE_MAP"},
        {GL_REFLECTION_MAP, "GL_REFLECTION_MAP"},
        {GL_TEXTURE, "GL_TEXTURE"},
        {GL_MODELVIEW, "GL_MODELVIEW"},
        {GL_TEXTURE_ENV, "GL_TEXTURE_ENV"},
        {GL_TEXTURE_ENV_MODE, "GL_TEXTURE_ENV_MODE"},
        {GL_COMBINE, "GL_COMBINE"},
        {GL_COMBINE_RGB, "GL_COMBINE_RGB"},
        {GL_COMBINE_ALPHA, "GL_COMBINE_ALPHA"},
        {GL_MODULATE, "GL_MODULATE"},
        {GL_RGB_SCALE, "GL_RGB_SCALE"},
        {GL_ALPHA_SCALE, "GL_ALPHA_SCALE"},
        {GL_SRC0_RGB, "GL_SRC0_RGB"},
        {GL_SRC0_ALPHA, "GL_SRC0_ALPHA"},
        {GL_SRC1_RGB, "GL_SRC1_RGB"},
        {GL_SRC1_ALPHA, "GL_SRC1_ALPHA"},
        {GL_SRC2_RGB, "GL_SRC2_RGB"},
        {GL_OPERAND0_RGB, "GL_OPERAND0_RGB"},
        {GL_OPERAND0_ALPHA, "GL_OPERAND0_ALPHA"},
        {GL_OPERAND1_RGB, "GL_OPERAND1_RGB"},
        {GL_OPERAND1_ALPHA, "GL_OPERAND1_ALPHA"},
        {GL_OPERAND2_RGB, "GL_OPERAND2_RGB"},
        {GL_OPERAND2_ALPHA, "GL_OPERAND2_ALPHA"},
        {GL_PREVIOUS, "GL_PREVIOUS"},
        {GL_SRC_COLOR, "GL_SRC_COLOR"},
        {GL_SRC_ALPHA, "GL_SRC_ALPHA"},
        {GL_ONE_MINUS_SRC_COLOR, "GL_ONE_MINUS_SRC_COLOR"},
        {GL_TEXTURE_WRAP_S, "GL_TEXTURE_WRAP_S"},
        {GL_TEXTURE_WRAP_T, "GL_TEXTURE_WRAP_T"},
        {GL_REPEAT, "GL_REPEAT"},
        {GL_BUMP_TARGET_ATI, "GL_BUMP_TARGET_ATI"},
        {GL_BUMP_ENVMAP_ATI, "GL_BUMP_ENVMAP_ATI"},
        {GL_DUDV_ATI, "GL_DUDV_ATI"},
        {GL_TEXTURE_SHADER_NV, "GL_TEXTURE_SHADER_NV"},
        {GL_SHADER_OPERATION_NV, "GL_SHADER_OPERATION_NV"},
        {GL_OFFSET_TEXTURE_2D_NV, "GL_OFFSET_TEXTURE_2D_NV"},
        {GL_PREVIOUS_TEXTURE_INPUT_NV, "GL_PREVIOUS_TEXTURE_INPUT_NV"},
        {GL_DSDT_NV, "GL_DSDT_NV"},
        {GL_RGBA8, "GL_RGBA8"},
        {GL_BGRA, "GL_BGRA"},
        {GL_BYTE, "GL_BYTE"},
        {GL_UNSIGNED_BYTE, "GL_UNSIGNED_BYTE"},
    };
    const auto found = kNames.find(value);
    return found != kNames.end() ? found->second : std::to_string(value);
}

std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value == 0.0f ? 0.0f : value);
    return text;
}

void Record(const std::string& line)
{
    g_Log->push_back(line);
}

// Texture uploads as their arguments and the bytes of the pixels they name.
struct Upload {
    int32_t level, internal, width, height;
    uint32_t format, type;
    std::vector<uint8_t> bytes;
};
std::vector<Upload>* g_Uploads = nullptr;

const GLTextureCalls kRecording = {
    [](uint32_t unit) { Record("glActiveTexture(" + Name(unit) + ")"); },
    [](uint32_t unit) { Record("glClientActiveTexture(" + Name(unit) + ")"); },
    [](uint32_t cap) { Record("glEnable(" + Name(cap) + ")"); },
    [](uint32_t cap) { Record("glDisable(" + Name(cap) + ")"); },
    [](uint32_t array) { Record("glEnableClientState(" + Name(array) + ")"); },
    [](uint32_t array) { Record("glDisableClientState(" + Name(array) + ")"); },
    [](uint32_t target, uint32_t name, int32_t value) {
        Record("glTexEnvi(" + Name(target) + ", " + Name(name) + ", " + Name(static_cast<uint32_t>(value)) + ")");
    },
    [](uint32_t target, uint32_t name, float value) {
        Record("glTexEnvf(" + Name(target) + ", " + Name(name) + ", " + Number(value) + ")");
    },
    [](uint32_t mode) { Record("glMatrixMode(" + Name(mode) + ")"); },
    [] { Record("glLoadIdentity()"); },
    [](const float* m) {
        std::string line = "glMultMatrixf(";
        for (int i = 0; i < 16; ++i)
            line += (i == 0 ? "" : " ") + Number(m[i]);
        Record(line + ")");
    },
    [](uint32_t coordinate, uint32_t name, int32_t value) {
        Record("glTexGeni(" + Name(coordinate) + ", " + Name(name) + ", " + Name(static_cast<uint32_t>(value)) + ")");
    },
    [](uint32_t target, uint32_t texture) {
        Record("glBindTexture(" + Name(target) + ", " + std::to_string(texture) + ")");
    },
    [](uint32_t target, uint32_t name, int32_t value) {
        Record("glTexParameteri(" + Name(target) + ", " + Name(name) + ", " + Name(static_cast<uint32_t>(value)) + ")");
    },
    [](uint32_t target, uint32_t name, float value) {
        Record("glTexParameterf(" + Name(target) + ", " + Name(name) + ", " + Number(value) + ")");
    },
    [](uint32_t, int32_t level, int32_t internal, int32_t width, int32_t height, int32_t, uint32_t format,
       uint32_t type, const void* pixels) {
        Record("glTexImage2D(level " + std::to_string(level) + ", " + Name(static_cast<uint32_t>(internal)) + ", " +
               std::to_string(width) + " x " + std::to_string(height) + ", " + Name(format) + ", " + Name(type) + ")");
        const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 2;
        const auto* from = static_cast<const uint8_t*>(pixels);
        g_Uploads->push_back({level, internal, width, height, format, type, std::vector<uint8_t>(from, from + bytes)});
    },
    [](uint32_t, int32_t level, int32_t, int32_t, int32_t width, int32_t height, uint32_t format, uint32_t type,
       const void*) {
        Record("glTexSubImage2D(level " + std::to_string(level) + ", " + std::to_string(width) + " x " +
               std::to_string(height) + ", " + Name(format) + ", " + Name(type) + ")");
    },
};

// The driver's bump extensions as one of the three branches sees them.
enum class Bump { Neither, Ati, TextureShader };

const char* BranchName(Bump branch)
{
    return branch == Bump::Ati ? "ATI" : branch == Bump::TextureShader ? "texture shader" : "neither";
}

constexpr int32_t kColour = 0;
constexpr int32_t kBump = 8;
constexpr int32_t kSphereMap = 3;

// A GL context, the recording table in place of GL's and the bump flags of
// one branch; everything put back at the end.
class GLBumpLayers : public NodeTest {
protected:
    void SetUp() override
    {
        NodeTest::SetUp();
        KeepMesaOnTheDrawingThread();
        m_Context = std::make_unique<CWGLRenderContext>(0, CreateEglHeadlessGLBinding());
        m_Context->Create(1, {0, 0, 16, 16});
        GLExtensionState& state = GetGLExtensionState();
        m_Saved[0] = state.combiner;
        m_Saved[1] = state.atiBumpMap;
        m_Saved[2] = state.textureShader;
        m_Saved[3] = state.reflectionTexgen;
        state.combiner = true;
        state.reflectionTexgen = true;
        g_Log = &m_Log;
        g_Uploads = &m_Uploads;
        SetGLTextureCalls(&kRecording);
    }
    void TearDown() override
    {
        SetGLTextureCalls(nullptr);
        g_Log = nullptr;
        g_Uploads = nullptr;
        GLExtensionState& state = GetGLExtensionState();
        state.combiner = m_Saved[0];
        state.atiBumpMap = m_Saved[1];
        state.textureShader = m_Saved[2];
        state.reflectionTexgen = m_Saved[3];
    }

    static void SetBranch(Bump branch)
    {
        GetGLExtensionState().atiBumpMap = branch == Bump::Ati;
        GetGLExtensionState().textureShader = branch == Bump::TextureShader;
    }

    // A material whose layers are 8 x 8 images of the mapping types given;
    // the environment layer, when asked for, is sphere-mapped.
    CMaterial* MakeMaterial(const std::vector<int32_t>& mappingTypes, int32_t environmentLayer = -1)
    {
        CMaterial* material = Make<CMaterial>(u"material");
        material->SetSubsetIndex(0);
        for (size_t i = 0; i < mappingTypes.size(); ++i) {
            ::CImage* image = Make<::CImage>(u"layer");
            ImagePixelFormat format;
            format.formatCode = kImageFormatRGBA;
            format.width = format.height = 8;
            format.pitch = 32;
            const std::vector<uint8_t> pixels(8 * 8 * 4, 0x40);
            image->GetImageBuffer()->SetPixels(format, pixels.data(), true);
            image->SetMappingType(mappingTypes[i]);
            image->SetMappingMode(static_cast<int32_t>(i) == environmentLayer ? kSphereMap : 0);
            material->AddChild(image);
        }
        return material;
    }

    // Where the stage set-up of the unit begins.
    size_t StageOf(int32_t unit) const
    {
        const std::string line = "glClientActiveTexture(" + Name(GL_TEXTURE0 + static_cast<uint32_t>(unit)) + ")";
        for (size_t i = 0; i + 1 < m_Log.size(); ++i)
            if (m_Log[i] == line && m_Log[i + 1].starts_with("glActiveTexture"))
                return i;
        return m_Log.size();
    }
    // The unit's stage after its texture matrix: its combiner, texture
    // coordinates and texture, up to its wrapping.
    CallLog StageAfterMatrix(int32_t unit) const
    {
        const auto start = m_Log.begin() + static_cast<ptrdiff_t>(StageOf(unit));
        const auto first = std::find(start, m_Log.end(), "glMatrixMode(GL_MODELVIEW)");
        if (first == m_Log.end())
            return {};
        return CallLog(first + 1,
                       std::find(first, m_Log.end(), "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT)"));
    }
    CallLog TextureLines() const
    {
        CallLog lines;
        std::copy_if(m_Log.begin(), m_Log.end(), std::back_inserter(lines),
                     [](const std::string& line) { return line.starts_with("Create") || line.starts_with("Apply"); });
        return lines;
    }

    std::unique_ptr<CWGLRenderContext> m_Context;
    CallLog m_Log;
    std::vector<Upload> m_Uploads;
    bool m_Saved[4] = {};
};

// What the unit calls of set-ups leave on the units, as a driver keeps it:
// texturing on or off, the combiner, texture shaders.
struct CTextureUnits {
    std::map<std::string, std::string> combineRgb;
    std::map<std::string, bool> textured;
    bool textureShader = false;

    // The units left texturing, as "GL_TEXTUREn GL_<combine>".
    CallLog Textured() const
    {
        CallLog lines;
        for (const auto& [unit, on] : textured) {
            const auto combine = combineRgb.find(unit);
            if (on)
                lines.push_back(unit + " " + (combine != combineRgb.end() ? combine->second : "none"));
        }
        return lines;
    }
};

CTextureUnits Replay(const CallLog& log)
{
    CTextureUnits units;
    std::string active = "GL_TEXTURE0";
    const auto last = [](const std::string& line) {
        const size_t comma = line.rfind(", ");
        return line.substr(comma + 2, line.size() - comma - 3);
    };
    for (const std::string& line : log) {
        if (line.starts_with("glActiveTexture("))
            active = line.substr(16, line.size() - 17);
        else if (line == "glEnable(GL_TEXTURE_2D)" || line == "glDisable(GL_TEXTURE_2D)")
            units.textured[active] = line.starts_with("glEnable");
        else if (line.starts_with("Apply "))  // a texture's Apply binds and enables it on the active unit
            units.textured[active] = true;
        else if (line == "glEnable(GL_TEXTURE_SHADER_NV)" || line == "glDisable(GL_TEXTURE_SHADER_NV)")
            units.textureShader = line.starts_with("glEnable");
        else if (line.starts_with("glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB"))
            units.combineRgb[active] = last(line);
    }
    return units;
}

// A colour layer, a bump layer and a sphere-mapped environment layer on a
// device of four units: with either extension the bump layer takes unit 1
// and the environment layer unit 2; with neither the bump layer takes no
// unit and is never made a texture, and the environment layer moves to unit 1.
TEST_F(GLBumpLayers, TheBranchDecidesWhetherTheBumpLayerTakesAUnit)
{
    CMaterial* material = MakeMaterial({kColour, kBump, kColour}, 2);
    const std::pair<Bump, CallLog> cases[] = {
        {Bump::Neither, {"Create 0", "Apply 0", "Create 0", "Apply 1"}},
        {Bump::Ati, {"Create 0", "Apply 0", "Create 8", "Apply 1", "Create 0", "Apply 2"}},
        {Bump::TextureShader, {"Create 0", "Apply 0", "Create 8", "Apply 1", "Create 0", "Apply 2"}},
    };
    for (const auto& [branch, textures] : cases) {
        SCOPED_TRACE(BranchName(branch));
        SetBranch(branch);
        m_Log.clear();
        CLoggingTextureManager manager(m_Log);
        SetUpGLMaterial(*material, manager, 1.0f, 4);
        EXPECT_EQ(TextureLines(), textures);
        // The environment layer's sphere map is generated on its own unit.
        const int32_t environment = branch == Bump::Neither ? 1 : 2;
        const CallLog stage = StageAfterMatrix(environment);
        EXPECT_NE(std::find(stage.begin(), stage.end(), "glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP)"),
                  stage.end());
    }
}

// The bump unit's combiner in each branch, wherever the layer lands: the ATI
// combiner aims at the next unit; texture shaders read the unit before as a
// plain texture and offset the next one by the bump unit, naming no unit the
// device lacks; without the combiner extension the unit only modulates.
TEST_F(GLBumpLayers, TheBumpUnitsCombinerFollowsTheBranch)
{
    struct Case {
        const char* name;
        Bump branch;
        std::vector<int32_t> layers;
        int32_t units;
        int32_t bumpUnit;
        CallLog combiner;
        bool combinerExtension = true;
    };
    const Case cases[] = {
        {"ATI, bump on unit 1",
         Bump::Ati,
         {kColour, kBump, kColour},
         4,
         1,
         {"glTexEnvi(GL_TEXTURE_ENV, GL_BUMP_TARGET_ATI, GL_TEXTURE2)",
          "glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE)",
          "glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_BUMP_ENVMAP_ATI)"}},
        {"ATI, bump on unit 0",
         Bump::Ati,
         {kBump, kColour},
         4,
         0,
         {"glTexEnvi(GL_TEXTURE_ENV, GL_BUMP_TARGET_ATI, GL_TEXTURE1)",
          "glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE)",
          "glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_BUMP_ENVMAP_ATI)"}},
        {"texture shader, bump on unit 1",
         Bump::TextureShader,
         {kColour, kBump, kColour},
         4,
         1,
         {"glEnable(GL_TEXTURE_SHADER_NV)", "glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_TEXTURE_2D)",
          "glActiveTexture(GL_TEXTURE0)", "glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_TEXTURE_2D)",
          "glActiveTexture(GL_TEXTURE2)",
          "glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_OFFSET_TEXTURE_2D_NV)",
          "glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE1)",
          "glActiveTexture(GL_TEXTURE1)"}},
        {"texture shader, bump on unit 0",
         Bump::TextureShader,
         {kBump, kColour},
         4,
         0,
         {"glEnable(GL_TEXTURE_SHADER_NV)", "glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_TEXTURE_2D)",
          "glActiveTexture(GL_TEXTURE1)",
          "glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_OFFSET_TEXTURE_2D_NV)",
          "glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE0)",
          "glActiveTexture(GL_TEXTURE0)"}},
        {"texture shader, bump on the last unit",
         Bump::TextureShader,
         {kColour, kBump},
         2,
         1,
         {"glEnable(GL_TEXTURE_SHADER_NV)", "glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_TEXTURE_2D)",
          "glActiveTexture(GL_TEXTURE0)", "glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_TEXTURE_2D)",
          "glActiveTexture(GL_TEXTURE1)"}},
        {"texture shader without the combiner extension",
         Bump::TextureShader,
         {kBump, kColour},
         4,
         0,
         {"glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE)"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetBranch(c.branch);
        GetGLExtensionState().combiner = c.combinerExtension;
        CMaterial* material = MakeMaterial(c.layers);
        m_Log.clear();
        CLoggingTextureManager manager(m_Log);
        SetUpGLMaterial(*material, manager, 1.0f, c.units);
        // The combiner, then the unit's own coordinates and its texture, made as a bump map.
        CallLog stage = c.combiner;
        stage.insert(stage.end(), {"glDisable(GL_TEXTURE_GEN_S)", "glDisable(GL_TEXTURE_GEN_T)", "Create 8",
                                   "Apply " + std::to_string(c.bumpUnit)});
        EXPECT_EQ(StageAfterMatrix(c.bumpUnit), stage);
    }
}

// After a bump material the next one's reset leaves nothing of it: the ATI
// unit is off, texture shaders are off, and only the new material's one
// colour layer textures, with its own combiner.
TEST_F(GLBumpLayers, TheMaterialAfterABumpMaterialStartsClean)
{
    CMaterial* bumped = MakeMaterial({kColour, kBump, kColour}, 2);
    CMaterial* plain = MakeMaterial({kColour});
    struct Case {
        Bump branch;
        CallLog bumpedUnits;
        bool textureShader;
    };
    const Case cases[] = {
        {Bump::Ati, {"GL_TEXTURE0 GL_MODULATE", "GL_TEXTURE1 GL_BUMP_ENVMAP_ATI", "GL_TEXTURE2 GL_MODULATE"}, false},
        // Under texture shaders the bump unit's shader operation, not a combiner, reads it.
        {Bump::TextureShader, {"GL_TEXTURE0 GL_MODULATE", "GL_TEXTURE1 none", "GL_TEXTURE2 GL_MODULATE"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(BranchName(c.branch));
        SetBranch(c.branch);
        m_Log.clear();
        CLoggingTextureManager manager(m_Log);
        SetUpGLMaterial(*bumped, manager, 1.0f, 4);
        const CTextureUnits during = Replay(m_Log);
        EXPECT_EQ(during.Textured(), c.bumpedUnits);
        EXPECT_EQ(during.textureShader, c.textureShader);

        SetUpGLMaterial(*plain, manager, 1.0f, 4);
        const CTextureUnits after = Replay(m_Log);
        EXPECT_EQ(after.Textured(), CallLog{"GL_TEXTURE0 GL_MODULATE"});
        EXPECT_FALSE(after.textureShader);
    }
}

// Texture shaders end with the model that wanted them, before anything else
// is drawn; a driver without them is never told about them.
TEST_F(GLBumpLayers, AModelLeavesTextureShadersOff)
{
    CPlaneModel* model = Make<CPlaneModel>(u"model");
    ASSERT_EQ(model->Generate(1, 0, 0), 0);
    model->AddChild(MakeMaterial({kColour, kBump, kColour}, 2));
    for (Bump branch : {Bump::TextureShader, Bump::Ati}) {
        SCOPED_TRACE(BranchName(branch));
        SetBranch(branch);
        m_Log.clear();
        CLoggingTextureManager textures(m_Log);
        CGLVertexManager vertices;
        DrawGLModel(RenderItem{model->GetRenderItem()}, vertices, textures, 4);
        const auto shaderCalls = std::count_if(m_Log.begin(), m_Log.end(), [](const std::string& line) {
            return line.find("GL_TEXTURE_SHADER_NV)") != std::string::npos;
        });
        if (branch == Bump::TextureShader) {
            ASSERT_FALSE(m_Log.empty());
            EXPECT_EQ(m_Log.back(), "glDisable(GL_TEXTURE_SHADER_NV)");
            EXPECT_EQ(shaderCalls, 3);  // the reset, the bump layer, the model's end
        } else {
            EXPECT_EQ(shaderCalls, 0);
        }
    }
}

// A bump texture goes up as the image's packed du/dv pairs in the branch's
// format, each mip level made from the pairs as pairs: columns of +60 and
// -60 average to 0, not to what their bytes would as colours. With neither
// extension the image is an ordinary colour texture.
TEST_F(GLBumpLayers, ABumpTextureIsUploadedAsPackedPairsInTheBranchFormat)
{
    constexpr int32_t kSide = 8;
    std::vector<DuDvPair> pairs;
    for (int32_t i = 0; i < kSide * kSide; ++i)
        pairs.emplace_back(i % 2 == 0 ? 60 : -60, -20);
    struct Case {
        Bump branch;
        uint32_t format;
        uint32_t type;
    };
    for (const Case& c : {Case{Bump::Ati, GL_DUDV_ATI, GL_BYTE}, Case{Bump::TextureShader, GL_DSDT_NV, GL_BYTE},
                          Case{Bump::Neither, GL_BGRA, GL_UNSIGNED_BYTE}}) {
        SCOPED_TRACE(BranchName(c.branch));
        SetBranch(c.branch);
        CImageBuffer image;
        SetDuDvPixels(image, kSide, pairs);
        image.SetMipMapMode(1);
        m_Uploads.clear();
        CGLTexture texture;
        texture.Create(image, kBump);
        ASSERT_EQ(m_Uploads.size(), 4u);  // 8, 4, 2, 1
        const Upload& top = m_Uploads[0];
        EXPECT_EQ(top.format, c.format);
        EXPECT_EQ(top.type, c.type);
        EXPECT_EQ(top.internal, static_cast<int32_t>(c.format == GL_BGRA ? GL_RGBA8 : c.format));
        if (c.format == GL_BGRA)
            continue;
        for (int32_t i = 0; i < kSide * kSide; ++i)
            EXPECT_EQ(DuDvPair(top.bytes[i * 2], top.bytes[i * 2 + 1]), pairs[i]) << i;
        const Upload& half = m_Uploads[1];
        ASSERT_EQ(half.width, kSide / 2);
        for (int32_t i = 0; i < half.width * half.height; ++i) {
            EXPECT_NEAR(static_cast<int8_t>(half.bytes[i * 2]), 0, 1) << i;
            EXPECT_NEAR(static_cast<int8_t>(half.bytes[i * 2 + 1]), -20, 1) << i;
        }
    }
}

}  // namespace
