// Our own software rasteriser: the entry points the software render context
// calls, over one set of drawing state. Not thread-safe: the binding holds
// its lock around every call.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/raster/RasterTypes.h"
#include "render/soft/SoftRasterizer.h"

// Holds the state of a fixed-function drawing pipeline and carries vertices through it to pixels.
// Setters record targets, matrices, depth, blend, fog and texture stage state; the drawing steps
// read it back, with MakePixelState gathering what the fill needs. A vertex gets its attributes
// and clip position in Finish, goes through DrawClipTriangle as part of a triangle, becomes a
// screen position in Project and ends in DrawScreenPolygon. The colour and depth targets start as
// null pointers, so they have to be set before anything is drawn into them.
class CRasterCore : public ISoftRasterizer {
public:
    CRasterCore();
    ~CRasterCore() override;

    int32_t GetMaximumStreamDefCodeBufferSize() override;
    const float* GetConcatenatedTransformMatrix() override;
    void* AllocCodeBuffer(int32_t byteSize) override;
    int32_t BufferBlit(RasterBufferRecord* buffer, int32_t flags, int32_t x, int32_t y) override;
    void BufferClose(RasterBufferRecord* buffer) override;
    void BufferLock(RasterBufferRecord* buffer, int32_t mode) override;
    RasterBufferRecord* BufferOpen(IRasterWindow* window, int32_t width, int32_t height, int32_t flags) override;
    void BufferUnlock(RasterBufferRecord* buffer) override;
    void* BuildStreamDefCodeBuffer(void* codeBuffer, const uint32_t* words, int32_t flags) override;
    void ClearViewport(uint32_t flags, uint32_t color, float depth, uint32_t stencil) override;
    void DebugLine3f(float x0, float y0, float z0, float x1, float y1, float z1, uint32_t color) override;
    void FreeCodeBuffer(void* code) override;
    uint32_t GetCPUIDFeatures(uint32_t* features, int32_t flags) override;
    int32_t GetZBufferType() override;
    void* GetVertexCallbackUserData() override;
    // Sixteen-bit indices can name vertices 0 to 65535 and no further.
    void IndexedDrawPrimitiveStream(int32_t kind, const uint16_t* indices, int32_t triangleCount) override;
    uint32_t MakeArgb04f(float alpha, float red, float green, float blue) override;
    // FillTriangle swaps two vertices of a triangle with negative area and draws it anyway, so it
    // covers both windings alike. Facing has to be judged before the vertices reach it.
    void SetCullMode(int32_t mode) override;
    void SetFogColor(uint32_t color) override;
    void SetFrameBuffer(uint32_t* pixels, int32_t pitch, int32_t width, int32_t height) override;
    void SetNormals(int32_t on) override;
    void SetProjectionTransformMatrix(const float* matrix) override;
    void SetStream(int32_t stream, const void* vertices) override;
    void SetStreamDefCodeBuffer(void* code) override;
    void SetTexCoordIndex(int32_t stage, int32_t index) override;
    void SetTexture(int32_t stage, int32_t format, int32_t width, int32_t height, const void* pixels) override;
    void SetTextureTransformMatrix(int32_t stage, const float* matrix) override;
    void SetVertexCache(void* cache, int32_t vertexCount) override;
    void SetVertexCallback(RasterVertexCallback callback, int32_t on) override;
    void SetVertexCallbackUserData(void* data) override;
    void SetVertexDistanceFog(int32_t range, float fogNear, float fogFar, int32_t mode) override;
    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void SetViewTransformMatrix(const float* matrix) override;
    void SetWireFrame(int32_t mode, uint32_t color) override;
    void SetWorldTransformMatrix(const float* matrix) override;
    void SetFog(int32_t on) override;
    void SetSpecular(int32_t on) override;
    void SetTextureFilter(int32_t stage, int32_t filter) override;
    void SetZCompare(int32_t compare) override;
    void SetZWrite(int32_t write) override;
    void SetZBuffer(void* depth, int32_t pitch, int32_t type) override;
    void SetZBufferType(int32_t type) override;
    void Shutdown() override;
    void Startup(int32_t flags) override;
    void TransformVertices(void* cache, int32_t first, int32_t count) override;
    void ZEnable() override;
    void ZDisable() override;
    int32_t IsZEnabled() override;
    void SetTextureBorder(int32_t stage, int32_t border) override;
    void BlendEnable() override;
    void BlendDisable() override;
    // FillTriangle uses one constant colour when every channel of the second and third vertices is
    // within 1/1024 of the first. Otherwise it interpolates all four channels, so giving the three
    // vertices the same colour is enough for a flat triangle.
    void SetShadeMode(int32_t mode) override;
    void SetBlendOp(int32_t op) override;
    void SetDestBlend(int32_t factor) override;
    void SetSrcBlend(int32_t factor) override;
    void SetAlphaOp(int32_t stage, int32_t op, int32_t argument, int32_t input) override;
    void SetColorOp(int32_t stage, int32_t op, int32_t argument, int32_t input) override;
    void SetTFactor(uint32_t color) override;
    void SetStageDestination(int32_t stage, int32_t destination) override;
    void AlphaBlitARGB8888(uint32_t* dest, int32_t destPitch, int32_t destX, int32_t destY, const uint32_t* source,
                           int32_t sourcePitch, int32_t sourceX, int32_t sourceY, int32_t width,
                           int32_t height) override;
    void AlphaBlitRGB8888(uint32_t* dest, int32_t destPitch, int32_t destX, int32_t destY, const uint32_t* source,
                          int32_t sourcePitch, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height,
                          uint32_t alpha) override;
    void AlphaFillARGB8888(uint32_t* dest, int32_t destPitch, int32_t x, int32_t y, int32_t width, int32_t height,
                           uint32_t color) override;
    void BeginPrimitive(int32_t kind) override;
    void EndPrimitive() override;
    void Diffuse1up(uint32_t color) override;
    void VertexScreen2f(float x, float y) override;
    void Vertex2f(float x, float y) override;
    void TexCoord2f(int32_t stage, float u, float v) override;
    void SetPolygonZBias(int32_t bias) override;
    void BeginTextureDefinition(int32_t stage, int32_t format, int32_t width, int32_t height,
                                int32_t levelCount) override;
    // FillTriangle picks one level for a whole triangle and stage, and leaves level 0 only if its
    // state asks for mipmaps and the stage has more than one level. A 256x256 texture with u and v
    // running 0 to 1 along 64-pixel legs gives 65536 texels against 4096 pixels, or 16 texels per
    // pixel, for ChooseMipLevel to weigh.
    void SetPolygonMipMap(int32_t on) override;
    void SetMipImage(int32_t stage, int32_t level, const void* pixels) override;
    void EndTextureDefinition(int32_t stage) override;
    void SetMipMapLodBias(int32_t stage, float bias) override;

    int32_t GetStartupCount() const { return m_StartupCount; }

private:
    // Only pointers to this type are used here, so its definition can change without touching the
    // header.
    struct StreamLayout;
    // A colour buffer of BufferOpen and the window it is blitted to.
    struct OwnedBuffer {
        RasterBufferRecord record;
        // Resizing can move the pixels, which makes earlier pointers into them stale.
        std::vector<uint32_t> storage;
        IRasterWindow* window = nullptr;
        int32_t locks = 0;
    };

    // The method is const, yet the buffer it returns can be modified, because constness does not
    // pass through unique_ptr.
    OwnedBuffer* FindBuffer(const RasterBufferRecord* buffer) const;

    // The matrices are initialised to zeros, not identities. A product with one still at zero is
    // zero too and would put every vertex at w = 0. With row vectors, the transform applied first
    // stands on the left.
    void UpdateTransform();
    // The result is a copy, but FillTriangle reaches the texture stages through pointers in it, so
    // those stages must stay alive and unchanged until the fill returns.
    raster::PixelState MakePixelState(bool textured) const;
    // Clips, projects, culls and fills one triangle (or its edges).
    void DrawClipTriangle(const raster::ClipVertex& a, const raster::ClipVertex& b, const raster::ClipVertex& c);
    // Culls and fills (or outlines) a convex polygon on the screen.
    void DrawScreenPolygon(const raster::ScreenVertex* screen, int count);
    // FillTriangle expects attributes already divided by w and recovers a colour as a / invW. At w
    // = 4, a red of 0.5 must arrive as 0.125 with invW 0.25, since 0.125 / 0.25 = 0.5.
    raster::ScreenVertex Project(const raster::ClipVertex& v) const;
    // Texture matrix, fog and clip position for a vertex whose colour and
    // texture coordinates are set; eye is its camera-space position.
    raster::ClipVertex Finish(const RasterVertexRecord& record, const float* model, const float* eye) const;
    // m_Stages and m_ImmediateUV both have kStages entries, so an index that passes is in range
    // for either.
    static bool IsStage(int32_t stage) { return stage >= 0 && stage < raster::kStages; }

    int32_t m_StartupCount = 0;
    // Each buffer has its own allocation, so pointers to its record stay valid when this vector
    // grows.
    std::vector<std::unique_ptr<OwnedBuffer>> m_Buffers;

    // Targets.
    uint32_t* m_Color = nullptr;
    int32_t m_ColorPitch = 0;  // pixels
    int32_t m_Width = 0, m_Height = 0;
    uint16_t* m_Depth = nullptr;
    // Pointer steps count 16-bit values, not bytes: with a pitch of 640, row 2 starts 1280 values,
    // or 2560 bytes, in.
    int32_t m_DepthPitch = 0;  // depth values
    int32_t m_DepthType = RasterCode::kDepth16;
    // The fill treats its scissor rectangle as half open: a right edge of 640 makes 639 the last
    // column. FillTriangle and DrawLine clip to that rectangle without comparing against the
    // target's size, so it must lie inside the target.
    raster::Rect m_Viewport;
    int32_t m_ViewportX = 0, m_ViewportY = 0, m_ViewportWidth = 0, m_ViewportHeight = 0;

    // Transforms (row vectors).
    std::array<float, 16> m_World{}, m_View{}, m_Projection{}, m_WorldView{}, m_Concatenated{};

    // Fixed-function state.
    int32_t m_Cull = RasterCode::kCullCounterClockwise;
    bool m_DepthEnabled = true;
    bool m_DepthWrite = true;
    int32_t m_Compare = RasterCode::kCompareLessEqual;
    float m_DepthBias = 0;
    bool m_Blend = false;
    int32_t m_SourceFactor = RasterCode::kBlendOne;
    // With a source factor of one, this makes the default blend source * 1 + destination * 0,
    // which simply replaces the pixel.
    int32_t m_DestFactor = RasterCode::kBlendZero;
    // DrawLine interpolates depth along an edge but takes the other attributes from its first
    // endpoint.
    bool m_WireFrame = false;
    uint32_t m_WireColor = 0xFFFFFFFFu;
    // FillTriangle sets up the fog plane only when its state has fog on; otherwise that plane
    // stays 0.
    bool m_Fog = false;
    bool m_FogRange = true;
    // The defaults differ, so the distance between them is 1 and can be divided by.
    float m_FogNear = 0, m_FogFar = 1;
    uint32_t m_FogColor = 0;
    uint32_t m_TFactor = 0xFFFFFFFFu;
    bool m_PolygonMipMap = false;
    int32_t m_ShadeMode = 1;
    bool m_Normals = false;
    bool m_Specular = false;
    std::array<raster::TextureStage, raster::kStages> m_Stages;

    // Vertex processing.
    RasterVertexCallback m_Callback = nullptr;
    void* m_CallbackData = nullptr;
    const StreamLayout* m_Layout = nullptr;
    // Held as bytes so that offsets add directly: with a 24-byte stride, vertex 3 starts at byte
    // 72.
    const uint8_t* m_Stream = nullptr;
    void* m_Cache = nullptr;
    int32_t m_CacheCount = 0;
    std::vector<raster::ClipVertex> m_Transformed;
    int32_t m_TransformedCount = 0;

    // Immediate primitives.
    bool m_InPrimitive = false;
    uint32_t m_ImmediateColor = 0xFFFFFFFFu;
    // Indexed by stage, then u and v. Stages start at (0, 0).
    float m_ImmediateUV[raster::kStages][2] = {};
    // Same vertex type as m_Transformed, so both can feed DrawClipTriangle.
    std::vector<raster::ClipVertex> m_Immediate;
};

// A new rasteriser, for the binding to make when the first software context starts.
std::unique_ptr<ISoftRasterizer> CreateRasterCore();
