/*
 * Turns scenes, layers, cameras, lights, text and gizmos into rasteriser calls. Each function
 * first checks that the item really holds its kind of object and otherwise draws nothing. The
 * camera and light functions also leave their results in the shared SWRenderState, where the model
 * renderer and its vertex callback read them, so both must run before the models that depend on
 * them. Rasteriser settings persist from one item to the next, which is why functions set, or put
 * back, what they rely on.
 */
#include "render/soft/SWAssetRenderers.h"

#include <algorithm>
#include <cmath>

#include "components/node/Camera.h"
#include "components/node/Layer.h"
#include "components/node/Light.h"
#include "components/node/NodeGizmos.h"
#include "components/node/Scene.h"
#include "components/text/Text.h"
#include "media/buffers/ImageBuffer.h"
#include "playback/player/ViewRects.h"
#include "render/LayerBatch.h"
#include "render/RenderObjectOwner.h"
#include "render/TextureManager.h"
#include "render/soft/SWModelRenderer.h"
#include "render/soft/SWRenderState.h"
#include "render/soft/SoftRasterizer.h"

namespace {

uint32_t ArgbOf(ISoftRasterizer& rasterizer, const CColor& color)
{
    return rasterizer.MakeArgb04f(color.GetAlpha(), color.GetRed(), color.GetGreen(), color.GetBlue());
}

// NaN counts as below the range.
float ClampFactor(float value)
{
    return value >= 0.1f ? std::min(value, 200.0f) : 0.1f;
}

}  // namespace

uint32_t SWColorOf(ISoftRasterizer& rasterizer, const CSharedColor& color)
{
    return color ? ArgbOf(rasterizer, *color) : 0xFF000000u;
}

void DrawSWScene(ISoftRasterizer& rasterizer, const RenderItem& scene, const CPixelRect& clipRect)
{
    const CScene* owner = RenderObjectOwner<CScene, kRenderTagScene>(scene.object);
    if (owner == nullptr)
        return;
    // The buffer's origin is the clip rectangle's corner, so the viewport starts at 0, 0 whatever
    // the rectangle's own position.
    rasterizer.SetViewport(0, 0, RectWidth(clipRect), RectHeight(clipRect));
    rasterizer.ClearViewport(RasterCode::kClearColor | RasterCode::kClearDepth,
                             SWColorOf(rasterizer, owner->GetBackgroundColor()), 1.0f, 0);
}

void DrawSWLayer(ISoftRasterizer& rasterizer, const LayerBatch& batch, const CPixelRect& clipRect)
{
    const CLayer* layer = RenderObjectOwner<CLayer, kRenderTagLayer>(batch.layer.object);
    if (layer == nullptr)
        return;
    // The buffer starts at the clip rectangle's corner.
    const CPixelRect& own = layer->GetLayerRect();
    // A layer whose left edge is 120 under a clip rectangle starting at 100 gets a viewport at x
    // 20. An empty or inverted rectangle becomes a zero viewport rather than a negative size.
    const int32_t width = RectWidth(own);
    const int32_t height = RectHeight(own);
    if (width > 0 && height > 0)
        rasterizer.SetViewport(own.left - clipRect.left, own.top - clipRect.top, width, height);
    else
        rasterizer.SetViewport(0, 0, 0, 0);
    if (layer->IsBackgroundTransparent())
        rasterizer.ClearViewport(RasterCode::kClearColor | RasterCode::kClearDepth,
                                 SWColorOf(rasterizer, layer->GetColor()), 1.0f, 0);
    else
        rasterizer.ClearViewport(RasterCode::kClearDepth, 0, 1.0f, 0);
}

void DrawSWCamera(ISoftRasterizer& rasterizer, const RenderItem& item, SWRenderState& state)
{
    // Fog goes off before the camera is checked, so the fog of an earlier layer cannot carry over,
    // even when this item has no camera.
    rasterizer.SetFog(0);
    const CCamera* camera = RenderObjectOwner<CCamera, kRenderTagCamera>(item.object);
    if (camera == nullptr)
        return;
    // A transform carried by the item takes precedence over the node's own world matrix. The view
    // is the inverse of that matrix, and DrawSWModel multiplies it into every model's matrices.
    state.camera = item.transform != nullptr ? *item.transform : camera->GetWorldMatrix();
    state.view = state.camera;
    state.view.InvertAffine();
    const CMatrix44 projection = camera->GetProjection();
    rasterizer.SetProjectionTransformMatrix(projection.GetData());
    rasterizer.SetViewTransformMatrix(state.view.GetData());
    if (camera->GetFogEnable()) {
        rasterizer.SetFog(1);
        rasterizer.SetFogColor(SWColorOf(rasterizer, camera->GetFogColor()));
        rasterizer.SetVertexDistanceFog(1, camera->GetFogNear(), camera->GetFogFar(), RasterCode::kFogLinear);
    }
}

CVector3 ComputeSWLightAttenuation(float brightness, float linearFade, float expFade)
{
    return CVector3(100.0f / ClampFactor(brightness), ClampFactor(linearFade) * 0.0001f,
                    ClampFactor(expFade) * 0.0000001f);
}

void DrawSWLight(const RenderItem& item, int32_t index, SWRenderState& state)
{
    if (index < 0 || index >= SWRenderState::kLightCount)
        return;
    const CLight* light = RenderObjectOwner<CLight, kRenderTagLight>(item.object);
    if (light == nullptr)
        return;
    // Everything that does not depend on a vertex is worked out here once per light, because
    // SWLightVertex runs for each vertex. Filling a slot also raises anyLight, without which the
    // callback skips the slots altogether.
    SWLightRecord& record = state.lights[index];
    record.light = light;
    state.anyLight = true;
    record.world = item.transform != nullptr ? *item.transform : light->GetWorldMatrix();
    record.direction = record.world.GetRow2();
    // Scaling in the world matrix would lengthen the direction and so brighten the light through
    // the dot product.
    record.direction.Normalize();
    record.position = record.world.GetTranslation();
    record.attenuation = ComputeSWLightAttenuation(light->GetBrightness(), light->GetLinearFade(), light->GetExpFade());
}

void DrawSWText(ISoftRasterizer& rasterizer, const RenderItem& item, CTextureManager& textures)
{
    CText* text = RenderObjectOwner<CText, kRenderTagText>(item.object);
    if (text == nullptr)
        return;
    CImageBuffer* image = text->GetImageBuffer();
    if (image == nullptr)
        return;
    const float opacity = text->GetEffectiveOpacity() * text->GetFadeFactor();
    // Decides only whether depth is written; the blend itself is enabled for all text. Opacity
    // 0.995 with a back colour still counts as opaque and writes depth, while text without a back
    // colour does not.
    const bool blending = opacity < 0.99f || !text->GetUseBackColor();
    // An image with no texture yet is brought up to date first, since the size test below and the
    // upload both depend on its contents.
    if (textures.FindTexture(image->GetKey()) == nullptr)
        text->UpdateImage();
    // An empty image (no face, nothing laid out) has nothing to draw.
    if (image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return;

    // The quad's vertices bring their own colour and coordinates, so the model lighting callback
    // must not run on them. It is put back after the primitive; the early returns all lie above
    // this line, so none of them leaves it off.
    rasterizer.SetVertexCallback(nullptr, 0);
    rasterizer.ZEnable();
    rasterizer.SetZWrite(blending ? 0 : RasterCode::kZWriteOn);
    rasterizer.SetCullMode(RasterCode::kCullCounterClockwise);
    rasterizer.SetWireFrame(0, 0xFFFFFFFFu);
    rasterizer.BlendEnable();
    rasterizer.SetSrcBlend(RasterCode::kBlendSourceAlpha);
    rasterizer.SetDestBlend(RasterCode::kBlendInverseSourceAlpha);
    rasterizer.SetBlendOp(0);

    // Both stages are emptied so that a texture of the last model drawn does not mix into the
    // text.
    rasterizer.SetTexture(0, RasterCode::kTextureUnbind, 0, 0, nullptr);
    rasterizer.SetTexture(1, RasterCode::kTextureUnbind, 0, 0, nullptr);
    textures.GetTexture(*image, image->IsDirty(), 9);
    textures.Apply(*image, 0);
    rasterizer.SetTextureBorder(0, RasterCode::kBorderClamp);
    rasterizer.SetTextureTransformMatrix(0, nullptr);
    rasterizer.SetColorOp(0, RasterCode::kStageCombine, RasterCode::kCombineModulate, 0);
    rasterizer.SetColorOp(1, RasterCode::kStageCombine, RasterCode::kCombineModulate, 0);
    // The opacity reaches the pixels through the texture factor's alpha, set just before the
    // primitive; its colour part is white.
    rasterizer.SetAlphaOp(0, RasterCode::kStageCombine, RasterCode::kCombineModulate, RasterCode::kInputTFactor);
    rasterizer.SetStageDestination(0, 0);
    rasterizer.SetTextureFilter(0, RasterCode::kFilterBilinear);

    const CText::Quad& quad = text->GetQuad();
    // Corner 1 is the right and top, corner 2 the left and bottom. The two triangles share the
    // diagonal from bottom left to top right, and v grows downwards: 0 at the top edge, vmax at
    // the bottom.
    const float x1 = quad.Right, x2 = quad.Left, y1 = quad.Top, y2 = quad.Bottom;
    const float umax = quad.TexWidth, vmax = quad.TexHeight;
    const float corners[6][4] = {{x2, y2, 0, vmax}, {x1, y1, umax, 0}, {x1, y2, umax, vmax},
                                 {x2, y2, 0, vmax}, {x2, y1, 0, 0},    {x1, y1, umax, 0}};
    rasterizer.SetTFactor(rasterizer.MakeArgb04f(opacity, 1.0f, 1.0f, 1.0f));
    rasterizer.BeginPrimitive(RasterCode::kPrimitiveTriangleList);
    for (const auto& c : corners) {
        rasterizer.Diffuse1up(0xFFFFFFFFu);
        rasterizer.TexCoord2f(0, c[2], c[3]);
        rasterizer.Vertex2f(c[0], c[1]);
    }
    rasterizer.EndPrimitive();
    rasterizer.SetVertexCallback(&SWLightVertex, 1);
}

void DrawSWPivotAxes(ISoftRasterizer& rasterizer, const RenderItem& item)
{
    if (item.object == nullptr || item.object->GetRenderTag() != kRenderTagPivotAxes)
        return;
    const auto& axes = *static_cast<const CPivotAxesItem*>(item.object);
    // Remembered so that depth testing comes back on only if it was on before the axes.
    const bool depth = rasterizer.IsZEnabled() != 0;
    rasterizer.ZDisable();
    // The extents are distances from the origin, so the negative ends change sign here: 10 and 4
    // for x draw a line from -4 to 10.
    const float* e = axes.Extents;  // +x, -x, +y, -y, +z, -z
    rasterizer.DebugLine3f(-e[1], 0, 0, e[0], 0, 0, ArgbOf(rasterizer, axes.XColor));
    rasterizer.DebugLine3f(0, -e[3], 0, 0, e[2], 0, ArgbOf(rasterizer, axes.YColor));
    rasterizer.DebugLine3f(0, 0, -e[5], 0, 0, e[4], ArgbOf(rasterizer, axes.ZColor));
    if (depth)
        rasterizer.ZEnable();
}

void DrawSWBoundingBox(ISoftRasterizer& rasterizer, const RenderItem& item, const RenderItem& camera)
{
    if (item.object == nullptr || item.object->GetRenderTag() != kRenderTagBoundingBox)
        return;
    const auto& bounds = *static_cast<const CBoundsItem*>(item.object);
    // A flagged box is drawn with the camera's full projection; ours keeps one
    // projection, so both steps hand over the same matrix.
    const CCamera* owner = RenderObjectOwner<CCamera, kRenderTagCamera>(camera.object);
    const bool overlay = bounds.Box.GetFlag() != 0 && owner != nullptr;
    if (overlay)
        rasterizer.SetProjectionTransformMatrix(owner->GetProjection().GetData());
    const uint32_t color = ArgbOf(rasterizer, bounds.Color);
    CVector3 corners[8];
    bounds.Box.GetCorners(corners);
    // Corners differ in one bit per edge.
    static constexpr int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                          {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& edge : kEdges) {
        const CVector3& a = corners[edge[0]];
        const CVector3& b = corners[edge[1]];
        // Both settings stay in force after the last edge, so whatever is drawn next must choose
        // its own, as SetupSWMaterial does.
        rasterizer.SetZCompare(RasterCode::kCompareLess);
        rasterizer.SetZWrite(RasterCode::kZWriteOn);
        rasterizer.DebugLine3f(a.x, a.y, a.z, b.x, b.y, b.z, color);
    }
    if (overlay) {
        const CMatrix44 projection = owner->GetProjection();
        rasterizer.SetProjectionTransformMatrix(projection.GetData());
    }
}
