// The fixed-function device over GL: the Direct3D state is kept as set and
// turned into GL state before each draw.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/dx7/GLDX7Layer.h"
#include "platform/dx7/GLDX7StagePrograms.h"
#include "render/dx7/D3DXStandIn.h"

namespace {

using Matrix = std::array<float, 16>;

// Sixteen floats stored row by row, with the translation for row vectors at indexes 12 to 14. The
// constructor fills the transform slots with this, so a transform that is not set leaves positions
// and texture coordinates as they are.
constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Transforms are indexed directly by the numeric value of DX7TransformState, so a state numbered
// 24 or higher needs a larger count. SetTransform and GetTransform refuse slot 0, which therefore
// keeps its identity.
constexpr int32_t kTransformSlots = 24;

// Row-major products for row vectors (a then b).
Matrix Multiply(const Matrix& a, const Matrix& b)
{
    // The product goes into its own array, so a and b stay readable throughout. With a translation
    // by (5, 0, 0) as a and one by (0, 0, 10) as b, out[12] becomes 5 and out[14] becomes 10: a
    // point is moved by a first, then by b.
    Matrix out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[r * 4 + k] * b[k * 4 + c];
            out[r * 4 + c] = sum;
        }
    return out;
}

// Float-valued states are stored as raw 32-bit patterns in the same arrays as the integer ones.
// This reinterprets the bits and does not convert the number: 0x3F800000 gives 1.0, where a
// numeric cast would give 1065353216.
float AsFloat(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

// Reorders to the red, green, blue, alpha order GL reads: 0x80FF0000 gives 1, 0, 0 and about
// 0.502. The alpha needs no mask because shifting an unsigned 32-bit value by 24 leaves just its
// top byte.
void ArgbToFloats(uint32_t argb, float out[4])
{
    out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

// Values not listed fall to GL_ONE, kD3DBlendOne among them, so an unknown factor leaves its side
// of the blend unscaled and raises no GL error.
GLenum BlendFactor(uint32_t blend)
{
    switch (blend) {
        case kD3DBlendZero:
            return GL_ZERO;
        case kD3DBlendSrcColor:
            return GL_SRC_COLOR;
        case kD3DBlendInvSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case kD3DBlendSrcAlpha:
            return GL_SRC_ALPHA;
        case kD3DBlendInvSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case kD3DBlendDestAlpha:
            return GL_DST_ALPHA;
        case kD3DBlendInvDestAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
        case kD3DBlendDestColor:
            return GL_DST_COLOR;
        case kD3DBlendInvDestColor:
            return GL_ONE_MINUS_DST_COLOR;
        case kD3DBlendSrcAlphaSat:
            return GL_SRC_ALPHA_SATURATE;
        default:
            return GL_ONE;
    }
}

// Serves both the depth test and the alpha test. A value outside the list, including the zero of a
// state that was not set, passes like kCmpAlways.
GLenum CompareFunc(uint32_t compare)
{
    switch (compare) {
        case kCmpNever:
            return GL_NEVER;
        case kCmpLess:
            return GL_LESS;
        case kCmpEqual:
            return GL_EQUAL;
        case kCmpLessEqual:
            return GL_LEQUAL;
        case kCmpGreater:
            return GL_GREATER;
        case kCmpNotEqual:
            return GL_NOTEQUAL;
        case kCmpGreaterEqual:
            return GL_GEQUAL;
        default:
            return GL_ALWAYS;
    }
}

// Triangle lists take the default branch together with any unlisted value, so the result is a
// valid GL mode in every case.
GLenum PrimitiveMode(DX7Primitive type)
{
    switch (type) {
        case DX7Primitive::PointList:
            return GL_POINTS;
        case DX7Primitive::LineList:
            return GL_LINES;
        case DX7Primitive::LineStrip:
            return GL_LINE_STRIP;
        case DX7Primitive::TriangleStrip:
            return GL_TRIANGLE_STRIP;
        case DX7Primitive::TriangleFan:
            return GL_TRIANGLE_FAN;
        default:
            return GL_TRIANGLES;
    }
}

// A stage argument as a combiner source and operand.
void CombinerArgument(uint32_t argument, int32_t stage, bool alpha, GLint& source, GLint& operand)
{
    // The argument packs a source selector in the bits of kTASelectMask and modifier flags beside
    // it. The selector chooses the source here; the flags affect just the operand below.
    switch (argument & kTASelectMask) {
        case kTATexture:
            source = GL_TEXTURE;
            break;
        case kTATFactor:
            source = GL_CONSTANT;
            break;
        case kTACurrent:
            // No stage comes before stage 0, so its current colour is the interpolated vertex
            // colour. Later stages take the result of the unit before them.
            source = stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS;
            break;
        default:  // diffuse; the specular colour is added after the stages
            source = GL_PRIMARY_COLOR;
            break;
    }
    const bool complement = (argument & kTAComplement) != 0;
    // The alpha half of a combiner accepts alpha operands only, so it takes this branch whatever
    // the flags say. The colour half comes here when alpha replication is asked for, which spreads
    // the source's alpha over red, green and blue.
    if (alpha || (argument & kTAAlphaReplicate) != 0)
        operand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    else
        operand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

// One half (colour or alpha) of a stage on the combiner.
void SetCombiner(uint32_t op, uint32_t arg1, uint32_t arg2, int32_t stage, bool alpha)
{
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum sources[2] = {static_cast<GLenum>(alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB),
                               static_cast<GLenum>(alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB)};
    const GLenum operands[2] = {static_cast<GLenum>(alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB),
                                static_cast<GLenum>(alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB)};
    // Plain modulation with scale 1 is the starting point; the switch changes only what differs.
    // An operation not listed below therefore ends up as arg1 x arg2.
    GLint mode = GL_MODULATE;
    float scale = 1.0f;
    uint32_t first = arg1;
    uint32_t second = arg2;
    switch (op) {
        case kTopSelectArg1:
            mode = GL_REPLACE;
            break;
        case kTopSelectArg2:
            mode = GL_REPLACE;
            // GL_REPLACE reads source 0 alone, so the second argument has to be moved into the
            // first place to be selected.
            first = arg2;
            break;
        case kTopModulate2x:
            // The factor is applied by the unit's output scale after the product, and the result
            // is clamped to 1: 0.5 x 0.75 doubled gives 0.75, while 0.8 x 0.8 doubled gives 1.
            scale = 2.0f;
            break;
        case kTopModulate4x:
            scale = 4.0f;
            break;
        case kTopAdd:
            mode = GL_ADD;
            break;
        case kTopAddSigned:
            // Adds the two and takes away 0.5, so a value of 0.5 in one argument leaves the other
            // unchanged: 0.5 + 0.7 - 0.5 = 0.7.
            mode = GL_ADD_SIGNED;
            break;
        case kTopSubtract:
            mode = GL_SUBTRACT;
            break;
        case kTopBlendTextureAlpha:
            mode = GL_INTERPOLATE;
            break;
        case kTopBumpEnvMap:
        case kTopBumpEnvMapLuminance:
        case kTopDisable:
            // Alpha of a stage whose alpha is off, and a bump stage's colour
            // (its offset is the stage program's): passed on unchanged.
            mode = GL_REPLACE;
            first = kTACurrent;
            break;
        default:
            break;
    }
    glTexEnvi(GL_TEXTURE_ENV, combine, mode);
    GLint source = 0;
    GLint operand = 0;
    CombinerArgument(first, stage, alpha, source, operand);
    glTexEnvi(GL_TEXTURE_ENV, sources[0], source);
    glTexEnvi(GL_TEXTURE_ENV, operands[0], operand);
    // Set for one-argument modes as well, where GL ignores it. Writing both sources each time
    // means that nothing depends on what the unit held from an earlier draw.
    CombinerArgument(second, stage, alpha, source, operand);
    glTexEnvi(GL_TEXTURE_ENV, sources[1], source);
    glTexEnvi(GL_TEXTURE_ENV, operands[1], operand);
    if (mode == GL_INTERPOLATE) {
        // arg1 x texture alpha + arg2 x (1 - texture alpha)
        glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_SRC2_ALPHA : GL_SRC2_RGB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB, GL_SRC_ALPHA);
    }
    // Written even when it is 1, because the scale belongs to the unit and a doubled stage of an
    // earlier draw would otherwise still brighten this one.
    glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, scale);
}

// The setters only record state; GL sees it when Draw runs, after Ready has checked the scene and
// bound the target. Draw then applies raster state, projection, lights and stages in a fixed order
// and submits the caller's vertices. Because each draw writes the GL state it depends on from
// these members, state left behind by other users of the context matters little, and getters can
// answer from memory without asking GL.
class CGLDX7Device final : public IDX7Device {
public:
    CGLDX7Device(std::shared_ptr<CGLDX7Display> display, const DX7DeviceDesc& desc,
                 std::shared_ptr<CGLDX7Surface> target)
        : m_Display(std::move(display)), m_Desc(desc), m_Target(std::move(target))
    {
        // States not named below start at zero, which means off for the switches among them. The
        // target must not be null, since its depth and size are read here.
        m_RenderStates.fill(0);
        // Depth testing starts on only when the first target has a depth buffer. The value is not
        // changed by a later SetRenderTarget, so ApplyRasterState looks at the depth buffer again
        // for each draw.
        m_RenderStates[kRSZEnable] = m_Target->GetDepth() != nullptr ? kD3DZBTrue : 0;
        m_RenderStates[kRSFillMode] = kD3DFillSolid;
        m_RenderStates[kRSShadeMode] = kD3DShadeGouraud;
        m_RenderStates[kRSZWriteEnable] = 1;
        m_RenderStates[kRSSrcBlend] = kD3DBlendOne;
        m_RenderStates[kRSDestBlend] = kD3DBlendZero;
        m_RenderStates[kRSCullMode] = kD3DCullCCW;
        m_RenderStates[kRSZFunc] = kCmpLessEqual;
        m_RenderStates[kRSAlphaFunc] = kCmpAlways;
        // Float states go in as bit patterns, the form in which callers pass them and AsFloat
        // reads them back. Storing the integer 1 would be read as a number close to zero.
        m_RenderStates[kRSFogEnd] = std::bit_cast<uint32_t>(1.0f);
        m_RenderStates[kRSFogDensity] = std::bit_cast<uint32_t>(1.0f);
        m_RenderStates[kRSTextureFactor] = 0xFFFFFFFFu;
        m_RenderStates[kRSLighting] = 1;
        m_RenderStates[kRSColorVertex] = 1;
        m_RenderStates[kRSLocalViewer] = 1;
        m_RenderStates[kRSDiffuseMaterialSource] = kD3DMcsColor1;
        m_RenderStates[kRSSpecularMaterialSource] = kD3DMcsColor2;
        for (int32_t stage = 0; stage < kDX7MaxStages; ++stage) {
            auto& s = m_StageStates[static_cast<size_t>(stage)];
            s.fill(0);
            // Stage 0 multiplies its texture with the current colour and the others are off. As
            // the first disabled stage ends the chain, a caller who sets nothing gets ordinary
            // single texturing.
            s[kTSSColorOp] = stage == 0 ? kTopModulate : kTopDisable;
            s[kTSSAlphaOp] = stage == 0 ? kTopSelectArg1 : kTopDisable;
            s[kTSSColorArg1] = s[kTSSAlphaArg1] = kTATexture;
            s[kTSSColorArg2] = s[kTSSAlphaArg2] = kTACurrent;
            // The low half picks the coordinate set and the high half the generation mode, so a
            // plain stage number means that stage n reads set n without generation.
            s[kTSSTexCoordIndex] = static_cast<uint32_t>(stage);
            s[kTSSAddressU] = s[kTSSAddressV] = kTAddressWrap;
            s[kTSSMagFilter] = s[kTSSMinFilter] = kTFilterPoint;
            s[kTSSMipFilter] = kTFilterNone;
        }
        m_Transforms.fill(kIdentity);
        m_Viewport.width = m_Target->Width();
        m_Viewport.height = m_Target->Height();
    }

    ~CGLDX7Device() override
    {
        // GL objects can only be deleted with their context current, so the programs are released
        // here, in the destructor body, while m_Display is still held.
        if (m_Display->MakeCurrent())
            m_Programs.Release();
    }

    DX7Result GetCaps(DX7DeviceDesc& desc) override
    {
        desc = m_Desc;
        return kDDOk;
    }

    DX7Result EnumTextureFormats(const std::function<bool(const DX7PixelFormat&)>& each) override
    {
        std::vector<int32_t> codes = m_Display->GetTextureFormats();
        // A device that does bump stages takes their du/dv textures.
        if (DoesBumpStages(m_Desc) && std::find(codes.begin(), codes.end(), kSFU8V8) == codes.end())
            codes.push_back(kSFU8V8);
        for (int32_t code : codes) {
            DX7PixelFormat format;
            // A code that has no pixel format is skipped without a call. When the callback returns
            // false the enumeration ends early, and the result is still kDDOk because stopping is
            // the caller's choice.
            if (D3DXMakeDDPixelFormat(code, format) == kDDOk && !each(format))
                break;
        }
        return kDDOk;
    }

    DX7Result SetRenderTarget(std::shared_ptr<IDX7Surface> target, uint32_t /*flags*/) override
    {
        // A null pointer or a surface of another implementation becomes null in the cast and is
        // refused, so m_Target stays non-null and the other methods use it without a test.
        auto surface = std::dynamic_pointer_cast<CGLDX7Surface>(target);
        if (!surface || !surface->IsRenderTarget())
            return kDDErrInvalidParams;
        // Changing the target is refused between BeginScene and EndScene, so the checks made when
        // the scene began hold for the surface it draws to.
        if (m_InScene)
            return kD3DErrSceneInScene;
        m_Target = std::move(surface);
        return kDDOk;
    }

    DX7Result BeginScene() override
    {
        if (m_InScene)
            return kD3DErrSceneInScene;
        if (m_Target->IsLost() != kDDOk)
            return kDDErrSurfaceLost;
        if (m_Target->IsLocked())
            return kDDErrSurfaceBusy;
        // The scene flag is set only after the framebuffer has been bound. Any failure above
        // leaves the device outside a scene, and EndScene must then not be called.
        if (!m_Target->BindFramebuffer())
            return kDDErrGeneric;
        m_InScene = true;
        return kDDOk;
    }

    DX7Result EndScene() override
    {
        if (!m_InScene)
            return kD3DErrSceneNotInScene;
        m_InScene = false;
        // The flush hands the queued commands to the driver without waiting for them to finish.
        // The scene counts as ended even if the context cannot be made current.
        if (m_Display->MakeCurrent())
            glFlush();
        return kDDOk;
    }

    DX7Result Clear(uint32_t count, const CPixelRect* rects, uint32_t flags, uint32_t color, float z,
                    uint32_t /*stencil*/) override
    {
        // Clearing follows the same conditions as drawing: it works only within a scene, on a
        // target that is not lost and whose framebuffer can be bound.
        const DX7Result ready = Ready();
        if (ready != kDDOk)
            return ready;
        GLbitfield mask = 0;
        if ((flags & kClearTarget) != 0) {
            float rgba[4];
            ArgbToFloats(color, rgba);
            glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
            // glClear obeys the write masks, so colour writes are opened here, as depth writes are
            // below. Without the latter, a draw with depth writing off would make the next depth
            // clear do nothing.
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if ((flags & kClearZBuffer) != 0 && m_Target->GetDepth() != nullptr) {
            glClearDepth(z);
            glDepthMask(GL_TRUE);
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        // glClear ignores the viewport and is limited only by the scissor box, so the scissor is
        // what confines the clear to the viewport and to the given rectangles.
        glEnable(GL_SCISSOR_TEST);
        // The viewport cut to the target's bounds. One at x = -10 with width 100 covers 0 to 90
        // here, not 0 to 100, because its right edge is computed from the original x.
        const CPixelRect viewport{
            std::max(m_Viewport.x, 0), std::max(m_Viewport.y, 0),
            std::min(m_Viewport.x + static_cast<int32_t>(m_Viewport.width), static_cast<int32_t>(m_Target->Width())),
            std::min(m_Viewport.y + static_cast<int32_t>(m_Viewport.height), static_cast<int32_t>(m_Target->Height()))};
        // Without rectangles the whole viewport is cleared once and count is ignored. With a
        // rectangle array and a count of zero the loop does not run and nothing is cleared.
        const uint32_t n = rects == nullptr ? 1 : count;
        for (uint32_t i = 0; i < n; ++i) {
            // Cleared rectangles stay inside the viewport.
            CPixelRect r = rects == nullptr ? viewport : rects[i];
            r.left = std::max(r.left, viewport.left);
            r.top = std::max(r.top, viewport.top);
            r.right = std::min(r.right, viewport.right);
            r.bottom = std::min(r.bottom, viewport.bottom);
            // A rectangle outside the viewport has its edges crossed by the clipping above. It
            // must be skipped, because glScissor rejects negative sizes and the box of the
            // previous rectangle would then be cleared again.
            if (r.right <= r.left || r.bottom <= r.top)
                continue;
            // GL measures from the bottom edge, so the box starts at the rectangle's bottom: on a
            // target 480 high, rows 10 to 50 give y = 430 and height 40.
            glScissor(r.left, static_cast<GLint>(m_Target->Height()) - r.bottom, r.right - r.left, r.bottom - r.top);
            glClear(mask);
        }
        // Draw does not touch the scissor test, so leaving it on would cut later draws to the last
        // cleared rectangle.
        glDisable(GL_SCISSOR_TEST);
        return kDDOk;
    }

    DX7Result SetViewport(const DX7Viewport& viewport) override
    {
        // The limit keeps both sizes well within the signed integers they are converted to for GL
        // and for the clear rectangle. A refused viewport leaves the previous one in force.
        if (viewport.width > 16384 || viewport.height > 16384)
            return kDDErrInvalidParams;
        m_Viewport = viewport;
        return kDDOk;
    }
    DX7Result GetViewport(DX7Viewport& viewport) override
    {
        viewport = m_Viewport;
        return kDDOk;
    }

    DX7Result SetTransform(DX7TransformState state, const float* matrix) override
    {
        const auto slot = static_cast<uint32_t>(state);
        if (matrix == nullptr || slot >= kTransformSlots || slot == 0)
            return kDDErrInvalidParams;
        // The sixteen floats are copied, so the caller's matrix may change or go away afterwards.
        // The state reaches GL only at the next draw.
        std::copy_n(matrix, 16, m_Transforms[slot].begin());
        return kDDOk;
    }
    DX7Result GetTransform(DX7TransformState state, float* matrix) override
    {
        const auto slot = static_cast<uint32_t>(state);
        if (matrix == nullptr || slot >= kTransformSlots || slot == 0)
            return kDDErrInvalidParams;
        std::copy_n(m_Transforms[slot].begin(), 16, matrix);
        return kDDOk;
    }

    DX7Result SetRenderState(uint32_t state, uint32_t value) override
    {
        // State numbers index the array directly, hence the bounds check. Values are stored
        // without validation; the conversion functions choose a fallback for those they do not
        // know.
        if (state == 0 || state >= kRSStateCount)
            return kDDErrInvalidParams;
        m_RenderStates[state] = value;
        return kDDOk;
    }
    DX7Result GetRenderState(uint32_t state, uint32_t& value) override
    {
        if (state == 0 || state >= kRSStateCount)
            return kDDErrInvalidParams;
        value = m_RenderStates[state];
        return kDDOk;
    }

    DX7Result SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) override
    {
        if (stage >= kDX7MaxStages || state == 0 || state >= kTSSStateCount)
            return kDDErrInvalidParams;
        m_StageStates[stage][state] = value;
        return kDDOk;
    }
    DX7Result GetTextureStageState(uint32_t stage, uint32_t state, uint32_t& value) override
    {
        if (stage >= kDX7MaxStages || state == 0 || state >= kTSSStateCount)
            return kDDErrInvalidParams;
        value = m_StageStates[stage][state];
        return kDDOk;
    }

    DX7Result SetTexture(uint32_t stage, std::shared_ptr<IDX7Surface> texture) override
    {
        if (stage >= kDX7MaxStages)
            return kDDErrInvalidParams;
        auto surface = std::dynamic_pointer_cast<CGLDX7Surface>(texture);
        // A null texture is valid and empties the stage. Only a non-null surface that is not a
        // CGLDX7Surface is refused, which is told apart by the original pointer still being set.
        if (texture && !surface)
            return kDDErrInvalidParams;
        m_Textures[stage] = std::move(surface);
        return kDDOk;
    }

    DX7Result SetLight(uint32_t index, const DX7Light& light) override
    {
        // Creates the slot on first use, switched off. For an existing slot only the description
        // is replaced, so a light that is on stays on with its new values.
        m_Lights[index].light = light;
        return kDDOk;
    }
    DX7Result LightEnable(uint32_t index, bool enable) override
    {
        // Enabling a light never set gives it the default light.
        m_Lights[index].enabled = enable;
        return kDDOk;
    }
    DX7Result GetLightEnable(uint32_t index, bool& enabled) override
    {
        // Uses find because operator[] would create a slot, and asking about an unknown light
        // would then make it exist.
        const auto found = m_Lights.find(index);
        if (found == m_Lights.end())
            return kDDErrInvalidParams;
        enabled = found->second.enabled;
        return kDDOk;
    }

    DX7Result SetMaterial(const DX7Material& material) override
    {
        m_Material = material;
        return kDDOk;
    }

    DX7Result DrawPrimitive(DX7Primitive type, uint32_t fvf, const void* vertices, uint32_t vertexCount,
                            uint32_t /*flags*/) override
    {
        // The vertex count is passed as the index count too, so Draw can recognise an empty call
        // by the same test with or without indices.
        return Draw(type, fvf, vertices, vertexCount, nullptr, vertexCount);
    }

    DX7Result DrawIndexedPrimitive(DX7Primitive type, uint32_t fvf, const void* vertices, uint32_t vertexCount,
                                   const uint16_t* indices, uint32_t indexCount, uint32_t /*flags*/) override
    {
        if (indices == nullptr)
            return kDDErrInvalidParams;
        // GL would read beyond the vertex array for an index that is too large, so the list is
        // checked before anything is drawn. With 4 vertices, index 3 passes and index 4 refuses
        // the whole call.
        for (uint32_t i = 0; i < indexCount; ++i)
            if (indices[i] >= vertexCount)
                return kDDErrInvalidParams;
        return Draw(type, fvf, vertices, vertexCount, indices, indexCount);
    }

    DX7Result DrawIndexedPrimitiveVB(DX7Primitive type, IDX7VertexBuffer& buffer, uint32_t firstVertex,
                                     uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                     uint32_t /*flags*/) override
    {
        auto* vertices = dynamic_cast<CGLDX7VertexBuffer*>(&buffer);
        if (vertices == nullptr || indices == nullptr)
            return kDDErrInvalidParams;
        if (vertices->IsLost())
            return kDDErrSurfaceLost;
        if (vertices->IsLocked())
            return kDDErrSurfaceBusy;
        const DX7VertexBufferDesc& desc = vertices->GetDesc();
        // The sum is made in 64 bits because it could wrap in 32: firstVertex 0xFFFFFFFF plus 2
        // would become 1 and pass the test.
        if (static_cast<uint64_t>(firstVertex) + vertexCount > desc.vertexCount)
            return kDDErrInvalidParams;
        for (uint32_t i = 0; i < indexCount; ++i)
            if (indices[i] >= vertexCount)
                return kDDErrInvalidParams;
        // Indices count from firstVertex, not from the start of the buffer, since the data pointer
        // is advanced by that many vertices. That is why they are compared with vertexCount above.
        return Draw(type, desc.fvf, vertices->Data() + size_t{FvfVertexSize(desc.fvf)} * firstVertex, vertexCount,
                    indices, indexCount);
    }

private:
    // Description and switch are kept together but set independently, so SetLight and LightEnable
    // may come in either order.
    struct LightSlot {
        DX7Light light;
        bool enabled = false;
    };

    // Common gate for Clear and Draw. It binds the target anew on each call, since surface work
    // between two draws may have bound another framebuffer, and then sets viewport and depth range
    // for it.
    DX7Result Ready()
    {
        if (!m_InScene)
            return kD3DErrSceneNotInScene;
        if (m_Target->IsLost() != kDDOk)
            return kDDErrSurfaceLost;
        if (!m_Target->BindFramebuffer())
            return kDDErrGeneric;
        // Direct3D places the viewport from the top and GL from the bottom: on a target 480 high,
        // y = 100 with height 200 gives a GL origin of 480 - 100 - 200 = 180.
        glViewport(m_Viewport.x,
                   static_cast<GLint>(m_Target->Height()) - m_Viewport.y - static_cast<GLint>(m_Viewport.height),
                   static_cast<GLsizei>(m_Viewport.width), static_cast<GLsizei>(m_Viewport.height));
        // Maps GL's clip depth of -1 to 1 onto minZ to maxZ. It relies on LoadProjection having
        // widened Direct3D's 0 to 1 to that interval.
        glDepthRange(m_Viewport.minZ, m_Viewport.maxZ);
        return kDDOk;
    }

    uint32_t RS(uint32_t state) const { return m_RenderStates[state]; }

    void ApplyRasterState()
    {
        // With the depth test disabled GL also writes no depth, so the write mask below has an
        // effect only when this is true.
        const bool depth = RS(kRSZEnable) != 0 && m_Target->GetDepth() != nullptr;
        if (depth)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        glDepthFunc(CompareFunc(RS(kRSZFunc)));
        glDepthMask(RS(kRSZWriteEnable) != 0 ? GL_TRUE : GL_FALSE);
        // Direct3D culls by the winding on the screen, y downwards; GL's
        // window is y upwards, so the order flips.
        switch (RS(kRSCullMode)) {
            case kD3DCullNone:
                glDisable(GL_CULL_FACE);
                break;
            case kD3DCullCW:
                glEnable(GL_CULL_FACE);
                glFrontFace(GL_CCW);
                glCullFace(GL_BACK);
                break;
            // Other values, kD3DCullCCW included, take clockwise as the front and so drop
            // counterclockwise faces. This is also the state a new device starts with.
            default:
                glEnable(GL_CULL_FACE);
                glFrontFace(GL_CW);
                glCullFace(GL_BACK);
                break;
        }
        const uint32_t fill = RS(kRSFillMode);
        glPolygonMode(GL_FRONT_AND_BACK, fill == kD3DFillPoint       ? GL_POINT
                                         : fill == kD3DFillWireframe ? GL_LINE
                                                                     : GL_FILL);
        glShadeModel(RS(kRSShadeMode) == kD3DShadeFlat ? GL_FLAT : GL_SMOOTH);
        if (RS(kRSAlphaBlendEnable) != 0) {
            glEnable(GL_BLEND);
            glBlendFunc(BlendFactor(RS(kRSSrcBlend)), BlendFactor(RS(kRSDestBlend)));
        } else {
            glDisable(GL_BLEND);
        }
        if (RS(kRSAlphaTestEnable) != 0) {
            glEnable(GL_ALPHA_TEST);
            // The reference is an 8-bit level while GL compares in 0 to 1, so only the low byte
            // counts: 0x80 becomes about 0.502.
            glAlphaFunc(CompareFunc(RS(kRSAlphaFunc)), static_cast<float>(RS(kRSAlphaRef) & 0xFF) / 255.0f);
        } else {
            glDisable(GL_ALPHA_TEST);
        }
        if (RS(kRSDitherEnable) != 0)
            glEnable(GL_DITHER);
        else
            glDisable(GL_DITHER);
        if (RS(kRSZBias) != 0) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            // A larger bias has to bring the surface nearer, which in GL is a negative offset. The
            // slope factor is zero, so the shift is the same for steep and flat polygons.
            glPolygonOffset(0.0f, -static_cast<float>(RS(kRSZBias)));
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
        ApplyFog();
    }

    // GL's fog mode for the fog states; 0 without fog.
    GLenum FogMode() const
    {
        // The table mode wins when both are set; the vertex mode is used only if the table mode is
        // none. Since GL has a single fog mode, the two cannot act together.
        const uint32_t mode = RS(kRSFogTableMode) != kD3DFogNone ? RS(kRSFogTableMode) : RS(kRSFogVertexMode);
        if (RS(kRSFogEnable) == 0 || mode == kD3DFogNone)
            return 0;
        return mode == kD3DFogExp ? GL_EXP : mode == kD3DFogExp2 ? GL_EXP2 : GL_LINEAR;
    }

    void ApplyFog()
    {
        const GLenum mode = FogMode();
        if (mode == 0) {
            glDisable(GL_FOG);
            return;
        }
        glEnable(GL_FOG);
        glFogi(GL_FOG_MODE, static_cast<GLint>(mode));
        float color[4];
        ArgbToFloats(RS(kRSFogColor), color);
        glFogfv(GL_FOG_COLOR, color);
        glFogf(GL_FOG_START, AsFloat(RS(kRSFogStart)));
        glFogf(GL_FOG_END, AsFloat(RS(kRSFogEnd)));
        glFogf(GL_FOG_DENSITY, AsFloat(RS(kRSFogDensity)));
    }

    // Projection with Direct3D's [0, 1] depth moved to GL's [-1, 1].
    void LoadProjection(bool pretransformed)
    {
        glMatrixMode(GL_PROJECTION);
        if (pretransformed) {
            // Screen pixels of the viewport, y downwards, z as given.
            const auto w = static_cast<float>(m_Viewport.width);
            const auto h = static_cast<float>(m_Viewport.height);
            const auto x = static_cast<float>(m_Viewport.x);
            const auto y = static_cast<float>(m_Viewport.y);
            // Laid out as GL reads it, with the translation last. For a 640 x 480 viewport at the
            // origin, x = 320 gives 0, y = 0 gives 1 and y = 480 gives -1; a depth of 0 gives -1
            // and 1 gives 1.
            const Matrix screen = {
                2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, 2.0f, 0, -1.0f - 2.0f * x / w, 1.0f + 2.0f * y / h,
                -1.0f,    1};
            glLoadMatrixf(screen.data());
            return;
        }
        // Works on a copy so that GetTransform still returns the matrix as it was set. The loop
        // replaces the depth output z by 2z - w: a point with z = 0 ends at -1 after the division
        // by w, and one with z = w at 1.
        Matrix p = m_Transforms[static_cast<size_t>(DX7TransformState::Projection)];
        for (int r = 0; r < 4; ++r)
            p[r * 4 + 2] = 2.0f * p[r * 4 + 2] - p[r * 4 + 3];
        // Row-major for row vectors read column by column is the same map for
        // GL's column vectors.
        glLoadMatrixf(p.data());
    }

    bool IsLit(uint32_t fvf, bool pretransformed) const
    {
        // Vertices without normals, and those already in screen space, are drawn with their own
        // colours even when lighting is switched on. Draw asks this again to learn whether a lit
        // specular part exists.
        return RS(kRSLighting) != 0 && !pretransformed && (fvf & kFvfNormal) != 0;
    }

    void ApplyLighting(uint32_t fvf, bool pretransformed)
    {
        glMatrixMode(GL_MODELVIEW);
        const Matrix& view = m_Transforms[static_cast<size_t>(DX7TransformState::View)];
        // GL transforms light positions and directions by the modelview matrix current when they
        // are set. The view alone must be loaded at that point, as lights are given in world
        // space; Draw puts the world matrix in afterwards.
        glLoadMatrixf(view.data());
        const bool lighting = IsLit(fvf, pretransformed);
        GLint maxLights = 8;
        glGetIntegerv(GL_MAX_LIGHTS, &maxLights);
        GLint unit = 0;
        if (lighting) {
            // The map is ordered by index, so enabled lights take GL units from the lowest index
            // up: lights 2 and 5 become units 0 and 1. Once the units run out, the remaining
            // lights are left out.
            for (const auto& [index, slot] : m_Lights) {
                if (!slot.enabled || unit >= maxLights)
                    continue;
                SetGLLight(GL_LIGHT0 + static_cast<GLenum>(unit), slot.light);
                ++unit;
            }
        }
        // Units beyond those just assigned may still be on from an earlier draw. If the draw is
        // unlit, unit is 0 and this switches off the whole set.
        for (GLint off = unit; off < maxLights; ++off)
            glDisable(GL_LIGHT0 + static_cast<GLenum>(off));
        if (!lighting) {
            glDisable(GL_LIGHTING);
            glDisable(GL_COLOR_MATERIAL);
            return;
        }
        glEnable(GL_LIGHTING);
        float ambient[4];
        ArgbToFloats(RS(kRSAmbient), ambient);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, RS(kRSLocalViewer) != 0 ? 1 : 0);
        // Keeps the specular part out of the colour that enters the texture stages and adds it
        // afterwards. Otherwise a dark texture would darken the highlights as well.
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
        // Normals go through the modelview matrix, and a scaling world matrix changes their length
        // and with it the brightness. Normalising again costs time, so it follows the render
        // state.
        if (RS(kRSNormalizeNormals) != 0)
            glEnable(GL_NORMALIZE);
        else
            glDisable(GL_NORMALIZE);
        const bool specular = RS(kRSSpecularEnable) != 0;
        const float none[4] = {0, 0, 0, 1};
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m_Material.diffuse.r);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m_Material.ambient.r);
        // GL has no switch for the specular term alone, so a black material colour removes it from
        // the lighting sum. The pointers given here must lead to four consecutive floats.
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular ? &m_Material.specular.r : none);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m_Material.emissive.r);
        // GL rejects an exponent outside 0 to 128 with an error and keeps the old value, so the
        // power is clamped first.
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m_Material.power, 0.0f, 128.0f));
        const bool vertexColor = RS(kRSColorVertex) != 0 && (fvf & kFvfDiffuse) != 0;
        if (vertexColor && RS(kRSDiffuseMaterialSource) == kD3DMcsColor1) {
            // The tracked properties are chosen before tracking is enabled; in the other order the
            // current vertex colour would briefly be written to whatever was selected before.
            // Ambient follows the vertex colour only if its own source asks for it.
            glColorMaterial(GL_FRONT_AND_BACK,
                            RS(kRSAmbientMaterialSource) == kD3DMcsColor1 ? GL_AMBIENT_AND_DIFFUSE : GL_DIFFUSE);
            glEnable(GL_COLOR_MATERIAL);
        } else {
            glDisable(GL_COLOR_MATERIAL);
        }
    }

    // Must run with the view matrix loaded, as ApplyLighting arranges, because position and spot
    // direction are transformed on entry. It writes the cutoff and attenuation for every kind of
    // light, so a unit that served as a spot before carries nothing over.
    static void SetGLLight(GLenum unit, const DX7Light& light)
    {
        glEnable(unit);
        glLightfv(unit, GL_DIFFUSE, &light.diffuse.r);
        glLightfv(unit, GL_SPECULAR, &light.specular.r);
        glLightfv(unit, GL_AMBIENT, &light.ambient.r);
        if (light.type == DX7LightType::Directional) {
            // Direct3D gives where the light goes, GL where it comes from.
            const float toward[4] = {-light.direction.x, -light.direction.y, -light.direction.z, 0.0f};
            glLightfv(unit, GL_POSITION, toward);
            // 180 is GL's special value for no cone. Together with the constant attenuation of 1,
            // it gives a directional light the same strength everywhere.
            glLightf(unit, GL_SPOT_CUTOFF, 180.0f);
            glLightf(unit, GL_CONSTANT_ATTENUATION, 1.0f);
            glLightf(unit, GL_LINEAR_ATTENUATION, 0.0f);
            glLightf(unit, GL_QUADRATIC_ATTENUATION, 0.0f);
            return;
        }
        const float position[4] = {light.position.x, light.position.y, light.position.z, 1.0f};
        glLightfv(unit, GL_POSITION, position);
        // A light without attenuation would not light at all; Direct3D
        // refuses it, GL takes it as constant.
        const bool none = light.attenuation0 == 0.0f && light.attenuation1 == 0.0f && light.attenuation2 == 0.0f;
        glLightf(unit, GL_CONSTANT_ATTENUATION, none ? 1.0f : light.attenuation0);
        glLightf(unit, GL_LINEAR_ATTENUATION, light.attenuation1);
        glLightf(unit, GL_QUADRATIC_ATTENUATION, light.attenuation2);
        if (light.type == DX7LightType::Spot) {
            const float direction[3] = {light.direction.x, light.direction.y, light.direction.z};
            glLightfv(unit, GL_SPOT_DIRECTION, direction);
            // phi is the full cone angle in radians and GL wants half of it in degrees: 1.5708
            // becomes 45. Apart from the special 180, GL accepts only 0 to 90, hence the clamp.
            const float cutoff = std::clamp(light.phi * 0.5f * 57.2957795f, 0.0f, 90.0f);
            glLightf(unit, GL_SPOT_CUTOFF, cutoff);
            glLightf(unit, GL_SPOT_EXPONENT, std::clamp(light.falloff, 0.0f, 128.0f));
        } else {
            glLightf(unit, GL_SPOT_CUTOFF, 180.0f);
        }
    }

    // Sets up the combiner, texture and coordinates of the units. It runs even when a stage
    // program is used later, since that program draws with the same bound textures and
    // coordinates. It needs the world-view matrix already loaded, which ApplyTexCoords saves and
    // restores.
    void ApplyStages(uint32_t fvf, const uint8_t* texCoords, GLsizei stride, bool pretransformed)
    {
        const uint32_t sets = (fvf & kFvfTexCountMask) >> kFvfTexCountShift;
        const GLint units = StageUnits();
        bool on = true;
        for (GLint stage = 0; stage < units; ++stage) {
            const auto& s = m_StageStates[static_cast<size_t>(stage)];
            // GL keeps two selectors: this one directs texture binding, environment, generation
            // and matrix, the next one the coordinate array. Both must name the same unit or the
            // array would land on another stage.
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(stage));
            glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(stage));
            // Once a stage is disabled the ones after it are off too, whatever their own
            // operation. The loop still visits them to clear what an earlier draw left on their
            // units.
            on = on && s[kTSSColorOp] != kTopDisable;
            glDisable(GL_TEXTURE_GEN_S);
            glDisable(GL_TEXTURE_GEN_T);
            glDisable(GL_TEXTURE_GEN_R);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glMatrixMode(GL_TEXTURE);
            glLoadIdentity();
            if (!on) {
                glDisable(GL_TEXTURE_2D);
                continue;
            }
            glEnable(GL_TEXTURE_2D);
            const auto& texture = m_Textures[static_cast<size_t>(stage)];
            // Filter values above linear are treated as linear. A unit's combiner runs only while
            // texturing is enabled on it, so a stage without a texture binds the display's
            // substitute and does not switch its unit off.
            if (texture)
                texture->BindTexture(s[kTSSMagFilter] >= kTFilterLinear, s[kTSSMinFilter] >= kTFilterLinear,
                                     s[kTSSMipFilter], std::bit_cast<float>(s[kTSSMipMapLodBias]), s[kTSSAddressU],
                                     s[kTSSAddressV]);
            else
                glBindTexture(GL_TEXTURE_2D, m_Display->GetWhiteTexture());
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            float factor[4];
            ArgbToFloats(RS(kRSTextureFactor), factor);
            // The constant colour belongs to each unit's environment, so the single Direct3D
            // texture factor is written again for every active stage.
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
            SetCombiner(s[kTSSColorOp], s[kTSSColorArg1], s[kTSSColorArg2], stage, false);
            SetCombiner(s[kTSSAlphaOp], s[kTSSAlphaArg1], s[kTSSAlphaArg2], stage, true);
            ApplyTexCoords(stage, s[kTSSTexCoordIndex], sets, texCoords, stride, pretransformed);
            if (s[kTSSTextureTransformFlags] != kTTFFDisable) {
                // Two coordinates meet the matrix as (u, v, 1, 0) in Direct3D,
                // as (s, t, 0, 1) in GL: rows 2 and 3 trade places.
                Matrix m = m_Transforms[static_cast<size_t>(DX7TransformState::Texture0) + static_cast<size_t>(stage)];
                if ((s[kTSSTexCoordIndex] & 0xFFFF0000u) == 0)
                    for (int c = 0; c < 4; ++c)
                        std::swap(m[8 + c], m[12 + c]);
                // Two outputs are used as they are; GL would divide by the fourth.
                m[3] = m[7] = m[11] = 0.0f;
                // With the fourth column now (0, 0, 0, 1), the fourth output equals the fourth
                // input. For two coordinates that input is 1, so GL's division changes nothing.
                m[15] = 1.0f;
                // ApplyTexCoords may have switched to the modelview stack, so the texture stack is
                // selected again before loading.
                glMatrixMode(GL_TEXTURE);
                glLoadMatrixf(m.data());
            }
        }
        // Returns both selectors to the first unit, so GL calls made later without choosing a unit
        // act on it.
        glActiveTexture(GL_TEXTURE0);
        glClientActiveTexture(GL_TEXTURE0);
    }

    // The texture units the stages have.
    static GLint StageUnits()
    {
        GLint units = 1;
        // Counts the fixed-function units, which carry a combiner and a coordinate array. The
        // preset 1 remains if the query fails, and the stage limit keeps the index within
        // m_StageStates.
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
        return std::min<GLint>(units, kDX7MaxStages);
    }

    // The stages through a fragment program when one of them is a bump
    // stage, which the combiner cannot do; false when they stay with the
    // combiner (no bump stage, or a device that does none).
    bool UseStageProgram(bool specularSum)
    {
        if (!DoesBumpStages(m_Desc))
            return false;
        GLDX7StageKey key;
        bool bump = false;
        const GLint units = StageUnits();
        for (GLint stage = 0; stage < units; ++stage) {
            const auto& s = m_StageStates[static_cast<size_t>(stage)];
            // Ends the chain at the first disabled stage, as ApplyStages does, so a bump operation
            // set on a stage after it does not call for a program.
            if (s[kTSSColorOp] == kTopDisable)
                break;
            key.stages.push_back({s[kTSSColorOp], s[kTSSColorArg1], s[kTSSColorArg2], s[kTSSAlphaOp], s[kTSSAlphaArg1],
                                  s[kTSSAlphaArg2]});
            bump = bump || IsBumpOp(s[kTSSColorOp]);
        }
        if (!bump)
            return false;
        // A fragment program replaces GL's colour sum and fog as well as the combiner, so both
        // become part of the key and the program has to do them itself.
        key.specularSum = specularSum;
        key.fogMode = FogMode();
        const GLDX7StageProgram* program = m_Programs.Find(key);
        // Without a program the draw goes on with the combiner set by ApplyStages, where a bump
        // stage passes the current colour through unchanged.
        if (program == nullptr)
            return false;
        glUseProgram(program->program);
        float factor[4];
        ArgbToFloats(RS(kRSTextureFactor), factor);
        // The factor and the bump values travel as uniforms and are not in the key, so animating
        // them does not lead to new programs. Uniform calls act on the program in use, which is
        // why glUseProgram comes first.
        glUniform4fv(program->textureFactor, 1, factor);
        for (size_t n = 0; n < key.stages.size(); ++n) {
            // A negative location means that this stage has no bump matrix in the program, so
            // neither of its uniforms is set.
            if (program->bumpMatrix[n] < 0)
                continue;
            const auto& s = m_StageStates[n];
            glUniform4f(program->bumpMatrix[n], AsFloat(s[kTSSBumpEnvMat00]), AsFloat(s[kTSSBumpEnvMat01]),
                        AsFloat(s[kTSSBumpEnvMat10]), AsFloat(s[kTSSBumpEnvMat11]));
            glUniform2f(program->bumpLuminance[n], AsFloat(s[kTSSBumpEnvLScale]), AsFloat(s[kTSSBumpEnvLOffset]));
        }
        return true;
    }

    void ApplyTexCoords(GLint /*stage*/, uint32_t index, uint32_t sets, const uint8_t* texCoords, GLsizei stride,
                        bool pretransformed)
    {
        // The state holds two things: generation mode in the upper half and coordinate set in the
        // lower. Screen-space vertices have no camera space to generate from, so for them the mode
        // is ignored.
        const uint32_t generation = index & 0xFFFF0000u;
        if (generation == kTciPassThru || pretransformed) {
            const uint32_t set = index & 0xFFFF;
            if (set < sets) {
                // Each set is taken as two floats, 8 bytes, so set 1 starts 8 bytes after the
                // first. The pointer goes to the unit selected with glClientActiveTexture in
                // ApplyStages.
                glTexCoordPointer(2, GL_FLOAT, stride, texCoords + set * 8);
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            } else {
                glMultiTexCoord4f(GL_TEXTURE0, 0.0f, 0.0f, 0.0f, 1.0f);
            }
            return;
        }
        // Camera-space coordinates: the eye planes are taken with the view
        // matrix on the stack, so they are set under the identity.
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        const float planes[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        const GLenum coords[3] = {GL_S, GL_T, GL_R};
        const GLenum enables[3] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R};
        for (int i = 0; i < 3; ++i) {
            GLint mode = GL_EYE_LINEAR;
            if (generation == kTciCameraSpaceNormal)
                mode = GL_NORMAL_MAP;
            else if (generation == kTciCameraSpaceReflection)
                mode = GL_REFLECTION_MAP;
            // Under the identity these planes hand over the eye-space x, y and z unchanged as s, t
            // and r. The normal and reflection modes compute their vectors themselves and take no
            // planes.
            glTexGeni(coords[i], GL_TEXTURE_GEN_MODE, mode);
            if (mode == GL_EYE_LINEAR)
                glTexGenfv(coords[i], GL_EYE_PLANE, planes[i]);
            glEnable(enables[i]);
        }
        // Brings back the matrix Draw loaded before the stages; the vertices of this draw still
        // need it.
        glPopMatrix();
    }

    // Common end of the three draw calls. It reads the vertices straight from the caller's memory,
    // so they must stay valid until it returns, and no GL array buffer may be bound or the
    // pointers would be taken as offsets. Index ranges are checked by the callers.
    DX7Result Draw(DX7Primitive type, uint32_t fvf, const void* vertices, uint32_t vertexCount, const uint16_t* indices,
                   uint32_t indexCount)
    {
        if (vertices == nullptr || (fvf & (kFvfXyz | kFvfXyzRhw)) == 0)
            return kDDErrInvalidParams;
        const DX7Result ready = Ready();
        if (ready != kDDOk)
            return ready;
        // Tested after Ready, so an empty draw outside a scene still reports the error and does
        // not pass as a success.
        if (vertexCount == 0 || indexCount == 0)
            return kDDOk;
        const bool pretransformed = (fvf & kFvfXyzRhw) != 0;
        const auto stride = static_cast<GLsizei>(FvfVertexSize(fvf));
        const auto* bytes = static_cast<const uint8_t*>(vertices);
        // The vertex fields follow in a fixed order: position, normal, diffuse, specular, texture
        // coordinates. Screen-space positions take four floats. With such a position, diffuse and
        // specular, the colours lie at 16 and 20 and the coordinates start at 24.
        size_t offset = pretransformed ? 16 : 12;
        const uint8_t* normals = nullptr;
        const uint8_t* diffuse = nullptr;
        const uint8_t* specular = nullptr;
        if ((fvf & kFvfNormal) != 0) {
            normals = bytes + offset;
            offset += 12;
        }
        if ((fvf & kFvfDiffuse) != 0) {
            diffuse = bytes + offset;
            offset += 4;
        }
        if ((fvf & kFvfSpecular) != 0) {
            specular = bytes + offset;
            offset += 4;
        }
        const uint8_t* texCoords = bytes + offset;

        ApplyRasterState();
        LoadProjection(pretransformed);
        // Has to come before the world-view matrix is loaded, because it leaves the view matrix
        // alone on the modelview stack.
        ApplyLighting(fvf, pretransformed);
        glMatrixMode(GL_MODELVIEW);
        if (pretransformed) {
            glLoadIdentity();
        } else {
            // World first, then view, as row vectors are multiplied from the left. The stored
            // layout can go to GL without transposing.
            const Matrix worldView = Multiply(m_Transforms[static_cast<size_t>(DX7TransformState::World)],
                                              m_Transforms[static_cast<size_t>(DX7TransformState::View)]);
            glLoadMatrixf(worldView.data());
        }
        ApplyStages(fvf, texCoords, stride, pretransformed);

        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, stride, bytes);
        if (normals != nullptr && !pretransformed) {
            glEnableClientState(GL_NORMAL_ARRAY);
            glNormalPointer(GL_FLOAT, stride, normals);
        } else {
            glDisableClientState(GL_NORMAL_ARRAY);
        }
        if (diffuse != nullptr) {
            glEnableClientState(GL_COLOR_ARRAY);
            // A colour 0xAARRGGBB lies in little-endian memory as blue, green, red, alpha, which
            // is the order GL_BGRA describes. Plain RGBA would swap red and blue.
            glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, diffuse);
        } else {
            glDisableClientState(GL_COLOR_ARRAY);
            // The current colour is undefined after a draw that used a colour array, so vertices
            // without a diffuse colour get white explicitly.
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        }
        const bool addSpecular = specular != nullptr && RS(kRSSpecularEnable) != 0 && RS(kRSLighting) == 0;
        if (addSpecular) {
            glEnable(GL_COLOR_SUM);
            glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
            glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, specular);
        } else {
            glDisable(GL_COLOR_SUM);
            glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
        }
        // Lit colours have their specular part added after the stages too.
        const bool program = UseStageProgram(addSpecular || IsLit(fvf, pretransformed));
        const GLenum mode = PrimitiveMode(type);
        if (indices != nullptr)
            glDrawElements(mode, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, indices);
        else
            glDrawArrays(mode, 0, static_cast<GLsizei>(vertexCount));
        // While a program is bound GL ignores the combiner, so it is taken off at once for draws
        // that rely on the fixed stages.
        if (program)
            glUseProgram(0);
        // The arrays point into the caller's memory, which may be gone after this call. Switching
        // them off keeps a later GL draw from reading it.
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
        return kDDOk;
    }

    std::shared_ptr<CGLDX7Display> m_Display;
    DX7DeviceDesc m_Desc;
    // Shared ownership keeps the surface alive while it is the target, even if the caller lets go
    // of it. The same holds for the textures below.
    std::shared_ptr<CGLDX7Surface> m_Target;
    // Set by BeginScene and cleared by EndScene. Clear and the draw calls work only while it is
    // true, and SetRenderTarget only while it is false.
    bool m_InScene = false;
    std::array<uint32_t, kRSStateCount> m_RenderStates{};
    std::array<std::array<uint32_t, kTSSStateCount>, kDX7MaxStages> m_StageStates{};
    std::array<Matrix, kTransformSlots> m_Transforms{};
    std::array<std::shared_ptr<CGLDX7Surface>, kDX7MaxStages> m_Textures;
    // Sparse, since light indexes are chosen freely by the caller. Its ascending order decides
    // which lights get the limited GL units.
    std::map<uint32_t, LightSlot> m_Lights;
    DX7Material m_Material;
    DX7Viewport m_Viewport;
    // Holds GL objects, so the destructor releases it explicitly under a current context and does
    // not leave that to member destruction.
    CGLDX7StagePrograms m_Programs;
};

}  // namespace

// The class stays private to its source, and callers see just the interface. Display and target
// must not be null: the constructor reads the target's size and the destructor uses the display.
std::shared_ptr<IDX7Device> CreateGLDX7Device(std::shared_ptr<CGLDX7Display> display, const DX7DeviceDesc& desc,
                                              std::shared_ptr<CGLDX7Surface> target)
{
    return std::make_shared<CGLDX7Device>(std::move(display), desc, std::move(target));
}
