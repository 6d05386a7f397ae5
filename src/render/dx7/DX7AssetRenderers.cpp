/*
 * Turns render items into Direct3D 7 fixed-function state and draw calls. The scene clears the
 * back buffer, a layer sets its viewport and clears depth, the camera loads projection, view and
 * fog, lights fill their slots, and models, text, boxes and axes are then drawn under that state.
 * An item whose object is null or carries another tag draws nothing. The device's render and stage
 * states are shared by these functions and mostly stay as the last one left them, so each drawing
 * path sets what it depends on. Nothing here sets the world transform: geometry is drawn under the
 * one the device already holds.
 */
#include "render/dx7/DX7AssetRenderers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <mutex>

#include "components/media/ImageBase.h"
#include "components/model/Model.h"
#include "components/model/ModelBuffer.h"
#include "components/node/Camera.h"
#include "components/node/Layer.h"
#include "components/node/Light.h"
#include "components/node/Material.h"
#include "components/node/NodeGizmos.h"
#include "components/node/Scene.h"
#include "components/text/Text.h"
#include "media/buffers/ImageBuffer.h"
#include "playback/player/ViewRects.h"
#include "render/LayerBatch.h"
#include "render/TextureManager.h"
#include "render/VertexManager.h"
#include "render/dx7/D3DXStandIn.h"
#include "render/dx7/DeviceEnumerator.h"

namespace {

// The tag is compared before the cast because static_cast checks nothing at run time; a wrong type
// would be read as an Owner. Callers must handle the null result.
template <class Owner, int32_t Tag>
Owner* OwnerOf(const RenderItem& item)
{
    if (item.object == nullptr || item.object->GetRenderTag() != Tag)
        return nullptr;
    return &static_cast<const CComponentRenderItem<Owner, Tag>*>(item.object)->GetOwner();
}

DX7ColorValue ColorValue(const CSharedColor& color)
{
    // A missing colour counts as opaque black, here and in ClearColor.
    if (!color)
        return {0.0f, 0.0f, 0.0f, 1.0f};
    return {color->GetRed(), color->GetGreen(), color->GetBlue(), color->GetAlpha()};
}

// Rounded and clamped integers, the clear's packing.
uint32_t ClearColor(const CSharedColor& color)
{
    if (!color)
        return 0xFF000000u;
    int32_t r = 0, g = 0, b = 0, a = 0;
    color->GetInts(r, g, b, a);
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b);
}

// Render states are passed as 32-bit words, so a float state needs its bit pattern: 1.0f goes in
// as 0x3F800000, not as the integer 1.
uint32_t FloatBits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

void SetViewport(IDX7Device& device, int32_t x, int32_t y, int32_t width, int32_t height)
{
    DX7Viewport viewport;
    viewport.x = x;
    viewport.y = y;
    // A negative size would turn into a huge unsigned one, so it becomes 0 first.
    viewport.width = static_cast<uint32_t>(std::max(width, 0));
    viewport.height = static_cast<uint32_t>(std::max(height, 0));
    DX7_CHECK(device.SetViewport(viewport), kErrorSetViewport);
}

// Clears the texture stages the device reports, or just stage 0 without a device record, so that
// no texture of an earlier draw shows in the next one. It has to run before stages are set up,
// since it would undo them.
void DisableStages(IDX7Device& device, const DX7DeviceSet& set)
{
    const uint32_t stages = set.deviceRecord != nullptr ? set.deviceRecord->deviceDesc.maxSimultaneousTextures : 1;
    for (uint32_t stage = 0; stage < stages; ++stage) {
        device.SetTextureStageState(stage, kTSSColorOp, kTopDisable);
        device.SetTexture(stage, nullptr);
    }
}

// Builds the stage's texture matrix from the image's position, rotation, scale and pivot, then
// loads it. The pointer e addresses the matrix itself, so the offsets written through it take part
// in the rotations and scales that follow.
void SetTextureTransform(IDX7Device& device, uint32_t stage, const CImageBase& image)
{
    const float r = image.GetRotation() * kDegreesToRadians;
    const CVector3 s(image.GetScaleU(), -image.GetScaleV(), 0.0f);
    const CVector3 p(image.GetPivotU(), image.GetPivotV(), 0.0f);
    CMatrix44 m;
    m.SetIdentity();
    float* e = m.GetElementAddress(0, 0);
    uint32_t source = 0;
    CVector3 a;
    CVector3 b;
    // Modes 1 to 3 generate coordinates from the camera-space position, normal or reflection
    // vector; a and b are the scale and offset that bring those into texture range. Other modes
    // leave source at 0, meaning the mesh's own coordinates.
    switch (image.GetMappingMode()) {
        case 1:
            a = CVector3(0.001255f, -0.001255f, 0.0f), b = CVector3(0.5f, -0.5f, 0.0f);
            source = kTciCameraSpacePosition;
            break;
        case 2:
            a = CVector3(0.52f, -0.52f, 0.0f), b = CVector3(0.5f, -0.5f, 0.0f);
            source = kTciCameraSpaceNormal;
            break;
        case 3:
            a = CVector3(0.5f, -0.5f, 0.0f), b = CVector3(0.5f, -1.5f, 0.0f);
            source = kTciCameraSpaceReflection;
            break;
        default:
            break;
    }
    if (source != 0) {
        // Generated coordinates have three components, so the translation sits in the fourth row.
        // It is divided by a because the closing Scale(a) multiplies it back: in mode 3 with a U
        // position of 0.25, (0.5 + 0.25) / 0.5 gives 1.5, which the 0.5 scale returns to 0.75.
        e[12] = (b.x + image.GetPositionU()) / a.x;
        e[13] = (b.y - image.GetPositionV()) / a.y;
        m.Rotate(CVector3(0.0f, 0.0f, r));
        m.Scale(s);
        // The pivot is added after the rotation and the image's scale so that neither moves it.
        e[12] += p.x / a.x;
        e[13] += p.y / a.y;
        m.Scale(a);
    } else {
        // Mesh coordinates have two components and Direct3D supplies 1 as the third, so here the
        // translation belongs in the third row; in the fourth it would have no effect.
        e[8] = image.GetPositionU();
        e[9] = -image.GetPositionV() - 1.0f;
        m.Rotate(CVector3(0.0f, 0.0f, -r));
        m.Scale(s);
        e[8] += p.x;
        e[9] += p.y;
    }
    // The low bits of source are 0, so mesh-mapped images on different stages share the first
    // coordinate set.
    device.SetTextureStageState(stage, kTSSTexCoordIndex, source);
    device.SetTextureStageState(stage, kTSSTextureTransformFlags, kTTFFCount2);
    // Texture transform states are numbered consecutively, so adding the stage to Texture0 selects
    // the stage's own matrix.
    device.SetTransform(static_cast<DX7TransformState>(static_cast<uint32_t>(DX7TransformState::Texture0) + stage),
                        m.GetData());
}

// The bump stage's sample offsets the next stage's lookup as it is
// (identity matrix) and leaves its colour whole (luminance scale 1, offset
// 0). The luminance states are the bump stage's own, where the device reads
// them, whichever stage the bump image lands on.
void SetBumpStage(IDX7Device& device, uint32_t stage)
{
    const auto bits = [](float value) { return std::bit_cast<uint32_t>(value); };
    device.SetTextureStageState(stage, kTSSBumpEnvMat00, bits(1.0f));
    device.SetTextureStageState(stage, kTSSBumpEnvMat01, bits(0.0f));
    device.SetTextureStageState(stage, kTSSBumpEnvMat10, bits(0.0f));
    device.SetTextureStageState(stage, kTSSBumpEnvMat11, bits(1.0f));
    device.SetTextureStageState(stage, kTSSBumpEnvLScale, bits(1.0f));
    device.SetTextureStageState(stage, kTSSBumpEnvLOffset, bits(0.0f));
}

// Picks how a stage combines its texture with the result so far, which at stage 0 is the lit
// vertex colour. Kinds outside the switch multiply the two.
void SetStageOperations(IDX7Device& device, uint32_t stage, int32_t kind)
{
    uint32_t op = kTopModulate;
    uint32_t arg1 = kTATexture;
    uint32_t arg2 = kTACurrent;
    uint32_t alphaOp = kTopModulate;
    switch (kind) {
        case 1:
            // Colour passes through unchanged while alpha is still multiplied, so the image acts
            // as an opacity map.
            op = kTopSelectArg2;
            break;
        case 2:
            op = kTopAdd;
            break;
        case 3:
            op = kTopAddSigned;
            break;
        case 4:
            op = kTopModulate2x;
            break;
        case 5:
            op = kTopModulate4x;
            break;
        case 6:
            // Subtraction depends on order: the arguments are swapped to give current minus
            // texture.
            op = kTopSubtract, arg1 = kTACurrent, arg2 = kTATexture;
            break;
        case 7:
            // The texture's alpha weighs the colour blend here, so the alpha channel keeps its
            // second argument and the surface does not turn see-through where the image is.
            op = kTopBlendTextureAlpha, alphaOp = kTopSelectArg2;
            break;
        case 8:
            op = kTopBumpEnvMapLuminance;
            break;
        default:
            break;
    }
    device.SetTextureStageState(stage, kTSSColorArg1, arg1);
    device.SetTextureStageState(stage, kTSSColorArg2, arg2);
    device.SetTextureStageState(stage, kTSSColorOp, op);
    device.SetTextureStageState(stage, kTSSAlphaArg1, kTATexture);
    // Stage 0 brings in the texture factor, whose alpha SetMaterialColors sets to the opacity;
    // later stages multiply onto that result. Opacity 0.5 with texture alpha 0.5 gives 0.25. Using
    // the factor again on later stages would lose the alpha of the stages before.
    device.SetTextureStageState(stage, kTSSAlphaArg2, stage == 0 ? kTATFactor : kTACurrent);
    device.SetTextureStageState(stage, kTSSAlphaOp, alphaOp);
    if (kind == 8)
        SetBumpStage(device, stage);
}

uint32_t AddressMode(int32_t tiling)
{
    return tiling == 0 ? kTAddressWrap : tiling == 1 ? kTAddressMirror : kTAddressClamp;
}

void SetUpImageStage(IDX7Device& device, const DX7DeviceSet& set, uint32_t stage, CImageBase& image,
                     CImageBuffer& buffer)
{
    const int32_t kind = image.GetMappingType();
    SetTextureTransform(device, stage, image);
    SetStageOperations(device, stage, kind);
    // A dirty buffer is handed over under its pixel lock, so another thread that takes the lock
    // cannot change the pixels during the call. A buffer that is not dirty skips the lock.
    if (buffer.IsDirty()) {
        std::lock_guard<std::recursive_mutex> lock(buffer.GetPixelLock());
        set.textureManager->GetTexture(buffer, true, kind);
    } else {
        set.textureManager->GetTexture(buffer, false, kind);
    }
    set.textureManager->Apply(buffer, static_cast<int32_t>(stage));
    // Set after Apply, so the image's own tiling decides even if Apply touches the addressing.
    device.SetTextureStageState(stage, kTSSAddressU, AddressMode(image.GetTilingModeHorz()));
    device.SetTextureStageState(stage, kTSSAddressV, AddressMode(image.GetTilingModeVert()));
}

void SetMaterialColors(IDX7Device& device, const CMaterial& material, float opacity)
{
    // Each row is a source and a destination factor. Row 0 is ordinary alpha blending, row 1 adds
    // the source, weighted by its alpha, to what is already there.
    static constexpr uint32_t kBlends[7][2] = {
        {kD3DBlendSrcAlpha, kD3DBlendInvSrcAlpha}, {kD3DBlendSrcAlpha, kD3DBlendOne},
        {kD3DBlendSrcAlpha, kD3DBlendSrcColor},    {kD3DBlendDestColor, kD3DBlendSrcAlpha},
        {kD3DBlendOne, kD3DBlendSrcAlpha},         {kD3DBlendInvDestColor, kD3DBlendSrcAlpha},
        {kD3DBlendDestColor, kD3DBlendSrcColor},
    };
    // Modes outside the table take its first row.
    const int32_t mode = material.GetBlendMode();
    const auto row = static_cast<size_t>(mode >= 0 && mode < 7 ? mode : 0);
    device.SetRenderState(kRSSrcBlend, kBlends[row][0]);
    device.SetRenderState(kRSDestBlend, kBlends[row][1]);
    DX7Material values;
    values.diffuse = ColorValue(material.GetDiffuse());
    // Opacity replaces the diffuse colour's own alpha.
    values.diffuse.a = opacity;
    values.ambient = ColorValue(material.GetAmbient());
    // Emissive power is a percentage of the diffuse colour: power 50 on a red of 0.8 emits 0.4.
    const float emissive = material.GetEmissivePower() * 0.01f;
    values.emissive = {values.diffuse.r * emissive, values.diffuse.g * emissive, values.diffuse.b * emissive,
                       opacity * emissive};
    const bool specular = material.GetSpecularEnable();
    if (specular) {
        values.specular = ColorValue(material.GetSpecular());
        values.power = material.GetSpecularPower();
    }
    device.SetRenderState(kRSSpecularEnable, specular ? 1 : 0);
    // Carries the opacity to the alpha argument of stage 0, for materials with an image.
    device.SetRenderState(kRSTextureFactor, ToD3DColor(1.0f, 1.0f, 1.0f, opacity));
    device.SetMaterial(values);
}

// Prepares the device for one model subset. The stages are cleared first and then filled from the
// material's images; blending and depth writes are decided after that, because an image with alpha
// can turn blending on.
void SetUpMaterial(IDX7Device& device, const DX7DeviceSet& set, const CMaterial& material, float fade)
{
    // With vertex colours off, lighting takes its colours from the material set below.
    device.SetRenderState(kRSColorVertex, 0);
    DisableStages(device, set);
    const uint32_t stages = set.deviceRecord != nullptr ? set.deviceRecord->deviceDesc.maxSimultaneousTextures : 1;
    uint32_t stage = 0;
    bool translucentImage = false;
    for (int32_t i = 0; i < material.GetImageCount() && stage < stages; ++i) {
        CImageBase* image = material.GetImage(i);
        if (image == nullptr || !image->GetActive() || !image->GetVisible())
            continue;
        CImageBuffer* buffer = image->GetImageBuffer();
        if (buffer == nullptr)
            continue;
        SetUpImageStage(device, set, stage, *image, *buffer);
        // Advances just for images that are used, since the device stops at the first disabled
        // stage: if image 0 is hidden, images 1 and 2 take stages 0 and 1. Images beyond the
        // device's stage count are dropped.
        ++stage;
        translucentImage = translucentImage || buffer->GetRawFormat().alpha;
    }
    const int32_t culling = material.GetCulling();
    device.SetRenderState(kRSCullMode, culling == 1 ? kD3DCullCW : culling == 2 ? kD3DCullCCW : kD3DCullNone);
    // A fade of 0.995 still counts as opaque, so a model that has practically finished fading in
    // keeps its depth writes.
    const bool blendRequest = material.NeedsBlending() || fade < 0.99f;
    bool zWrite = false;
    bool blend = true;
    // Mode 0 blends without writing depth and mode 1 does both. Mode 2 chooses: opaque surfaces
    // write depth unblended, translucent ones blend without writing, so they do not hide what is
    // drawn behind them later. Other modes leave depth alone and blend on request.
    switch (material.GetZBufferWrite()) {
        case 0:
            break;
        case 1:
            zWrite = true;
            break;
        case 2:
            zWrite = !blendRequest;
            blend = blendRequest;
            break;
        default:
            blend = blendRequest;
            break;
    }
    device.SetRenderState(kRSZWriteEnable, zWrite ? 1 : 0);
    // Image alpha affects blending alone: an opaque material in mode 2 with an alpha image both
    // blends and writes depth.
    device.SetRenderState(kRSAlphaBlendEnable, blend || translucentImage ? 1 : 0);
    SetMaterialColors(device, material, material.GetEffectiveOpacity() * fade);
    switch (material.GetFillMode()) {
        case 1:
            device.SetRenderState(kRSFillMode, kD3DFillWireframe);
            // A higher bias brings lines and points in front of solid faces at the same depth. The
            // solid case sets it back to 0, or it would carry over from an earlier subset.
            device.SetRenderState(kRSZBias, 8);
            break;
        case 2:
            device.SetRenderState(kRSFillMode, kD3DFillPoint);
            device.SetRenderState(kRSZBias, 9);
            break;
        default:
            device.SetRenderState(kRSFillMode, kD3DFillSolid);
            device.SetRenderState(kRSZBias, 0);
            break;
    }
}

// The emissive part makes lines show their colour with no light on them. The zero alpha has no
// effect because both callers switch blending off.
DX7Material ColoredLineMaterial(const CColor& color)
{
    DX7Material material;
    material.diffuse = {color.GetRed(), color.GetGreen(), color.GetBlue(), 0.0f};
    material.emissive = material.diffuse;
    return material;
}

}  // namespace

// Clamps each channel to 0..1, rounds it to a byte and packs alpha, red, green, blue from the top:
// (1, 0.5, 0, 1) gives 0xFFFF8000, as 0.5 * 255 + 0.5 is 128.
uint32_t ToD3DColor(float red, float green, float blue, float alpha)
{
    const auto channel = [](float value) -> uint32_t {
        if (value >= 1.0f)
            return 255;
        if (value <= 0.0f)
            return 0;
        return static_cast<uint32_t>(value * 255.0f + 0.5f);
    };
    return channel(alpha) << 24 | channel(red) << 16 | channel(green) << 8 | channel(blue);
}

void DrawDX7Scene(const RenderItem& scene, const CPixelRect& clipRect, IDX7Device& device)
{
    if (scene.object == nullptr || scene.object->GetRenderTag() != kRenderTagScene)
        return;
    const CScene& owner = static_cast<const CSceneRenderItem*>(scene.object)->GetOwner();
    // Clear is confined to the viewport, so the viewport must span the whole clip rectangle first.
    // Its origin is 0, 0 because the back buffer starts at the rectangle's corner.
    SetViewport(device, 0, 0, RectWidth(clipRect), RectHeight(clipRect));
    DX7_CHECK(device.Clear(0, nullptr, kClearTarget | kClearZBuffer, ClearColor(owner.GetBackgroundColor()), 1.0f, 0),
              kErrorClear);
}

void DrawDX7Layer(const LayerBatch& batch, const CPixelRect& clipRect, IDX7Device& device)
{
    const CLayer* layer = OwnerOf<CLayer, kRenderTagLayer>(batch.layer);
    if (layer == nullptr)
        return;
    uint32_t flags = kClearZBuffer;
    uint32_t color = 0;
    // When this returns true the layer's rectangle is filled with the layer's colour; otherwise
    // the pixels already there stay and just depth is cleared, letting the layer draw over them.
    if (layer->IsBackgroundTransparent()) {
        flags |= kClearTarget;
        color = ClearColor(layer->GetColor());
    }
    // The back buffer covers the clip rectangle.
    CPixelRect rect = layer->GetLayerRect();
    // Moves the layer into back-buffer coordinates: a left edge of 150 under a clip rectangle
    // starting at 100 becomes 50. The result may be negative.
    rect.left -= clipRect.left;
    rect.right -= clipRect.left;
    rect.top -= clipRect.top;
    rect.bottom -= clipRect.top;
    if (RectWidth(rect) >= 1 && RectHeight(rect) >= 1) {
        // The camera's projection covers the whole layer, even where it
        // reaches past the back buffer.
        SetViewport(device, rect.left, rect.top, RectWidth(rect), RectHeight(rect));
    } else {
        // An empty viewport: nothing of the batch reaches the back buffer.
        DX7Viewport none;
        none.width = none.height = 0;
        device.SetViewport(none);
        return;
    }
    // Limited to the viewport set above, so the surroundings of the layer keep their colour and
    // depth.
    DX7_CHECK(device.Clear(0, nullptr, flags, color, 1.0f, 0), kErrorClear);
}

void DrawDX7Camera(const RenderItem& item, IDX7Device& device)
{
    // Switched off before the camera is looked up, so fog from an earlier camera does not carry
    // over.
    device.SetRenderState(kRSFogEnable, 0);
    const CCamera* camera = OwnerOf<CCamera, kRenderTagCamera>(item);
    if (camera == nullptr)
        return;
    device.SetTransform(DX7TransformState::Projection, camera->GetProjection().GetData());
    // The view matrix is the inverse of the camera's placement. The item's transform takes
    // precedence over the camera's world matrix, and the copy keeps Invert from altering either.
    CMatrix44 view = item.transform != nullptr ? *item.transform : camera->GetWorldMatrix();
    view.Invert();
    device.SetTransform(DX7TransformState::View, view.GetData());
    if (camera->GetFogEnable()) {
        const DX7ColorValue fog = ColorValue(camera->GetFogColor());
        device.SetRenderState(kRSFogEnable, 1);
        device.SetRenderState(kRSFogColor, ToD3DColor(fog.r, fog.g, fog.b, fog.a));
        device.SetRenderState(kRSFogStart, FloatBits(camera->GetFogNear()));
        device.SetRenderState(kRSFogEnd, FloatBits(camera->GetFogFar()));
        device.SetRenderState(kRSFogDensity, FloatBits(0.96f));
        // Table fog is turned off so that the linear vertex fog applies, running from the start to
        // the end distance. The density above matters to the exponential modes alone.
        device.SetRenderState(kRSFogTableMode, kD3DFogNone);
        device.SetRenderState(kRSFogVertexMode, kD3DFogLinear);
    }
}

// Converts light settings into a Direct3D light; transform must point to a 4x4 matrix of 16
// floats. The colours are left at zero for the caller to fill in.
DX7Light MakeDX7Light(const DX7LightValues& values, const float* transform)
{
    DX7Light light;
    light.diffuse = light.specular = light.ambient = {};
    // Direct3D divides the light by attenuation0 + attenuation1 * d + attenuation2 * d * d.
    // Brightness 100 gives 1 and 200 gives 0.5, twice as bright; the lower clamp prevents division
    // by zero. A linear fade of 100 gives 0.01, which by itself halves a brightness-100 light at
    // distance 100.
    light.attenuation0 = 100.0f / std::clamp(values.brightness, 0.1f, 200.0f);
    light.attenuation1 = std::clamp(values.linearFade, 0.1f, 200.0f) * 0.0001f;
    light.attenuation2 = std::clamp(values.expFade, 0.1f, 200.0f) * 1e-7f;
    // The largest range Direct3D 7 accepts: its square still fits in a float. Fading is thus left
    // to the attenuation.
    light.range = std::sqrt(3.4028235e38f);
    light.falloff = 1.0f;
    // The fourth matrix row is the position and the third is the local Z axis, along which the
    // light shines.
    light.position = {transform[12], transform[13], transform[14]};
    light.direction = {transform[8], transform[9], transform[10]};
    // Direct3D needs a nonzero direction, so a collapsed matrix falls back to +Z.
    if (light.direction.x == 0.0f && light.direction.y == 0.0f && light.direction.z == 0.0f)
        light.direction = {0.0f, 0.0f, 1.0f};
    switch (values.source) {
        case 1:
            light.type = DX7LightType::Point;
            break;
        case 2:
            light.type = DX7LightType::Spot;
            light.theta = 0.0f;
            // The outer cone in radians: 90 degrees gives about 1.571. The second clamp holds a
            // converted 180 degrees to pi despite rounding. With theta 0 and falloff 1, the light
            // fades evenly from the axis to the edge.
            light.phi =
                std::clamp(std::clamp(values.outerConeAngle, 0.0f, 180.0f) * kDegreesToRadians, 0.0f, 3.1415927f);
            break;
        default:
            light.type = DX7LightType::Directional;
            break;
    }
    return light;
}

void DrawDX7Light(const RenderItem& item, uint32_t index, IDX7Device& device)
{
    const CLight* owner = OwnerOf<CLight, kRenderTagLight>(item);
    if (owner == nullptr)
        return;
    static const CMatrix44 kIdentity;
    const CMatrix44& transform = item.transform != nullptr ? *item.transform : kIdentity;
    DX7Light light = MakeDX7Light({owner->GetSource(), owner->GetBrightness(), owner->GetLinearFade(),
                                   owner->GetExpFade(), owner->GetOuterConeAngle()},
                                  transform.GetData());
    light.diffuse = ColorValue(owner->GetDiffuse());
    light.specular = ColorValue(owner->GetSpecular());
    light.ambient = ColorValue(owner->GetAmbient());
    // The values go in before the slot is enabled, so a light left there by an earlier item is not
    // switched on instead.
    device.SetLight(index, light);
    device.LightEnable(index, true);
}

// Draws the subsets with their materials and returns the number of triangles submitted, 0 when
// something needed is missing.
int32_t DrawDX7Model(const RenderItem& item, const DX7DeviceSet& set)
{
    const CModel* model = OwnerOf<CModel, kRenderTagModel>(item);
    if (model == nullptr || !set.device || set.vertexManager == nullptr)
        return 0;
    CModelBuffer* buffer = model->GetBuffer();
    if (buffer == nullptr)
        return 0;
    const CPagedVertexArray& pages = buffer->GetModelData();
    set.vertexManager->Prepare(pages);
    const float fade = model->GetFadeFactor();
    int32_t triangles = 0;
    // Subsets go from last to first, an order that shows where blended subsets overlap.
    for (int32_t i = buffer->GetSubsetCount() - 1; i >= 0; --i) {
        const ModelSubset& subset = buffer->GetSubset(i);
        const CMaterial* material = model->GetSubsetMaterial(i);
        // A subset without a material is neither drawn nor counted.
        if (material == nullptr)
            continue;
        SetUpMaterial(*set.device, set, *material, fade);
        triangles += subset.IndexCount / 3;
        // Start counts triangles but IndexCount counts vertices, so just Start is multiplied:
        // Start 10 with IndexCount 36 covers vertices 30 to 65, 12 triangles. Draw takes its start
        // in triangles again, hence first / 3, while count stays in vertices.
        pages.ForEachSpan(3 * subset.Start, subset.IndexCount, [&](int32_t pageId, int32_t first, int32_t count) {
            if (count > 0)
                set.vertexManager->Draw(pageId, first / 3, count);
        });
    }
    return triangles;
}

void DrawDX7Text(const RenderItem& item, const DX7DeviceSet& set)
{
    CText* text = OwnerOf<CText, kRenderTagText>(item);
    if (text == nullptr || !set.device || set.textureManager == nullptr)
        return;
    IDX7Device& device = *set.device;
    const float alpha = text->GetEffectiveOpacity() * text->GetFadeFactor();
    // Affects depth writing alone, since text is blended either way. Text that is faded or has no
    // back colour must not write depth, or its see-through parts would hide what is drawn behind
    // it later.
    const bool blendRequest = alpha < 0.99f || !text->GetUseBackColor();
    CImageBuffer* image = text->GetImageBuffer();
    if (image == nullptr)
        return;
    // The image is refreshed when the texture manager has no texture under its key. The size is
    // checked afterwards because the refresh may change it.
    if (set.textureManager->FindTexture(image->GetKey()) == nullptr)
        text->UpdateImage();
    if (image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return;
    device.SetRenderState(kRSZWriteEnable, blendRequest ? 0 : 1);
    device.SetRenderState(kRSCullMode, kD3DCullNone);
    device.SetRenderState(kRSFillMode, kD3DFillSolid);
    device.SetRenderState(kRSAlphaBlendEnable, 1);
    device.SetRenderState(kRSSrcBlend, kD3DBlendSrcAlpha);
    device.SetRenderState(kRSDestBlend, kD3DBlendInvSrcAlpha);
    device.SetRenderState(kRSColorVertex, 1);
    // Unlit, so the vertex colours are used as given. The early returns come before this line, so
    // lighting is switched back on at the end whenever it was switched off.
    device.SetRenderState(kRSLighting, 0);
    device.SetRenderState(kRSSpecularEnable, 0);
    DisableStages(device, set);
    set.textureManager->GetTexture(*image, image->IsDirty(), 9);
    set.textureManager->Apply(*image, 0);
    // Also resets the texture transform and coordinate source, which a model's image may have left
    // on stage 0 and DisableStages does not touch.
    const uint32_t stage0[][2] = {
        {kTSSAddressU, kTAddressClamp},  {kTSSAddressV, kTAddressClamp}, {kTSSMinFilter, kTFilterLinear},
        {kTSSMagFilter, kTFilterLinear}, {kTSSTextureTransformFlags, 0}, {kTSSColorArg1, kTATexture},
        {kTSSColorOp, kTopModulate},     {kTSSColorArg2, kTACurrent},    {kTSSAlphaArg1, kTATexture},
        {kTSSAlphaOp, kTopModulate},     {kTSSAlphaArg2, kTATFactor},    {kTSSTexCoordIndex, 0}};
    for (const auto& state : stage0)
        device.SetTextureStageState(0, state[0], state[1]);
    // The alpha stage multiplies the texture by this factor and ignores vertex alpha, so storing
    // the same value in the vertices does not apply the opacity twice.
    const uint32_t factor = ToD3DColor(1.0f, 1.0f, 1.0f, alpha);
    device.SetRenderState(kRSTextureFactor, factor);

    const CText::Quad& q = text->GetQuad();
    // Sorting the edges keeps the text unmirrored when the quad's sides come swapped. V runs
    // downwards: the top edge takes 0 and the bottom edge TexHeight.
    const float minX = std::min(q.Left, q.Right), maxX = std::max(q.Left, q.Right);
    const float minY = std::min(q.Top, q.Bottom), maxY = std::max(q.Top, q.Bottom);
    const float u = q.TexWidth, v = q.TexHeight;
    struct TextVertex {
        float x, y, z;
        uint32_t color;
        float u, v;
    };
    const TextVertex vertices[6] = {{minX, minY, 0, factor, 0, v}, {maxX, maxY, 0, factor, u, 0},
                                    {maxX, minY, 0, factor, u, v}, {minX, minY, 0, factor, 0, v},
                                    {minX, maxY, 0, factor, 0, 0}, {maxX, maxY, 0, factor, u, 0}};
    // The format flags describe TextVertex field by field: 12 bytes of position, 4 of colour and 8
    // of texture coordinates. Changing the struct means changing the flags.
    device.DrawPrimitive(DX7Primitive::TriangleList, kFvfXyz | kFvfDiffuse | (1u << kFvfTexCountShift), vertices, 6, 0);
    device.SetRenderState(kRSLighting, 1);
}

void DrawDX7BoundingBox(const RenderItem& item, const RenderItem& /*camera*/, const DX7DeviceSet& set)
{
    // Our box records carry no overlay form, so the camera's own projection stands.
    if (item.object == nullptr || item.object->GetRenderTag() != kRenderTagBoundingBox || !set.device)
        return;
    const auto& bounds = *static_cast<const CBoundsItem*>(item.object);
    IDX7Device& device = *set.device;
    device.SetRenderState(kRSAlphaBlendEnable, 0);
    device.SetRenderState(kRSZWriteEnable, 1);
    device.SetRenderState(kRSFillMode, kD3DFillWireframe);
    // Above the biases SetUpMaterial uses, so the box stays visible on faces it touches. Bias and
    // fill mode are not restored here; SetUpMaterial sets both again for the next subset.
    device.SetRenderState(kRSZBias, 15);
    device.SetRenderState(kRSZFunc, kCmpLessEqual);
    DisableStages(device, set);
    const CVector3& c = bounds.Box.GetMin();
    const CVector3& d = bounds.Box.GetMax();
    // An empty box draws nothing, though the states above have already changed.
    if (bounds.Box.IsEmpty())
        return;
    device.SetMaterial(ColoredLineMaterial(bounds.Color));
    const float corners[8][3] = {{c.x, c.y, c.z}, {d.x, d.y, d.z}, {d.x, c.y, c.z}, {c.x, d.y, c.z},
                                 {c.x, c.y, d.z}, {c.x, d.y, d.z}, {d.x, c.y, d.z}, {d.x, d.y, c.z}};
    // One continuous line over the box's 12 edges: 16 indices make 15 segments, three of which
    // (6-2, 1-7 and 5-3) retrace an edge to reach the next one.
    static constexpr uint16_t kStrip[16] = {0, 2, 6, 2, 7, 1, 7, 3, 5, 3, 0, 4, 5, 1, 6, 4};
    device.DrawIndexedPrimitive(DX7Primitive::LineStrip, kFvfXyz, corners, 8, kStrip, 16, 0);
}

void DrawDX7PivotAxes(const RenderItem& item, const DX7DeviceSet& set)
{
    if (item.object == nullptr || item.object->GetRenderTag() != kRenderTagPivotAxes || !set.device)
        return;
    const auto& axes = *static_cast<const CPivotAxesItem*>(item.object);
    IDX7Device& device = *set.device;
    uint32_t zEnable = 0;
    uint32_t blend = 0;
    // Depth testing and blending are saved and put back at the end. No other function here sets
    // kRSZEnable, so leaving it off would draw later models without a depth test.
    device.GetRenderState(kRSZEnable, zEnable);
    device.GetRenderState(kRSAlphaBlendEnable, blend);
    device.SetRenderState(kRSZEnable, 0);
    device.SetRenderState(kRSAlphaBlendEnable, 0);
    DisableStages(device, set);
    const float* l = axes.Extents;
    // Extents holds the positive then the negative length for X, Y and Z, both as distances from
    // the pivot: 5 and 2 for X draw a line from -2 to 5.
    const float lines[3][2][3] = {
        {{-l[1], 0, 0}, {l[0], 0, 0}}, {{0, -l[3], 0}, {0, l[2], 0}}, {{0, 0, -l[5]}, {0, 0, l[4]}}};
    const CColor* colors[3] = {&axes.XColor, &axes.YColor, &axes.ZColor};
    // The vertices carry no colour, so each axis needs its own material and its own draw call.
    for (int axis = 0; axis < 3; ++axis) {
        device.SetMaterial(ColoredLineMaterial(*colors[axis]));
        device.DrawPrimitive(DX7Primitive::LineList, kFvfXyz, lines[axis], 2, 0);
    }
    device.SetRenderState(kRSZEnable, zEnable);
    device.SetRenderState(kRSAlphaBlendEnable, blend);
}
