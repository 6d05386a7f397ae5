/*
 * Draws a model by walking its subsets from last to first, loading each subset's material into
 * fixed-function GL state and then drawing the vertex spans that belong to it. SetUpGLMaterial
 * first returns the texture units and lighting colours to a known state, then gives each usable
 * image layer the next free unit through SetUpTextureStage. Blending and depth writes are decided
 * after the layers, because a layer with alpha forces blending. GL state outlives each call, so
 * the resets matter as much as the settings.
 */
#include "render/gl/GLModelRenderer.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <mutex>

#include "components/media/ImageBase.h"
#include "components/model/Model.h"
#include "components/model/ModelBuffer.h"
#include "components/node/Material.h"
#include "media/buffers/ImageBuffer.h"
#include "render/RenderObjectOwner.h"
#include "render/TextureManager.h"
#include "render/VertexManager.h"
#include "render/gl/GLAssetRenderers.h"
#include "render/gl/GLExtensions.h"
#include "render/gl/GLMatrix.h"
#include "render/gl/GLTextureCalls.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr int32_t kBumpMapping = 8;

// A bump layer takes a unit only where the driver can perturb the next
// unit's lookup with it; elsewhere it would only darken the model.
bool UsesLayer(CImageBase* image, int32_t unit, int32_t unitLimit)
{
    // The null test comes first because the later ones read the image. Once unit reaches
    // unitLimit, further layers are turned down and the surplus images are simply not drawn.
    if (image == nullptr || !image->GetActive() || !image->GetVisible() || unit >= unitLimit)
        return false;
    const GLExtensionState& extensions = GetGLExtensionState();
    return image->GetMappingType() != kBumpMapping || extensions.atiBumpMap || extensions.textureShader;
}

// The bump layer's du/dv lookup offsets the next unit's coordinates: through
// the ATI combiner, or through texture shaders, which read the unit before
// it as a plain texture too. A unit the device does not have is not named.
void SetBumpCombiner(const GLTextureCalls& gl, int32_t unit, int32_t unitLimit)
{
    const auto texture = [](int32_t u) { return static_cast<uint32_t>(GL_TEXTURE0 + u); };
    if (GetGLExtensionState().atiBumpMap) {
        gl.texEnvi(GL_TEXTURE_ENV, GL_BUMP_TARGET_ATI, static_cast<int32_t>(texture(unit + 1)));
        gl.texEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        gl.texEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_BUMP_ENVMAP_ATI);
        return;
    }
    gl.enable(GL_TEXTURE_SHADER_NV);
    gl.texEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_TEXTURE_2D);
    if (unit > 0) {
        gl.activeTexture(texture(unit - 1));
        gl.texEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_TEXTURE_2D);
    }
    if (unit + 1 < unitLimit) {
        gl.activeTexture(texture(unit + 1));
        gl.texEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_OFFSET_TEXTURE_2D_NV);
        gl.texEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, static_cast<int32_t>(texture(unit)));
    }
    // The calls above may have moved the active unit. The caller goes on to set coordinate
    // generation and the texture, which must land on this unit.
    gl.activeTexture(texture(unit));
}

// Chooses how a layer's texel joins the result of the units before it. Without the combiner
// extension every layer multiplies. Otherwise the mapping type picks the RGB operation, while
// alpha is multiplied for all but bump and decal layers.
void SetCombiner(const GLTextureCalls& gl, int32_t mappingType, int32_t unit, int32_t unitLimit)
{
    if (!GetGLExtensionState().combiner) {
        gl.texEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        return;
    }
    if (mappingType == kBumpMapping) {
        SetBumpCombiner(gl, unit, unitLimit);
        return;
    }
    // Under GL_DECAL the GL ignores the combine settings written below, so type 7 can share the
    // rest of the path.
    gl.texEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mappingType == 7 ? GL_DECAL : GL_COMBINE);
    GLint rgb = GL_MODULATE;
    switch (mappingType) {
        case 1:
            rgb = GL_REPLACE;
            break;
        case 2:
            rgb = GL_ADD;
            break;
        case 3:
            rgb = GL_ADD_SIGNED;
            break;
        case 6:
            rgb = GL_SUBTRACT;
            break;
        default:
            break;
    }
    gl.texEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, rgb);
    gl.texEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
    // Types 4 and 5 keep the multiply and scale it: with 4, a previous value of 0.5 and a texel of
    // 0.6 give 0.3 x 2 = 0.6. The unit remembers its scale, so the other types must put it back to
    // 1.
    gl.texEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, mappingType == 4 ? 2.0f : mappingType == 5 ? 4.0f : 1.0f);
    gl.texEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0f);
    // Argument 0 is the result so far and argument 1 this texel. The order matters for
    // GL_SUBTRACT: 0.8 before and a texel of 0.3 leave 0.5.
    gl.texEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PREVIOUS);
    gl.texEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    gl.texEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PREVIOUS);
    gl.texEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    gl.texEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_TEXTURE);
    gl.texEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    gl.texEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_TEXTURE);
    gl.texEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
    gl.texEnvi(GL_TEXTURE_ENV, GL_SRC2_RGB, GL_TEXTURE);
    gl.texEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_ONE_MINUS_SRC_COLOR);
    gl.texEnvi(GL_TEXTURE_ENV, GL_OPERAND2_ALPHA, GL_SRC_ALPHA);
}

// Lets the GL generate s and t where the mapping mode asks for it. This must follow the loading of
// the image's texture matrix: the scale and offset are multiplied in last, so they act on the
// coordinates first. Mapping mode 2 without reflection texgen leaves mode at 0 and falls back to
// the model's own coordinates.
void SetTexGen(const GLTextureCalls& gl, int32_t mappingMode)
{
    const bool reflection = GetGLExtensionState().reflectionTexgen;
    float scale = 0.0f;
    float ty = 0.0f;
    GLint mode = 0;
    switch (mappingMode) {
        case 1:
            scale = 0.001255f, ty = -0.5f, mode = GL_EYE_LINEAR;
            break;
        case 2:
            if (reflection)
                scale = 0.52f, ty = -0.5f, mode = GL_NORMAL_MAP;
            break;
        case 3:
            scale = 0.5f, ty = 0.5f, mode = reflection ? GL_REFLECTION_MAP : GL_SPHERE_MAP;
            break;
        default:
            break;
    }
    if (mode == 0) {
        gl.disable(GL_TEXTURE_GEN_S);
        gl.disable(GL_TEXTURE_GEN_T);
        return;
    }
    GLfloat matrix[16] = {};
    matrix[0] = scale;
    matrix[5] = scale;
    // Elements 12 and 13 are the translation of a column-major matrix. In mapping mode 3 a
    // generated s of -1 becomes -1 x 0.5 + 0.5 = 0, and 1 stays 1.
    matrix[12] = 0.5f;
    matrix[13] = ty;
    matrix[15] = 1.0f;
    gl.matrixMode(GL_TEXTURE);
    gl.multMatrixf(matrix);
    gl.matrixMode(GL_MODELVIEW);
    gl.texGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
    gl.texGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
    gl.enable(GL_TEXTURE_GEN_S);
    gl.enable(GL_TEXTURE_GEN_T);
}

GLint WrapMode(int32_t tiling)
{
    return tiling == 0 ? GL_REPEAT : tiling == 1 ? GL_MIRRORED_REPEAT : GL_CLAMP_TO_EDGE;
}

// Readies one unit for one image layer. Both unit selectors are moved first, because the
// coordinate array belongs to the client unit and the other state to the active one.
void SetUpTextureStage(int32_t unit, int32_t unitLimit, CImageBase& image, CImageBuffer& buffer,
                       CTextureManager& textures)
{
    const GLTextureCalls& gl = GLTextureCallTable();
    gl.clientActiveTexture(GL_TEXTURE0 + unit);
    gl.activeTexture(GL_TEXTURE0 + unit);
    gl.enableClientState(GL_TEXTURE_COORD_ARRAY);
    CMatrix44 matrix;
    matrix.SetIdentity();
    matrix.Translate(CVector3(image.GetPositionU(), image.GetPositionV() + 1.0f, 0.0f));
    matrix.Rotate(CVector3(0.0f, 0.0f, image.GetRotation() * kDegreesToRadians));
    matrix.Scale(CVector3(image.GetScaleU(), image.GetScaleV(), 0.0f));
    matrix.Translate(CVector3(image.GetPivotU(), image.GetPivotV(), 0.0f));
    gl.matrixMode(GL_TEXTURE);
    gl.loadIdentity();
    gl.multMatrixf(ToGLMatrix(matrix).data());
    gl.matrixMode(GL_MODELVIEW);
    SetCombiner(gl, image.GetMappingType(), unit, unitLimit);
    SetTexGen(gl, image.GetMappingMode());
    if (buffer.IsDirty()) {
        std::lock_guard<std::recursive_mutex> lock(buffer.GetPixelLock());
        textures.GetTexture(buffer, true, image.GetMappingType());
    } else {
        textures.GetTexture(buffer, false, image.GetMappingType());
    }
    textures.Apply(buffer, unit);
    // Wrap modes are stored in the bound texture object, not in the unit, so they are set after
    // Apply.
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, WrapMode(image.GetTilingModeHorz()));
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, WrapMode(image.GetTilingModeVert()));
}

}  // namespace

// The mode is the row of the table: 1 gives GL_SRC_ALPHA and GL_ONE, which adds the source onto
// the target. On false the outputs keep the values they came with.
bool GetGLBlendFactors(int32_t blendMode, uint32_t& source, uint32_t& destination)
{
    static constexpr GLenum kFactors[7][2] = {
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, {GL_SRC_ALPHA, GL_ONE}, {GL_SRC_ALPHA, GL_SRC_COLOR},
        {GL_DST_COLOR, GL_SRC_ALPHA},           {GL_ONE, GL_SRC_ALPHA}, {GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA},
        {GL_DST_COLOR, GL_SRC_COLOR},
    };
    if (blendMode < 0 || blendMode > 6)
        return false;
    source = kFactors[blendMode][0];
    destination = kFactors[blendMode][1];
    return true;
}

void SetUpGLMaterial(const CMaterial& material, CTextureManager& textures, float fade, int32_t unitLimit)
{
    const GLTextureCalls& gl = GLTextureCallTable();
    // Every unit is cleared, not just those needed now, since the material before may have used
    // more layers.
    for (int32_t unit = 0; unit < unitLimit; ++unit) {
        gl.activeTexture(GL_TEXTURE0 + unit);
        gl.clientActiveTexture(GL_TEXTURE0 + unit);
        gl.disableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.disable(GL_TEXTURE_GEN_S);
        gl.disable(GL_TEXTURE_GEN_T);
        gl.disable(GL_TEXTURE_2D);
    }
    glDisable(GL_BLEND);
    // The specular colour is set further down only when the material enables it. Without this
    // black, a subset would keep the highlights of the one before.
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_FRONT_AND_BACK);
    if (GetGLExtensionState().textureShader)
        gl.disable(GL_TEXTURE_SHADER_NV);

    int32_t unit = 0;
    bool alpha = false;
    for (int32_t i = 0; i < material.GetImageCount(); ++i) {
        CImageBase* image = material.GetImage(i);
        // Units are counted apart from images, so a skipped layer leaves no gap: with image 0
        // hidden, images 1 and 2 take units 0 and 1.
        if (!UsesLayer(image, unit, unitLimit))
            continue;
        CImageBuffer* buffer = image->GetImageBuffer();
        if (buffer == nullptr)
            continue;
        SetUpTextureStage(unit, unitLimit, *image, *buffer, textures);
        if (buffer->GetRawFormat().alpha)
            alpha = true;
        ++unit;
    }

    switch (material.GetCulling()) {
        case 1:
            glFrontFace(GL_CCW);
            glCullFace(GL_BACK);
            break;
        case 2:
            glFrontFace(GL_CW);
            glCullFace(GL_BACK);
            break;
        default:
            glDisable(GL_CULL_FACE);
            break;
    }
    // A model that is fading counts as translucent even when its material is opaque. From 0.99 up
    // the fade is ignored here.
    const bool translucent = material.NeedsBlending() || fade < 0.99f;
    bool depthWrites = false;
    bool blending = true;
    // Modes 0 and 1 both blend and differ in depth writes. Mode 2 writes depth only for opaque
    // drawing: an opaque material at fade 0.5 blends without depth writes, and at fade 1 it writes
    // depth. Other values never write depth.
    switch (material.GetZBufferWrite()) {
        case 0:
            break;
        case 1:
            depthWrites = true;
            break;
        case 2:
            depthWrites = !translucent;
            blending = translucent;
            break;
        default:
            blending = translucent;
            break;
    }
    // Alpha in a texture forces blending but leaves the depth decision alone, so mode 2 can blend
    // and write depth together.
    blending = blending || alpha;
    glDepthMask(depthWrites ? GL_TRUE : GL_FALSE);
    if (blending)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);

    const float opacity = material.GetEffectiveOpacity() * fade;
    uint32_t source = 0;
    uint32_t destination = 0;
    if (GetGLBlendFactors(material.GetBlendMode(), source, destination))
        glBlendFunc(source, destination);
    float diffuse[4];
    GLColorOf(material.GetDiffuse(), diffuse);
    // With lighting on, the GL takes a vertex's alpha from the diffuse material, so opacity goes
    // here: 0.8 at fade 0.5 gives 0.4.
    diffuse[3] = opacity;
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    float ambient[4];
    GLColorOf(material.GetAmbient(), ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    const float emissive = material.GetEmissivePower() * 0.01f;
    const GLfloat emission[4] = {diffuse[0] * emissive, diffuse[1] * emissive, diffuse[2] * emissive,
                                 diffuse[3] * emissive};
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
    if (material.GetSpecularEnable()) {
        float specular[4];
        GLColorOf(material.GetSpecular(), specular);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
        // A power of 50 becomes 64 and 100 becomes 128. The cap is needed because glMaterialf
        // rejects a shininess above 128, which would leave the 0 set earlier.
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::min(material.GetSpecularPower() * 1.28f, 128.0f));
    }
    switch (material.GetFillMode()) {
        case 1:
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            glDepthFunc(GL_LEQUAL);
            glEnable(GL_POLYGON_OFFSET_LINE);
            // The negative offset pulls lines slightly nearer, so with GL_LEQUAL they show over a
            // filled surface at the same depth.
            glPolygonOffset(-1.0f, -1.0f);
            break;
        case 2:
            glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
            glDepthFunc(GL_LEQUAL);
            glEnable(GL_POLYGON_OFFSET_POINT);
            glPolygonOffset(-2.0f, -1.0f);
            break;
        default:
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            glDepthFunc(GL_LESS);
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(0.0f, 0.0f);
            break;
    }
}

void DrawGLModel(const RenderItem& item, CVertexManager& vertices, CTextureManager& textures, int32_t unitLimit)
{
    const CModel* owner = RenderObjectOwner<CModel, kRenderTagModel>(item.object);
    if (owner == nullptr)
        return;
    const CModel& model = *owner;
    CModelBuffer* buffer = model.GetBuffer();
    if (buffer == nullptr)
        return;
    const CPagedVertexArray& pages = buffer->GetModelData();
    vertices.Prepare(pages);
    const float fade = model.GetFadeFactor();
    for (int32_t i = buffer->GetSubsetCount() - 1; i >= 0; --i) {
        const ModelSubset& subset = buffer->GetSubset(i);
        // The model's own material children stand in for the buffer's entries,
        // since models sharing a buffer dress it differently.
        const CMaterial* material = model.GetSubsetMaterial(i);
        if (material == nullptr)
            material = subset.Material;
        if (material == nullptr)
            continue;
        SetUpGLMaterial(*material, textures, fade, unitLimit);
        // A subset can cross page borders and then takes several draws under the one material set
        // above.
        pages.ForEachSpan(3 * subset.Start, subset.IndexCount, [&](int32_t pageId, int32_t first, int32_t count) {
            if (count > 0)
                vertices.Draw(pageId, first / 3, count);
        });
    }
    // Texture shaders take over every unit's texturing: they end with the
    // model whose bump layer wanted them, before a text or a line is drawn.
    if (GetGLExtensionState().textureShader)
        GLTextureCallTable().disable(GL_TEXTURE_SHADER_NV);
}
