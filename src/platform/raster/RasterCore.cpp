/*
 * Turns vertices into triangles and lines in a caller's 32-bit colour buffer. Vertices come from a
 * described stream or from immediate calls; both kinds are brought into clip space at once and
 * kept inside the core until a draw call or EndPrimitive sends them three by three to be clipped,
 * divided by w, culled and filled. Matrices, texture matrices and fog distances therefore count
 * when a vertex is given, while the target, culling, textures and blending count when it is drawn.
 * Buffers, textures and streams stay the caller's and are held by pointer.
 */
#include "platform/raster/RasterCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/math/FloatToInt.h"
#include "platform/raster/RasterClip.h"
#include "platform/raster/RasterFill.h"

using namespace raster;
using namespace RasterCode;

namespace {

// Triangles are clipped at this many viewports around the viewport: far
// enough that few need it, near enough for the scan converter's fixed point.
constexpr float kGuardBand = 8.0f;
// A definition must reach its end word within this many words, which bounds the scan of an
// unterminated list.
constexpr int32_t kMaxStreamWords = 64;

std::array<float, 16> Identity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Points are row vectors, so a * b applies a first and b second; the translation sits in elements
// 12 to 14.
std::array<float, 16> Multiply(const std::array<float, 16>& a, const std::array<float, 16>& b)
{
    std::array<float, 16> r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i * 4 + j] =
                a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] + a[i * 4 + 3] * b[12 + j];
    return r;
}

// (x, y, z, 1) times m.
void TransformPoint(const float* p, const std::array<float, 16>& m, float* out)
{
    for (int j = 0; j < 4; ++j)
        out[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + m[12 + j];
}

// Null stands for the identity. The 16 floats are copied, so the caller's matrix need not outlive
// the call.
std::array<float, 16> MatrixOrIdentity(const float* matrix)
{
    std::array<float, 16> m = Identity();
    if (matrix != nullptr)
        std::copy(matrix, matrix + 16, m.begin());
    return m;
}

// Channels are kept as 0..255 floats, not 0..1; the other attributes stay as they were.
void SetColor(ClipVertex& v, uint32_t color)
{
    v.a[kRed] = static_cast<float>((color >> 16) & 255u);
    v.a[kGreen] = static_cast<float>((color >> 8) & 255u);
    v.a[kBlue] = static_cast<float>(color & 255u);
    v.a[kAlpha] = static_cast<float>(color >> 24);
}

}  // namespace

// Byte offsets of the elements of one stream's vertex (-1: absent).
struct CRasterCore::StreamLayout {
    // The element sizes added up, as the elements lie packed with no padding between them.
    int32_t stride = 0;
    int32_t position = -1;
    int32_t normal = -1;
    int32_t diffuse = -1;
    int32_t texCoords = -1;
};

CRasterCore::CRasterCore()
{
    m_World = m_View = m_Projection = Identity();
    UpdateTransform();
}

CRasterCore::~CRasterCore() = default;

std::unique_ptr<ISoftRasterizer> CreateRasterCore()
{
    return std::make_unique<CRasterCore>();
}

// ---- start-up, features, colours ----

void CRasterCore::Startup(int32_t)
{
    ++m_StartupCount;
}

// Start-ups nest, one per context; the state stays for the contexts left.
void CRasterCore::Shutdown()
{
    if (m_StartupCount > 0)
        --m_StartupCount;
}

// Bit 0x200 would ask the caller to flush denormals to zero for its whole
// thread; this rasteriser needs no processor mode of its caller, so the word
// is always 0.
uint32_t CRasterCore::GetCPUIDFeatures(uint32_t* features, int32_t)
{
    if (features != nullptr)
        *features = 0;
    return 0;
}

uint32_t CRasterCore::MakeArgb04f(float alpha, float red, float green, float blue)
{
    // Clamps to 0..1 and scales to a byte with a half added for rounding: 0.5 becomes 127.5 + 0.5
    // = 128.
    auto byte = [](float v) {
        v = v > 0 ? (v < 1 ? v : 1.0f) : 0.0f;  // NaN becomes 0
        return static_cast<uint32_t>(FloatToInt(v * 255.0f + 0.5f));
    };
    return byte(alpha) << 24 | byte(red) << 16 | byte(green) << 8 | byte(blue);
}

// ---- targets ----

void CRasterCore::SetFrameBuffer(uint32_t* pixels, int32_t pitch, int32_t width, int32_t height)
{
    // A row must hold the full width: 100 pixels need a pitch of at least 400 bytes, which is
    // stored as 100 pixels. Anything unusable clears the target and its size to 0, which turns
    // drawing and ClearViewport off.
    bool usable = pixels != nullptr && width > 0 && height > 0 && pitch >= width * 4;
    m_Color = usable ? pixels : nullptr;
    m_ColorPitch = usable ? pitch / 4 : 0;
    m_Width = usable ? width : 0;
    m_Height = usable ? height : 0;
}

// Only 16-bit depth is drawn; a buffer of another type is not used.
void CRasterCore::SetZBuffer(void* depth, int32_t pitch, int32_t type)
{
    bool usable = depth != nullptr && type == kDepth16 && pitch > 0;
    m_Depth = usable ? static_cast<uint16_t*>(depth) : nullptr;
    m_DepthPitch = usable ? pitch / 2 : 0;
}

void CRasterCore::SetZBufferType(int32_t type)
{
    m_DepthType = type;
}

int32_t CRasterCore::GetZBufferType()
{
    return m_DepthType;
}

void CRasterCore::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The corner may lie outside the target, as drawing and clearing cut the rectangle to it; a
    // negative size becomes an empty viewport.
    m_ViewportX = x;
    m_ViewportY = y;
    m_ViewportWidth = std::max(width, 0);
    m_ViewportHeight = std::max(height, 0);
}

// ---- transforms ----

void CRasterCore::UpdateTransform()
{
    // World, then view, then projection. The world-view product is kept as well because fog and
    // the vertex callback need camera-space positions. A matrix setter must end here, or drawing
    // would use stale products.
    m_WorldView = Multiply(m_World, m_View);
    m_Concatenated = Multiply(m_WorldView, m_Projection);
}

void CRasterCore::SetWorldTransformMatrix(const float* matrix)
{
    m_World = MatrixOrIdentity(matrix);
    UpdateTransform();
}

void CRasterCore::SetViewTransformMatrix(const float* matrix)
{
    m_View = MatrixOrIdentity(matrix);
    UpdateTransform();
}

void CRasterCore::SetProjectionTransformMatrix(const float* matrix)
{
    m_Projection = MatrixOrIdentity(matrix);
    UpdateTransform();
}

const float* CRasterCore::GetConcatenatedTransformMatrix()
{
    // Points into the core, so the values change with the next matrix setter; copy them to keep
    // them.
    return m_Concatenated.data();
}

// ---- render state ----

void CRasterCore::SetCullMode(int32_t mode)
{
    // DrawScreenPolygon compares this with the winding on the screen; a mode other than the two
    // winding ones culls nothing.
    m_Cull = mode;
}

void CRasterCore::SetZCompare(int32_t compare)
{
    m_Compare = compare;
}

void CRasterCore::SetZWrite(int32_t write)
{
    m_DepthWrite = write != 0;
}

void CRasterCore::ZEnable()
{
    m_DepthEnabled = true;
}

void CRasterCore::ZDisable()
{
    m_DepthEnabled = false;
}

int32_t CRasterCore::IsZEnabled()
{
    return m_DepthEnabled ? 1 : 0;
}

void CRasterCore::SetPolygonZBias(int32_t bias)
{
    // One unit is one step of 16-bit depth: a bias of 2 stores -2/65535.
    m_DepthBias = -static_cast<float>(bias) / 65535.0f;  // a positive bias draws nearer
}

void CRasterCore::BlendEnable()
{
    m_Blend = true;
}

void CRasterCore::BlendDisable()
{
    m_Blend = false;
}

void CRasterCore::SetBlendOp(int32_t)
{
    // Adding is the only blend operation.
}

void CRasterCore::SetSrcBlend(int32_t factor)
{
    m_SourceFactor = factor;
}

void CRasterCore::SetDestBlend(int32_t factor)
{
    m_DestFactor = factor;
}

void CRasterCore::SetWireFrame(int32_t mode, uint32_t color)
{
    m_WireFrame = mode == kWireFrameEdges;
    m_WireColor = color;
}

void CRasterCore::SetFog(int32_t on)
{
    m_Fog = on != 0;
}

void CRasterCore::SetFogColor(uint32_t color)
{
    m_FogColor = color;
}

// Linear fog between the two distances (other modes are drawn linear too);
// range 1 measures the distance from the camera, 0 the camera-space depth.
void CRasterCore::SetVertexDistanceFog(int32_t range, float fogNear, float fogFar, int32_t)
{
    m_FogRange = range != 0;
    m_FogNear = fogNear;
    m_FogFar = fogFar;
}

void CRasterCore::SetTFactor(uint32_t color)
{
    m_TFactor = color;
}

void CRasterCore::SetShadeMode(int32_t mode)
{
    m_ShadeMode = mode;  // colours are always interpolated across the polygon
}

void CRasterCore::SetNormals(int32_t on)
{
    m_Normals = on != 0;
}

void CRasterCore::SetSpecular(int32_t on)
{
    m_Specular = on != 0;  // vertices carry no specular colour to add
}

void CRasterCore::SetPolygonMipMap(int32_t on)
{
    m_PolygonMipMap = on != 0;
}

// ---- texture stages ----

void CRasterCore::SetTexture(int32_t stage, int32_t format, int32_t width, int32_t height, const void* pixels)
{
    if (!IsStage(stage))
        return;
    TextureStage& s = m_Stages[stage];
    // Closes a definition left open, so a late SetMipImage is ignored.
    s.pendingLevels = 0;
    // The stage keeps the pointer, not a copy, so the pixels must stay alive while it is drawn
    // with. An unusable texture leaves 0 levels, and the stage then counts as untextured.
    bool usable = format == kTextureArgb8888 && pixels != nullptr && width > 0 && height > 0;
    s.levelCount = usable ? 1 : 0;
    s.levels[0] = usable ? MipLevel{static_cast<const uint32_t*>(pixels), width, height} : MipLevel{};
}

// A mipmapped texture is given in three steps: this call fixes the level sizes, SetMipImage adds
// the pixels and EndTextureDefinition makes the levels count. Until that last call the stage has
// no texture.
void CRasterCore::BeginTextureDefinition(int32_t stage, int32_t format, int32_t width, int32_t height,
                                         int32_t levelCount)
{
    if (!IsStage(stage))
        return;
    TextureStage& s = m_Stages[stage];
    s.levelCount = 0;
    s.levels = {};
    if (format != kTextureArgb8888 || width <= 0 || height <= 0 || levelCount <= 0)
        return;
    s.pendingLevels = std::min(levelCount, kMaxLevels);
    // Each level halves both sides down to 1: 8 x 2 goes on as 4 x 1, 2 x 1 and 1 x 1.
    for (int32_t n = 0; n < s.pendingLevels; ++n)
        s.levels[n] = {nullptr, std::max(width >> n, 1), std::max(height >> n, 1)};
}

void CRasterCore::SetMipImage(int32_t stage, int32_t level, const void* pixels)
{
    if (IsStage(stage) && level >= 0 && level < m_Stages[stage].pendingLevels)
        m_Stages[stage].levels[level].pixels = static_cast<const uint32_t*>(pixels);
}

// The texture is the levels given from level 0 on, up to the first one missing.
void CRasterCore::EndTextureDefinition(int32_t stage)
{
    if (!IsStage(stage))
        return;
    TextureStage& s = m_Stages[stage];
    // Pixels for levels 0, 1 and 3 give a count of 2, as level 2 is missing; without level 0 the
    // stage has no texture.
    int32_t count = 0;
    while (count < s.pendingLevels && s.levels[count].pixels != nullptr)
        ++count;
    s.levelCount = count;
    s.pendingLevels = 0;
}

void CRasterCore::SetMipMapLodBias(int32_t stage, float bias)
{
    if (IsStage(stage))
        m_Stages[stage].lodBias = std::isfinite(bias) ? bias : 0.0f;
}

void CRasterCore::SetTextureFilter(int32_t stage, int32_t filter)
{
    if (IsStage(stage))
        m_Stages[stage].bilinear = filter == kFilterBilinear;
}

void CRasterCore::SetTextureBorder(int32_t stage, int32_t border)
{
    if (IsStage(stage))
        m_Stages[stage].clamp = border == kBorderClamp;
}

void CRasterCore::SetTexCoordIndex(int32_t stage, int32_t index)
{
    if (IsStage(stage))
        m_Stages[stage].texCoordIndex = index;  // vertices carry one set; every index reads it
}

void CRasterCore::SetTextureTransformMatrix(int32_t stage, const float* matrix)
{
    if (!IsStage(stage))
        return;
    // Null switches the transform off; the old values stay but Finish skips them.
    m_Stages[stage].hasMatrix = matrix != nullptr;
    if (matrix != nullptr)
        std::copy(matrix, matrix + 16, m_Stages[stage].matrix.begin());
}

void CRasterCore::SetColorOp(int32_t stage, int32_t op, int32_t argument, int32_t input)
{
    if (!IsStage(stage))
        return;
    m_Stages[stage].colorOp = op;
    m_Stages[stage].colorArgument = argument;
    m_Stages[stage].colorInput = input;
}

void CRasterCore::SetAlphaOp(int32_t stage, int32_t op, int32_t argument, int32_t input)
{
    if (!IsStage(stage))
        return;
    m_Stages[stage].alphaOp = op;
    m_Stages[stage].alphaArgument = argument;
    m_Stages[stage].alphaInput = input;
}

void CRasterCore::SetStageDestination(int32_t, int32_t)
{
    // Every stage writes the one result register.
}

// ---- vertex streams ----

int32_t CRasterCore::GetMaximumStreamDefCodeBufferSize()
{
    // The buffer holds a StreamLayout rather than code, so that size is enough for any definition.
    return static_cast<int32_t>(sizeof(StreamLayout));
}

void* CRasterCore::AllocCodeBuffer(int32_t byteSize)
{
    if (byteSize < 0)
        return nullptr;
    // A smaller request is raised to fit a StreamLayout, since BuildStreamDefCodeBuffer constructs
    // one in this memory. A failed allocation returns null instead of throwing.
    size_t size = std::max(static_cast<size_t>(byteSize), sizeof(StreamLayout));
    return ::operator new(size, std::nothrow);
}

void CRasterCore::FreeCodeBuffer(void* code)
{
    // A freed definition must not stay selected, or TransformVertices would read released memory.
    if (code == m_Layout)
        m_Layout = nullptr;
    ::operator delete(code);
}

// Reads the definition words in order and adds up byte offsets. An unknown word, an element before
// the stream start or a stream other than 0 returns null, and the buffer is written only on
// success.
void* CRasterCore::BuildStreamDefCodeBuffer(void* codeBuffer, const uint32_t* words, int32_t)
{
    if (codeBuffer == nullptr || words == nullptr)
        return nullptr;
    StreamLayout layout;
    bool started = false;
    int32_t offset = 0;
    int32_t i = 0;
    for (; i < kMaxStreamWords && words[i] != RasterStreamWords::kEnd; ++i) {
        uint32_t word = words[i];
        uint32_t kind = word & 0xF0000000u;
        // Bits 8 to 11 give the number of 4-byte values in the element.
        int32_t count = static_cast<int32_t>((word >> 8) & 0xFu);
        if (kind == RasterStreamWords::kStreamStart) {
            if ((word & 0x0FFFFFFFu) != 0)
                return nullptr;  // only stream 0 is read
            started = true;
            offset = 0;
            continue;
        }
        if (!started)
            return nullptr;
        if (kind == RasterStreamWords::kPosition && count == 3 && (word & 0xFFu) == 0)
            layout.position = offset;
        else if (kind == 0 && (word & 0xFFu) == RasterStreamWords::kElementTexCoords && count == 2)
            layout.texCoords = offset;
        else if (kind == 0 && (word & 0xFFu) == RasterStreamWords::kElementNormal && count == 3)
            layout.normal = offset;
        else if (kind == 0 && (word & 0xFFu) == RasterStreamWords::kElementDiffuse && count == 1)
            layout.diffuse = offset;
        else
            return nullptr;
        // Three position values, three normal values, one colour and two texture coordinates land
        // at 0, 12, 24 and 28, with a stride of 36.
        offset += count * 4;
    }
    if (i == kMaxStreamWords || layout.position < 0)
        return nullptr;
    layout.stride = offset;
    return new (codeBuffer) StreamLayout(layout);
}

void CRasterCore::SetStreamDefCodeBuffer(void* code)
{
    // Only the pointer is kept, so the buffer must live until it is replaced or freed through
    // FreeCodeBuffer; null stops TransformVertices.
    m_Layout = static_cast<const StreamLayout*>(code);
}

void CRasterCore::SetStream(int32_t stream, const void* vertices)
{
    if (stream == 0)
        m_Stream = static_cast<const uint8_t*>(vertices);
}

// The transformed vertices are kept inside the core (they carry more than
// the caller's 32 bytes); the cache bounds how many one transform takes.
void CRasterCore::SetVertexCache(void* cache, int32_t vertexCount)
{
    m_Cache = cache;
    m_CacheCount = std::max(vertexCount, 0);
}

void CRasterCore::SetVertexCallback(RasterVertexCallback callback, int32_t on)
{
    m_Callback = on != 0 ? callback : nullptr;
}

void CRasterCore::SetVertexCallbackUserData(void* data)
{
    m_CallbackData = data;
}

void* CRasterCore::GetVertexCallbackUserData()
{
    return m_CallbackData;
}

// Builds the clip-space vertex for stream and Vertex2f vertices alike. The eye position is used
// for fog alone, and null means no fog.
ClipVertex CRasterCore::Finish(const RasterVertexRecord& record, const float* model, const float* eye) const
{
    ClipVertex v;
    float clip[4];
    TransformPoint(model, m_Concatenated, clip);
    v.x = clip[0];
    v.y = clip[1];
    v.z = clip[2];
    v.w = clip[3];
    SetColor(v, record.diffuse);
    float uv[kStages][2] = {{record.u0, record.v0}, {record.u1, record.v1}};
    for (int s = 0; s < kStages; ++s) {
        float u = uv[s][0], t = uv[s][1];
        const TextureStage& stage = m_Stages[s];
        if (stage.hasMatrix) {
            const auto& m = stage.matrix;
            // The coordinates count as (u, v, 0, 1): with m[0] = 2, m[4] = 0 and m[12] = 0.5, u =
            // 0.25 becomes 1.0.
            v.a[kU0 + 2 * s] = u * m[0] + t * m[4] + m[12];
            v.a[kV0 + 2 * s] = u * m[1] + t * m[5] + m[13];
        } else {
            v.a[kU0 + 2 * s] = u;
            v.a[kV0 + 2 * s] = t;
        }
    }
    v.a[kFog] = 1.0f;
    if (m_Fog && eye != nullptr) {
        float d = m_FogRange ? std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]) : eye[2];
        float span = m_FogFar - m_FogNear;
        // Runs from 1 at the near distance to 0 at the far one: near 10, far 50 and d = 20 give 30
        // / 40 = 0.75. Equal distances would divide by 0, so they make a hard edge at the far
        // distance instead.
        v.a[kFog] = span != 0 ? std::clamp((m_FogFar - d) / span, 0.0f, 1.0f) : (d < m_FogFar ? 1.0f : 0.0f);
    }
    return v;
}

void CRasterCore::TransformVertices(void* cache, int32_t first, int32_t count)
{
    if (m_Layout == nullptr || m_Stream == nullptr || first < 0 || count <= 0)
        return;
    // With the registered cache the range is cut to its size: 100 entries, first 90 and count 20
    // leave 10. A first at or past the end leaves nothing to do.
    if (cache != nullptr && cache == m_Cache)
        count = std::min(count, m_CacheCount - first);
    if (count <= 0)
        return;
    int32_t end = first + count;
    if (static_cast<int32_t>(m_Transformed.size()) < end)
        m_Transformed.resize(end);
    const StreamLayout& layout = *m_Layout;
    for (int32_t i = first; i < end; ++i) {
        // Vertices are counted from the start of the stream, not from first, so a vertex has the
        // same index in the stream and among the transformed ones.
        const uint8_t* source = m_Stream + static_cast<size_t>(i) * layout.stride;
        float position[3];
        // Copied bytewise because the caller's vertex data need not be aligned for floats.
        std::memcpy(position, source + layout.position, sizeof(position));
        // A new record for each vertex, so nothing carries over from the one before; elements the
        // layout lacks keep the record's initial values.
        RasterVertexRecord record;
        if (layout.diffuse >= 0)
            std::memcpy(&record.diffuse, source + layout.diffuse, 4);
        if (layout.texCoords >= 0) {
            std::memcpy(&record.u0, source + layout.texCoords, 4);
            std::memcpy(&record.v0, source + layout.texCoords + 4, 4);
            record.u1 = record.u0;
            record.v1 = record.v0;
        }
        if (layout.normal >= 0)
            std::memcpy(record.normal, source + layout.normal, sizeof(record.normal));
        // Points at a local array, so a callback must not keep it past its return.
        record.position = position;
        float eye[4];
        TransformPoint(position, m_WorldView, eye);
        // Runs before Finish, so the colour and texture coordinates it leaves in the record are
        // the ones drawn.
        if (m_Callback != nullptr)
            m_Callback(&record, eye);
        m_Transformed[i] = Finish(record, position, eye);
    }
    // This is the limit for indices in IndexedDrawPrimitiveStream. A later transform that ends
    // earlier lowers it: after vertices 0 to 99, a call for 0 to 9 leaves only indices below 10
    // drawable.
    m_TransformedCount = end;
}

void CRasterCore::IndexedDrawPrimitiveStream(int32_t kind, const uint16_t* indices, int32_t triangleCount)
{
    if (kind != kPrimitiveTriangleList || indices == nullptr)
        return;
    for (int32_t t = 0; t < triangleCount; ++t) {
        uint16_t i0 = indices[3 * t], i1 = indices[3 * t + 1], i2 = indices[3 * t + 2];
        if (i0 >= m_TransformedCount || i1 >= m_TransformedCount || i2 >= m_TransformedCount)
            continue;  // an index past the transformed vertices draws nothing
        DrawClipTriangle(m_Transformed[i0], m_Transformed[i1], m_Transformed[i2]);
    }
}

// ---- drawing ----

PixelState CRasterCore::MakePixelState(bool textured) const
{
    // Built anew for each polygon or line. The scissor is the part of the viewport inside the
    // target, needed because the guard band lets triangles reach far beyond both.
    PixelState s;
    s.color = m_Color;
    s.colorPitch = m_ColorPitch;
    s.depth = m_Depth;
    s.depthPitch = m_DepthPitch;
    s.scissor = {std::max(m_ViewportX, 0), std::max(m_ViewportY, 0), std::min(m_ViewportX + m_ViewportWidth, m_Width),
                 std::min(m_ViewportY + m_ViewportHeight, m_Height)};
    s.depthTest = m_DepthEnabled;
    s.depthWrite = m_DepthWrite;
    s.compare = m_Compare;
    s.blend = m_Blend;
    s.sourceFactor = m_SourceFactor;
    s.destFactor = m_DestFactor;
    s.tfactor = m_TFactor;
    s.depthBias = m_DepthBias;
    if (textured) {
        s.fog = m_Fog;
        s.fogColor = m_FogColor;
        s.mipmaps = m_PolygonMipMap;
        for (int i = 0; i < kStages; ++i) {
            s.stages[i] = &m_Stages[i];
            s.textured[i] = m_Stages[i].levelCount > 0;
        }
    }
    return s;
}

// A viewport of 200 x 100 at 0, 0 puts x/w = 0.5, y/w = 0.5 at (150, 25), as y turns downwards.
// Attributes are divided by w because only then do they run linearly across the screen; invW goes
// along so that the division can be undone per pixel.
ScreenVertex CRasterCore::Project(const ClipVertex& v) const
{
    ScreenVertex s;
    s.invW = 1.0f / v.w;
    s.x = m_ViewportX + (v.x * s.invW + 1.0f) * 0.5f * m_ViewportWidth;
    s.y = m_ViewportY + (1.0f - v.y * s.invW) * 0.5f * m_ViewportHeight;
    s.z = v.z * s.invW;
    for (int k = 0; k < kAttributeCount; ++k)
        s.a[k] = v.a[k] * s.invW;
    return s;
}

// Takes the short way when all three vertices are inside; anything else, NaN positions included,
// goes through ClipPolygon, which may leave nothing or up to nine vertices.
void CRasterCore::DrawClipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c)
{
    if (m_Color == nullptr)
        return;
    if (InsideClipVolume(a, kGuardBand) && InsideClipVolume(b, kGuardBand) && InsideClipVolume(c, kGuardBand)) {
        // Most triangles: nothing to clip.
        const ScreenVertex screen[3] = {Project(a), Project(b), Project(c)};
        DrawScreenPolygon(screen, 3);
        return;
    }
    ClipVertex polygon[kMaxClipVertices] = {a, b, c};
    int count = ClipPolygon(polygon, 3, kGuardBand);
    if (count < 3)
        return;
    ScreenVertex screen[kMaxClipVertices];
    for (int i = 0; i < count; ++i)
        screen[i] = Project(polygon[i]);
    DrawScreenPolygon(screen, count);
}

void CRasterCore::DrawScreenPolygon(const ScreenVertex* screen, int count)
{
    // Winding on the screen (y downwards): positive is clockwise.
    double area = 0;
    // Sums twice the signed area: (0, 0), (10, 0), (0, 10) gives 100, clockwise with y downwards.
    // A polygon of area 0 passes both cull tests.
    for (int i = 0; i < count; ++i) {
        const ScreenVertex& p = screen[i];
        const ScreenVertex& q = screen[(i + 1) % count];
        area += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    if ((m_Cull == kCullClockwise && area > 0) || (m_Cull == kCullCounterClockwise && area < 0))
        return;
    if (m_WireFrame) {
        PixelState state = MakePixelState(false);
        for (int i = 0; i < count; ++i) {
            ScreenVertex from = screen[i];
            ClipVertex colored;
            SetColor(colored, m_WireColor);
            // The start vertex gets the wire colour undivided, in place of the attributes that
            // Project divided by w.
            from.a = colored.a;
            DrawLine(state, from, screen[(i + 1) % count]);
        }
        return;
    }
    PixelState state = MakePixelState(true);
    // A fan from vertex 0 fits because a clipped triangle is convex: five vertices give 0-1-2,
    // 0-2-3 and 0-3-4.
    for (int i = 1; i + 1 < count; ++i)
        FillTriangle(state, screen[0], screen[i], screen[i + 1]);
}

void CRasterCore::DebugLine3f(float x0, float y0, float z0, float x1, float y1, float z1, uint32_t color)
{
    if (m_Color == nullptr)
        return;
    const float p0[3] = {x0, y0, z0}, p1[3] = {x1, y1, z1};
    ClipVertex ends[2];
    const float* points[2] = {p0, p1};
    for (int i = 0; i < 2; ++i) {
        float clip[4];
        TransformPoint(points[i], m_Concatenated, clip);
        ends[i].x = clip[0];
        ends[i].y = clip[1];
        ends[i].z = clip[2];
        ends[i].w = clip[3];
        SetColor(ends[i], color);
    }
    // A guard of 1 cuts the line at the viewport itself, not at the wider band triangles get.
    if (!ClipSegment(ends[0], ends[1], 1.0f))
        return;
    ScreenVertex from = Project(ends[0]), to = Project(ends[1]);
    from.a = ends[0].a;  // one flat colour, not divided by w
    DrawLine(MakePixelState(false), from, to);
}

// ---- immediate primitives ----

void CRasterCore::BeginPrimitive(int32_t kind)
{
    // With another kind the vertex calls that follow are ignored. The colour and texture
    // coordinates set earlier carry over into the new primitive.
    m_InPrimitive = kind == kPrimitiveTriangleList;
    m_Immediate.clear();
}

void CRasterCore::Diffuse1up(uint32_t color)
{
    m_ImmediateColor = color;
}

void CRasterCore::TexCoord2f(int32_t stage, float u, float v)
{
    if (IsStage(stage)) {
        m_ImmediateUV[stage][0] = u;
        m_ImmediateUV[stage][1] = v;
    }
}

// Places the point at z = 0 and transforms it now, so a matrix set between two vertices affects
// only the later one. The vertex callback is not called on this path.
void CRasterCore::Vertex2f(float x, float y)
{
    if (!m_InPrimitive)
        return;
    const float position[3] = {x, y, 0};
    RasterVertexRecord record;
    record.diffuse = m_ImmediateColor;
    record.u0 = m_ImmediateUV[0][0];
    record.v0 = m_ImmediateUV[0][1];
    record.u1 = m_ImmediateUV[1][0];
    record.v1 = m_ImmediateUV[1][1];
    float eye[4];
    TransformPoint(position, m_WorldView, eye);
    m_Immediate.push_back(Finish(record, position, eye));
}

// Pixels of the viewport, drawn at depth 0 without transform.
void CRasterCore::VertexScreen2f(float x, float y)
{
    // An empty viewport would make the divisions below divide by 0.
    if (!m_InPrimitive || m_ViewportWidth <= 0 || m_ViewportHeight <= 0)
        return;
    ClipVertex v;
    // The reverse of Project: in a 200 wide viewport at 0, x = 150 becomes 0.5, which Project
    // turns back into 150.
    v.x = (x - m_ViewportX) / m_ViewportWidth * 2.0f - 1.0f;
    v.y = 1.0f - (y - m_ViewportY) / m_ViewportHeight * 2.0f;
    v.z = 0;
    v.w = 1;
    SetColor(v, m_ImmediateColor);
    // Coordinates go in as given; neither texture matrices nor distance fog are applied on this
    // path.
    for (int s = 0; s < kStages; ++s) {
        v.a[kU0 + 2 * s] = m_ImmediateUV[s][0];
        v.a[kV0 + 2 * s] = m_ImmediateUV[s][1];
    }
    v.a[kFog] = 1.0f;
    m_Immediate.push_back(v);
}

void CRasterCore::EndPrimitive()
{
    // Three vertices at a time make a triangle and a rest of one or two is dropped: 7 vertices
    // draw 2 triangles.
    if (m_InPrimitive)
        for (size_t i = 0; i + 2 < m_Immediate.size(); i += 3)
            DrawClipTriangle(m_Immediate[i], m_Immediate[i + 1], m_Immediate[i + 2]);
    m_InPrimitive = false;
    m_Immediate.clear();
}
