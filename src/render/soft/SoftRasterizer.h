// What the software render context asks of its rasteriser.
//
// The rasteriser keeps one set of drawing state for the whole process; the
// binding (RasterizerBinding.h) makes it, counts its users and holds one lock
// around every call. The operations are the rasteriser's entry points, in
// their binding order. Colours are 32-bit ARGB; matrices
// are 16 floats, row by row, for row vectors (a point times the matrix);
// texture stages are 0 and 1.
#pragma once

#include <cstdint>

// A colour buffer the rasteriser owns: the pixels are valid only while the
// buffer is locked (BufferLock .. BufferUnlock), 32-bit ARGB, pitch in bytes.
struct RasterBufferRecord {
    uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
};

// Where BufferBlit puts a frame: a window's pixels, 32-bit ARGB.
struct RasterSurface {
    uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;  // bytes
};

class IRasterWindow {
public:
    virtual ~IRasterWindow() = default;
    // Fills the surface and holds it until UnlockPixels; false when the
    // window cannot take pixels (gone, hidden): the blit then shows nothing.
    virtual bool LockPixels(RasterSurface& surface) = 0;
    virtual void UnlockPixels() = 0;
};

// The vertex the per-vertex callback reads and writes, after the rasteriser
// has read it from the stream and before it is projected. The callback
// writes the colour and, where it generates them, texture coordinates.
struct RasterVertexRecord {
    uint32_t diffuse = 0xFFFFFFFFu;
    float u0 = 0, v0 = 0;  // stage 0
    float u1 = 0, v1 = 0;  // stage 1
    float normal[3] = {0, 0, 0};
    const float* position = nullptr;  // x, y, z in model space; null when the vertex has none
};

// The two floats are the vertex's camera-space x and y.
using RasterVertexCallback = void (*)(RasterVertexRecord* vertex, const float* cameraXY);

// Codes the rasteriser takes.
namespace RasterCode {
constexpr int32_t kTextureArgb8888 = 4;  // texture format
constexpr int32_t kTextureUnbind = 0;
constexpr uint32_t kClearDepth = 4;  // ClearViewport flags
constexpr uint32_t kClearColor = 1;
constexpr int32_t kCullNone = 0;  // SetCullMode: which screen winding is dropped (y downwards)
constexpr int32_t kCullClockwise = 1;
constexpr int32_t kCullCounterClockwise = 2;
constexpr int32_t kCompareLess = 2;  // SetZCompare
constexpr int32_t kCompareLessEqual = 4;
constexpr int32_t kZWriteOn = 8;        // SetZWrite: 0 off
constexpr int32_t kWireFrameEdges = 2;  // SetWireFrame: 0 filled
constexpr int32_t kFilterPoint = 0;     // SetTextureFilter
constexpr int32_t kFilterBilinear = 1;
constexpr int32_t kBorderWrap = 0;  // SetTextureBorder
constexpr int32_t kBorderClamp = 16;
// Blend factors (SetSrcBlend, SetDestBlend); blend operation 0 adds.
constexpr int32_t kBlendZero = 0;
constexpr int32_t kBlendOne = 1;
constexpr int32_t kBlendSourceColor = 2;
constexpr int32_t kBlendInverseSourceColor = 3;
constexpr int32_t kBlendSourceAlpha = 4;
constexpr int32_t kBlendInverseSourceAlpha = 5;
constexpr int32_t kBlendDestColor = 6;
constexpr int32_t kBlendInverseDestColor = 7;
constexpr int32_t kBlendDestAlpha = 8;
constexpr int32_t kBlendInverseDestAlpha = 9;
// Texture stage operations (SetColorOp, SetAlphaOp): operation 2 combines the
// stage's input with its texture by the first argument; the 0x10000 bit of
// the operation counts the texture's alpha as 1 (a texture without alpha).
constexpr int32_t kStageCombine = 2;
constexpr int32_t kStageOpaqueTexture = 0x10000;
constexpr int32_t kCombineModulate = 0;
constexpr int32_t kCombineAdd = 1;
constexpr int32_t kCombineAddSigned = 2;
constexpr int32_t kCombineSubtract = 3;      // input minus texture
constexpr int32_t kCombineReplace = 4;       // the texture
constexpr int32_t kCombineDecal = 10;        // texture over input by the texture's alpha
constexpr int32_t kCombineTimes2 = 0x10000;  // scale bits of the first argument
constexpr int32_t kCombineTimes4 = 0x20000;
// Second argument: where the stage's input comes from.
constexpr int32_t kInputPrevious = 0;  // the vertex colour on stage 0, stage 0's result on stage 1
constexpr int32_t kInputTFactor = 3;   // the texture factor of SetTFactor
constexpr int32_t kPrimitiveTriangleList = 0;
constexpr int32_t kFogLinear = 2;  // SetVertexDistanceFog mode
constexpr int32_t kDepth16 = 0;    // SetZBufferType
}  // namespace RasterCode

class ISoftRasterizer {
public:
    virtual ~ISoftRasterizer() = default;

    virtual int32_t GetMaximumStreamDefCodeBufferSize() = 0;
    // world x view x projection as last used
    virtual const float* GetConcatenatedTransformMatrix() = 0;
    virtual void* AllocCodeBuffer(int32_t byteSize) = 0;
    // Copies the frame into the buffer's window with its top-left corner at (x, y); 1 when shown.
    virtual int32_t BufferBlit(RasterBufferRecord* buffer, int32_t flags, int32_t x, int32_t y) = 0;
    virtual void BufferClose(RasterBufferRecord* buffer) = 0;
    virtual void BufferLock(RasterBufferRecord* buffer, int32_t mode) = 0;
    // Null when the size cannot be had; the window may be null (nothing to blit to).
    virtual RasterBufferRecord* BufferOpen(IRasterWindow* window, int32_t width, int32_t height, int32_t flags) = 0;
    virtual void BufferUnlock(RasterBufferRecord* buffer) = 0;
    // Compiles a vertex layout (words as in RasterStreamWords) into the code
    // buffer; null when the words describe no layout this rasteriser reads.
    virtual void* BuildStreamDefCodeBuffer(void* codeBuffer, const uint32_t* words, int32_t flags) = 0;
    virtual void ClearViewport(uint32_t flags, uint32_t color, float depth, uint32_t stencil) = 0;
    virtual void DebugLine3f(float x0, float y0, float z0, float x1, float y1, float z1, uint32_t color) = 0;
    virtual void FreeCodeBuffer(void* code) = 0;
    virtual uint32_t GetCPUIDFeatures(uint32_t* features, int32_t flags) = 0;
    virtual int32_t GetZBufferType() = 0;
    virtual void* GetVertexCallbackUserData() = 0;
    virtual void IndexedDrawPrimitiveStream(int32_t kind, const uint16_t* indices, int32_t triangleCount) = 0;
    virtual uint32_t MakeArgb04f(float alpha, float red, float green, float blue) = 0;
    virtual void SetCullMode(int32_t mode) = 0;
    virtual void SetFogColor(uint32_t color) = 0;
    virtual void SetFrameBuffer(uint32_t* pixels, int32_t pitch, int32_t width, int32_t height) = 0;
    virtual void SetNormals(int32_t on) = 0;
    virtual void SetProjectionTransformMatrix(const float* matrix) = 0;
    virtual void SetStream(int32_t stream, const void* vertices) = 0;
    virtual void SetStreamDefCodeBuffer(void* code) = 0;
    virtual void SetTexCoordIndex(int32_t stage, int32_t index) = 0;
    // Format 4 with the pixels of level 0 binds; format 0 unbinds. The
    // pixels stay the caller's and must live while bound.
    virtual void SetTexture(int32_t stage, int32_t format, int32_t width, int32_t height, const void* pixels) = 0;
    virtual void SetTextureTransformMatrix(int32_t stage, const float* matrix) = 0;
    virtual void SetVertexCache(void* cache, int32_t vertexCount) = 0;
    virtual void SetVertexCallback(RasterVertexCallback callback, int32_t on) = 0;
    virtual void SetVertexCallbackUserData(void* data) = 0;
    virtual void SetVertexDistanceFog(int32_t range, float fogNear, float fogFar, int32_t mode) = 0;
    virtual void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void SetViewTransformMatrix(const float* matrix) = 0;  // null: identity
    virtual void SetWireFrame(int32_t mode, uint32_t color) = 0;
    virtual void SetWorldTransformMatrix(const float* matrix) = 0;  // null: identity
    virtual void SetFog(int32_t on) = 0;
    virtual void SetSpecular(int32_t on) = 0;
    virtual void SetTextureFilter(int32_t stage, int32_t filter) = 0;
    virtual void SetZCompare(int32_t compare) = 0;
    virtual void SetZWrite(int32_t write) = 0;
    virtual void SetZBuffer(void* depth, int32_t pitch, int32_t type) = 0;
    virtual void SetZBufferType(int32_t type) = 0;
    virtual void Shutdown() = 0;
    virtual void Startup(int32_t flags) = 0;
    // Reads count vertices of stream 0 from first on, runs the callback on
    // each and keeps them, transformed, for the indexed draws that follow.
    virtual void TransformVertices(void* cache, int32_t first, int32_t count) = 0;
    virtual void ZEnable() = 0;
    virtual void ZDisable() = 0;
    virtual int32_t IsZEnabled() = 0;
    virtual void SetTextureBorder(int32_t stage, int32_t border) = 0;
    virtual void BlendEnable() = 0;
    virtual void BlendDisable() = 0;
    virtual void SetShadeMode(int32_t mode) = 0;
    virtual void SetBlendOp(int32_t op) = 0;
    virtual void SetDestBlend(int32_t factor) = 0;
    virtual void SetSrcBlend(int32_t factor) = 0;
    virtual void SetAlphaOp(int32_t stage, int32_t op, int32_t argument, int32_t input) = 0;
    virtual void SetColorOp(int32_t stage, int32_t op, int32_t argument, int32_t input) = 0;
    virtual void SetTFactor(uint32_t color) = 0;
    virtual void SetStageDestination(int32_t stage, int32_t destination) = 0;
    // Source over destination by the source's alpha.
    virtual void AlphaBlitARGB8888(uint32_t* dest, int32_t destPitch, int32_t destX, int32_t destY,
                                   const uint32_t* source, int32_t sourcePitch, int32_t sourceX, int32_t sourceY,
                                   int32_t width, int32_t height) = 0;
    // The same for a source without alpha, at one alpha (0..255) for all of it.
    virtual void AlphaBlitRGB8888(uint32_t* dest, int32_t destPitch, int32_t destX, int32_t destY,
                                  const uint32_t* source, int32_t sourcePitch, int32_t sourceX, int32_t sourceY,
                                  int32_t width, int32_t height, uint32_t alpha) = 0;
    virtual void AlphaFillARGB8888(uint32_t* dest, int32_t destPitch, int32_t x, int32_t y, int32_t width,
                                   int32_t height, uint32_t color) = 0;
    virtual void BeginPrimitive(int32_t kind) = 0;
    virtual void EndPrimitive() = 0;
    virtual void Diffuse1up(uint32_t color) = 0;
    virtual void VertexScreen2f(float x, float y) = 0;  // in pixels, depth 0
    virtual void Vertex2f(float x, float y) = 0;        // in model space, z 0
    virtual void TexCoord2f(int32_t stage, float u, float v) = 0;
    virtual void SetPolygonZBias(int32_t bias) = 0;
    virtual void BeginTextureDefinition(int32_t stage, int32_t format, int32_t width, int32_t height,
                                        int32_t levelCount) = 0;
    virtual void SetPolygonMipMap(int32_t on) = 0;
    virtual void SetMipImage(int32_t stage, int32_t level, const void* pixels) = 0;
    virtual void EndTextureDefinition(int32_t stage) = 0;
    virtual void SetMipMapLodBias(int32_t stage, float bias) = 0;
};

// The software vertex as the vertex buffers hold it, 36 bytes: u, v,
// normal x, y, z, diffuse colour, position x, y, z; and the words that
// describe it to BuildStreamDefCodeBuffer. A word 0x2000000s starts stream s;
// 0x40000n00 is the position with n floats; 0x0nEE an element EE of n 32-bit
// values (0x05 texture coordinates, 0x0D normal, 0x03 diffuse colour), each
// behind the one before; 0xFFFFFFFF ends the list.
namespace RasterStreamWords {
constexpr uint32_t kStreamStart = 0x20000000u;
constexpr uint32_t kPosition = 0x40000000u;
constexpr uint32_t kElementTexCoords = 0x05u;
constexpr uint32_t kElementNormal = 0x0Du;
constexpr uint32_t kElementDiffuse = 0x03u;
constexpr uint32_t kEnd = 0xFFFFFFFFu;
constexpr uint32_t kSoftwareVertex[] = {0x20000000u, 0x205u, 0x30Du, 0x103u, 0x40000300u, 0xFFFFFFFFu};
}  // namespace RasterStreamWords
