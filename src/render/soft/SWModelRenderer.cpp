/*
 * Draws models subset by subset and lights their vertices. Drawing a model derives its matrices
 * from the view left by the camera, then sets up each subset's material and textures and sends its
 * index spans to the vertex manager. While those are drawn, the rasteriser calls back into the
 * vertex function, which reads the same SWRenderState through the callback's user data and writes
 * colour and generated texture coordinates. The lighting rasteriser must have been set beforehand,
 * and the state must stay alive and unchanged until the subset is drawn.
 */
#include "render/soft/SWModelRenderer.h"

#include <algorithm>
#include <mutex>

#include "components/media/ImageBase.h"
#include "components/model/Model.h"
#include "components/model/ModelBuffer.h"
#include "components/node/Light.h"
#include "components/node/Material.h"
#include "media/buffers/ImageBuffer.h"
#include "render/RenderObjectOwner.h"
#include "render/TextureManager.h"
#include "render/VertexManager.h"
#include "render/soft/SWAssetRenderers.h"
#include "render/soft/SWRenderState.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr int32_t kMappingBumpMap = 8;
constexpr int32_t kDisplayFormatNoAlpha = 3;

// Only touched with the rasteriser lock held.
ISoftRasterizer* g_LightingRasterizer = nullptr;

struct Rgb {
    float r = 0, g = 0, b = 0;
};

// A missing colour becomes black, so in the lighting sums it simply adds nothing.
Rgb RgbOf(const CSharedColor& color)
{
    return color ? Rgb{color->GetRed(), color->GetGreen(), color->GetBlue()} : Rgb{};
}

// Uploads the image's texture if needed, binds it, and chooses its matrix, tiling and combine
// operation from the image's settings. Each call uses up one combine stage by advancing
// state.stage.
void SetupTextureStage(ISoftRasterizer& rasterizer, int32_t stage, CImageBase& image, CImageBuffer& buffer,
                       CTextureManager& textures, SWRenderState& state)
{
    const int32_t kind = image.GetMappingType();
    // Another thread may be writing the image's pixels while they are copied.
    if (buffer.IsDirty()) {
        std::lock_guard<std::recursive_mutex> lock(buffer.GetPixelLock());
        textures.GetTexture(buffer, true, kind);
    } else {
        textures.GetTexture(buffer, false, kind);
    }
    textures.Apply(buffer, stage);
    rasterizer.SetTexCoordIndex(stage, 0);
    rasterizer.SetTextureFilter(stage, RasterCode::kFilterBilinear);

    // Translation, rotation and scale do not commute, so the order of these calls is part of the
    // result. The rotation is held in degrees: 90 becomes about 1.5708.
    CMatrix44 matrix;
    matrix.SetIdentity();
    matrix.Translate(CVector3(image.GetPositionU(), image.GetPositionV() + 1.0f, 0.0f));
    matrix.Rotate(CVector3(0.0f, 0.0f, image.GetRotation() * kDegreesToRadians));
    matrix.Scale(CVector3(image.GetScaleU(), image.GetScaleV(), 0.0f));
    matrix.Translate(CVector3(image.GetPivotU(), image.GetPivotV(), 0.0f));
    // Read by SWLightVertex, which computes coordinates for a value other than 0 and otherwise
    // keeps the vertex's own.
    state.texGen[stage] = image.GetMappingMode();
    rasterizer.SetTextureTransformMatrix(stage, matrix.GetData());

    const int32_t horizontal = image.GetTilingModeHorz();
    const int32_t vertical = image.GetTilingModeVert();
    // A stage has a single border mode for both directions, so it clamps only when neither
    // direction is 0 or 1. Modes 2 and 1 together therefore wrap.
    const bool clamp = horizontal != 0 && horizontal != 1 && vertical != 0 && vertical != 1;
    rasterizer.SetTextureBorder(stage, clamp ? RasterCode::kBorderClamp : RasterCode::kBorderWrap);

    const bool noAlpha = buffer.GetRawFormat().formatCode == kDisplayFormatNoAlpha;
    int32_t op = RasterCode::kStageCombine;
    int32_t argument = RasterCode::kCombineModulate;
    // Kinds without a case of their own, 0 among them, keep the modulate chosen above.
    switch (kind) {
        case 1:
            argument = RasterCode::kCombineReplace;
            break;
        case 2:
            argument = RasterCode::kCombineAdd;
            break;
        case 3:
            argument = RasterCode::kCombineAddSigned;
            break;
        case 4:
            argument = RasterCode::kCombineTimes2;
            break;
        case 5:
            argument = RasterCode::kCombineTimes4;
            break;
        case 6:
            op = RasterCode::kStageCombine | RasterCode::kStageOpaqueTexture;
            argument = RasterCode::kCombineSubtract;
            break;
        case 7:
            argument = RasterCode::kCombineDecal;
            break;
        default:
            break;
    }
    const int32_t counter = state.stage;
    rasterizer.SetColorOp(counter, op, argument, RasterCode::kInputPrevious);
    // The first combine stage takes its alpha from the texture factor, where SetupSWMaterial puts
    // the opacity; a later one continues from the stage before it. Kind 7 replaces the alpha
    // instead of multiplying it.
    rasterizer.SetAlphaOp(
        counter, noAlpha ? RasterCode::kStageCombine | RasterCode::kStageOpaqueTexture : RasterCode::kStageCombine,
        kind == 7 ? RasterCode::kCombineReplace : RasterCode::kCombineModulate,
        counter == 0 ? RasterCode::kInputTFactor : RasterCode::kInputPrevious);
    rasterizer.SetStageDestination(counter, 0);
    ++state.stage;
}

// Transforms without the translation, since a direction has no position, and normalises because
// the matrix may change the length.
CVector3 ToDirection(const CMatrix44& matrix, const float* normal)
{
    CVector3 n(normal[0], normal[1], normal[2]);
    n.Transform(matrix, false);
    n.Normalize();
    return n;
}

// Produces one stage's coordinates from the position on screen (1), the view-space normal (2) or
// the reflected view direction (3). Components from -1 to 1 are mapped to 0 to 1. Another kind, or
// kind 3 without a position, gives 0, 0.
void GenerateTexCoords(const SWRenderState& state, int32_t kind, RasterVertexRecord& vertex, const float* cameraXY,
                       float& u, float& v)
{
    u = v = 0.0f;
    switch (kind) {
        case 1:
            // The centre, 0, gives 0.5, and about 398.4 gives 0.75; beyond about 797 the result
            // leaves the range 0 to 1.
            u = (cameraXY[0] * 0.001255f + 1.0f) * 0.5f;
            v = (cameraXY[1] * 0.001255f + 1.0f) * 0.5f;
            break;
        case 2: {
            const CVector3 n = ToDirection(state.modelViewNormal, vertex.normal);
            u = (n.x + 1.0f) * 0.5f;
            v = (n.y + 1.0f) * 0.5f;
            break;
        }
        case 3: {
            if (vertex.position == nullptr)
                break;
            CVector3 e(vertex.position[0], vertex.position[1], vertex.position[2]);
            e.Transform(state.modelView, true);
            e.Normalize();
            const CVector3 n = ToDirection(state.modelViewNormal, vertex.normal);
            // Mirrors the view direction at the surface: e (0, 0, 1) against n (0, 0, -1) gives r
            // (0, 0, -1), hence u and v of 0.5.
            const CVector3 r = e - n * (2.0f * e.Dot(n));
            u = (r.x + 1.0f) * 0.5f;
            v = (r.y + 1.0f) * 0.5f;
            break;
        }
        default:
            break;
    }
}

}  // namespace

// Keeps a plain pointer without owning it, so it must be replaced or set to null before that
// rasteriser is freed. With null, SWLightVertex leaves vertices untouched.
void SetSWLightingRasterizer(ISoftRasterizer* rasterizer)
{
    g_LightingRasterizer = rasterizer;
}

int32_t ToRasterBlendFactor(int32_t materialFactor)
{
    // The material's factors are numbered 1..10 in the order zero, one,
    // source colour, its inverse, source alpha, its inverse, destination
    // alpha, its inverse, destination colour, its inverse.
    static constexpr int32_t kFactors[] = {RasterCode::kBlendZero,        RasterCode::kBlendOne,
                                           RasterCode::kBlendSourceColor, RasterCode::kBlendInverseSourceColor,
                                           RasterCode::kBlendSourceAlpha, RasterCode::kBlendInverseSourceAlpha,
                                           RasterCode::kBlendDestAlpha,   RasterCode::kBlendInverseDestAlpha,
                                           RasterCode::kBlendDestColor,   RasterCode::kBlendInverseDestColor};
    // Guards the table lookup; a factor outside it acts as one. Factor 5 reads entry 4, source
    // alpha.
    if (materialFactor < 1 || materialFactor > 10)
        return RasterCode::kBlendOne;
    return kFactors[materialFactor - 1];
}

// Puts a material's complete drawing state into the rasteriser and the shared state. It returns
// false for fill mode 2 before changing anything, and the caller then skips the subset. The image
// list is appended to, so the caller must have reset it.
bool SetupSWMaterial(ISoftRasterizer& rasterizer, const CMaterial& material, CTextureManager& textures,
                     float modelOpacity, SWRenderState& state)
{
    if (material.GetFillMode() == 2)
        return false;
    state.material = &material;
    // Takes the first usable images until the stages are full. Inactive images and bump maps are
    // passed over without using up a slot.
    for (int32_t i = 0; i < material.GetImageCount() && state.imageCount < SWRenderState::kStageCount; ++i) {
        CImageBase* image = material.GetImage(i);
        if (image != nullptr && image->GetActive() && image->GetMappingType() != kMappingBumpMap)
            state.images[state.imageCount++] = image;
    }

    rasterizer.ZEnable();
    // Clears what the previous material left in every stage, because the loop further down touches
    // only stages that have an image with a buffer.
    for (int32_t stage = 0; stage < SWRenderState::kStageCount; ++stage) {
        rasterizer.SetTexture(stage, RasterCode::kTextureUnbind, 0, 0, nullptr);
        rasterizer.SetTextureTransformMatrix(stage, nullptr);
        rasterizer.SetColorOp(stage, RasterCode::kStageCombine, RasterCode::kCombineModulate, 0);
        state.texGen[stage] = 0;
    }
    rasterizer.SetAlphaOp(0, RasterCode::kStageCombine, RasterCode::kCombineModulate, RasterCode::kInputTFactor);
    rasterizer.SetAlphaOp(1, RasterCode::kStageCombine, RasterCode::kCombineModulate, 0);

    bool imageAlpha = false;
    for (int32_t i = 0; i < state.imageCount; ++i) {
        CImageBuffer* buffer = state.images[i]->GetImageBuffer();
        if (buffer == nullptr)
            continue;
        SetupTextureStage(rasterizer, i, *state.images[i], *buffer, textures, state);
        imageAlpha = imageAlpha || buffer->GetRawFormat().alpha;
    }

    int32_t source = 0, destination = 0;
    if (CMaterial::GetBlendFactors(material.GetBlendMode(), source, destination)) {
        rasterizer.SetSrcBlend(ToRasterBlendFactor(source));
        rasterizer.SetDestBlend(ToRasterBlendFactor(destination));
    }
    rasterizer.SetBlendOp(0);

    // Mapped by what the culling values show in the other contexts (held to
    // the same images): 2, the default, drops the faces turned away, 1 the
    // faces turned to the camera, anything else neither. Model faces turned
    // to the camera wind clockwise on our screen.
    switch (material.GetCulling()) {
        case 1:
            rasterizer.SetCullMode(RasterCode::kCullClockwise);
            break;
        case 2:
            rasterizer.SetCullMode(RasterCode::kCullCounterClockwise);
            break;
        default:
            rasterizer.SetCullMode(RasterCode::kCullNone);
            break;
    }

    const float opacity = material.GetEffectiveOpacity() * modelOpacity;
    // True when the material itself asks for blending or the model is visibly faded; a model
    // opacity of 0.99 or more does not count as faded.
    const bool needed = material.NeedsBlending() || modelOpacity < 0.99f;
    bool depthWrite = false;
    bool blending = true;
    // Mode 0 blends and writes no depth, and mode 1 does both. Mode 2 writes depth only when no
    // blending is needed, so a model at opacity 0.5 blends without hiding what is drawn behind it
    // later, while an opaque one with an alpha image blends and still writes depth. Other modes
    // never write depth and blend on demand.
    switch (material.GetZBufferWrite()) {
        case 0:
            break;
        case 1:
            depthWrite = true;
            break;
        case 2:
            depthWrite = !needed;
            blending = needed || imageAlpha;
            break;
        default:
            blending = needed || imageAlpha;
            break;
    }
    rasterizer.SetZWrite(depthWrite ? RasterCode::kZWriteOn : 0);
    if (blending)
        rasterizer.BlendEnable();
    else
        rasterizer.BlendDisable();

    const uint32_t wireColor = SWColorOf(rasterizer, material.GetDiffuse());
    // Both branches set the depth comparison, since the last material or a bounding box may have
    // left the other one.
    if (material.GetFillMode() == 1) {
        rasterizer.SetWireFrame(RasterCode::kWireFrameEdges, wireColor);
        rasterizer.SetZCompare(RasterCode::kCompareLess);
    } else {
        rasterizer.SetWireFrame(0, wireColor);
        rasterizer.SetZCompare(RasterCode::kCompareLessEqual);
    }
    rasterizer.SetTFactor(rasterizer.MakeArgb04f(opacity, 1.0f, 1.0f, 1.0f));
    return true;
}

void DrawSWModel(ISoftRasterizer& rasterizer, const RenderItem& item, CVertexManager& vertices,
                 CTextureManager& textures, SWRenderState& state)
{
    const CModel* owner = RenderObjectOwner<CModel, kRenderTagModel>(item.object);
    if (owner == nullptr)
        return;
    const CModel& model = *owner;
    CModelBuffer* buffer = model.GetBuffer();
    if (buffer == nullptr)
        return;
    const CPagedVertexArray& pages = buffer->GetModelData();
    // The pages are handed over before the loop, which then draws from them by page id.
    vertices.Prepare(pages);

    // Builds the matrices once for all subsets. Vectors are rows, so the model matrix stands to
    // the left of the view. Normals use the inverse transpose, which keeps them perpendicular
    // under uneven scaling: stretching x by 2 multiplies a normal's x by 0.5.
    state.model = item.transform != nullptr ? *item.transform : model.GetWorldMatrix();
    state.scratch = state.model;
    state.scratch.Invert();
    state.modelNormal = state.scratch;
    state.modelNormal.Transpose();
    state.modelView = state.model * state.view;
    state.scratch = state.modelView;
    state.scratch.Invert();
    state.modelViewNormal = state.scratch;
    state.modelViewNormal.Transpose();

    const float opacity = model.GetFadeFactor();
    // Subsets are drawn from last to first; where blended subsets overlap, the picture depends on
    // this order.
    for (int32_t i = buffer->GetSubsetCount() - 1; i >= 0; --i) {
        const ModelSubset& subset = buffer->GetSubset(i);
        // The model's own material children dress the shared buffer.
        const CMaterial* material = model.GetSubsetMaterial(i);
        if (material == nullptr)
            material = subset.Material;
        if (material == nullptr)
            continue;
        // Without this reset, the images and combine stages of this subset would be added after
        // those of the previous one.
        state.ResetImages();
        if (!SetupSWMaterial(rasterizer, *material, textures, opacity, state))
            continue;
        rasterizer.SetVertexCallbackUserData(&state);
        // Subset starts count triangles while spans count indices, hence the factor 3 here and the
        // division for Draw: start 10 is index 30. A subset that crosses pages arrives as several
        // spans.
        pages.ForEachSpan(3 * subset.Start, subset.IndexCount, [&](int32_t pageId, int32_t first, int32_t count) {
            if (count > 0)
                vertices.Draw(pageId, first / 3, count);
        });
    }
}

// Computes one vertex's colour in world space: emissive light first, then each light's ambient and
// diffuse share. It then fills in the generated texture coordinates. It runs during Draw, so it
// relies on the matrices, material and lights already being in the state.
void SWLightVertex(RasterVertexRecord* vertex, const float* cameraXY)
{
    if (vertex == nullptr || g_LightingRasterizer == nullptr)
        return;
    const auto* state = static_cast<const SWRenderState*>(g_LightingRasterizer->GetVertexCallbackUserData());
    if (state == nullptr || state->material == nullptr)
        return;
    const CMaterial& material = *state->material;
    const Rgb diffuse = RgbOf(material.GetDiffuse());
    const Rgb ambient = RgbOf(material.GetAmbient());
    // The emissive power is a percentage of the diffuse colour: 50 adds half of it, whatever the
    // lights do.
    const float emissive = material.GetEmissivePower() * 0.01f;
    Rgb c{diffuse.r * emissive, diffuse.g * emissive, diffuse.b * emissive};

    if (state->anyLight) {
        for (const SWLightRecord& record : state->lights) {
            // The first empty slot ends the loop, so lights must fill the slots from 0 without
            // gaps to be counted.
            if (record.light == nullptr)
                break;
            const Rgb lightAmbient = RgbOf(record.light->GetAmbient());
            const Rgb lightDiffuse = RgbOf(record.light->GetDiffuse());
            // The ambient share depends on neither angle nor distance.
            c.r += lightAmbient.r * ambient.r;
            c.g += lightAmbient.g * ambient.g;
            c.b += lightAmbient.b * ambient.b;
            const int32_t source = record.light->GetSource();
            float amount = 0.0f;
            // Sources 1 and 2 shine from a position and fade with distance; others are
            // directional. The light's direction points away from it, so the dot product is
            // negated, and surfaces facing away get 0. A vertex without a position receives only
            // the ambient share of a positional light.
            if (source < 1 || source > 2) {
                const CVector3 n = ToDirection(state->modelNormal, vertex->normal);
                amount = std::max(-record.direction.Dot(n), 0.0f);
            } else if (vertex->position != nullptr) {
                const CVector3 n = ToDirection(state->modelNormal, vertex->normal);
                CVector3 q(vertex->position[0], vertex->position[1], vertex->position[2]);
                q.Transform(state->model, true);
                const float d = record.position.Distance(q);
                CVector3 toVertex = q - record.position;
                toVertex.Normalize();
                const CVector3& a = record.attenuation;
                // With attenuation 1, 0.01 and 0.00001 at distance 100 the divisor is 1 + 1 + 0.1
                // = 2.1, so a surface facing the light directly gets about 0.48.
                amount = std::max(-toVertex.Dot(n), 0.0f) / (a.x + a.y * d + a.z * d * d);
            }
            c.r += diffuse.r * lightDiffuse.r * amount;
            c.g += diffuse.g * lightDiffuse.g * amount;
            c.b += diffuse.b * lightDiffuse.b * amount;
        }
    }
    // Only the top is clamped, each channel on its own.
    c.r = std::min(c.r, 1.0f);
    c.g = std::min(c.g, 1.0f);
    c.b = std::min(c.b, 1.0f);
    vertex->diffuse = g_LightingRasterizer->MakeArgb04f(material.GetEffectiveOpacity(), c.r, c.g, c.b);

    // The table has two rows, one per coordinate pair of the vertex, so kStageCount must not
    // exceed 2 unless it grows too.
    float* coords[2][2] = {{&vertex->u0, &vertex->v0}, {&vertex->u1, &vertex->v1}};
    for (int32_t stage = 0; stage < SWRenderState::kStageCount; ++stage)
        if (state->texGen[stage] != 0)
            GenerateTexCoords(*state, state->texGen[stage], *vertex, cameraXY, *coords[stage][0], *coords[stage][1]);
}
