// What the Direct3D 7 back end draws through: DirectDraw-shaped surfaces,
// clippers and DirectDraw objects, the Direct3D object and its fixed-function
// device. Plain C++ in place of the platform's COM interfaces: a shared
// pointer is a reference, results are DirectX-style (negative is failure).
// The platform layer implements them over OpenGL (src/platform/dx7); the
// values of the states, flags and formats below are the ones the device
// descriptions and the renderers speak.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "components/traversal/PixelRect.h"
#include "render/dx7/DX7System.h"

using DX7Result = int32_t;

// ---- Results (the layer's own failures; D3DXGetErrorString names them)
inline constexpr DX7Result kDDOk = 0;
inline constexpr DX7Result kDDErrGeneric = static_cast<DX7Result>(0x80004005u);
inline constexpr DX7Result kDDErrInvalidParams = static_cast<DX7Result>(0x80070057u);
inline constexpr DX7Result kDDErrOutOfMemory = static_cast<DX7Result>(0x8007000Eu);
inline constexpr DX7Result kDDErrInvalidObject = static_cast<DX7Result>(0x88760082u);
inline constexpr DX7Result kDDErrNotFound = static_cast<DX7Result>(0x887600FFu);
inline constexpr DX7Result kDDErrSurfaceBusy = static_cast<DX7Result>(0x887601AEu);
inline constexpr DX7Result kDDErrSurfaceLost = static_cast<DX7Result>(0x887601C2u);
inline constexpr DX7Result kDDErrNotLocked = static_cast<DX7Result>(0x88760248u);
inline constexpr DX7Result kDDErrWrongMode = static_cast<DX7Result>(0x8876024Bu);
inline constexpr DX7Result kD3DErrSceneInScene = static_cast<DX7Result>(0x88760B2Au);
inline constexpr DX7Result kD3DErrSceneNotInScene = static_cast<DX7Result>(0x88760B2Bu);

// ---- Cooperative levels and surface capabilities
inline constexpr uint32_t kDDSCLNormal = 0x8;
inline constexpr uint32_t kDDSCLMultithreaded = 0x400;
inline constexpr uint32_t kDDSCLFpuSetup = 0x800;

inline constexpr uint32_t kDDSDCaps = 0x1;
inline constexpr uint32_t kDDSDHeight = 0x2;
inline constexpr uint32_t kDDSDWidth = 0x4;
inline constexpr uint32_t kDDSDPitch = 0x8;
inline constexpr uint32_t kDDSDPixelFormat = 0x1000;

inline constexpr uint32_t kDDSCapsComplex = 0x8;
inline constexpr uint32_t kDDSCapsTexture = 0x1000;
inline constexpr uint32_t kDDSCapsMipMap = 0x400000;
inline constexpr uint32_t kDDSCapsOffscreenPlain = 0x40;
inline constexpr uint32_t kDDSCapsPrimarySurface = 0x200;
inline constexpr uint32_t kDDSCapsSystemMemory = 0x800;
inline constexpr uint32_t kDDSCaps3DDevice = 0x2000;
inline constexpr uint32_t kDDSCapsVideoMemory = 0x4000;
inline constexpr uint32_t kDDSCapsZBuffer = 0x20000;
inline constexpr uint32_t kDDSCapsLocalVidMem = 0x10000000;
inline constexpr uint32_t kDDSCaps2HintAntialiasing = 0x100;
inline constexpr uint32_t kDDSCaps2TextureManage = 0x10;
inline constexpr uint32_t kDDSCaps2MipMapSubLevel = 0x10000;

// Pixel-format flags (DX7PixelFormat): the colour masks share the depth
// format's words (bit count, red, green, blue, alpha mask in this order).
inline constexpr uint32_t kDDPFAlphaPixels = 0x1;
inline constexpr uint32_t kDDPFRgb = 0x40;

inline constexpr uint32_t kDDBltColorFill = 0x400;
inline constexpr uint32_t kDDBltWait = 0x1000000;
inline constexpr uint32_t kDDLockWait = 0x1;

// A surface's description: size, row pitch in bytes, capabilities and format.
struct DX7SurfaceDesc {
    uint32_t flags = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t pitch = 0;
    uint32_t caps = 0;
    uint32_t caps2 = 0;
    DX7PixelFormat format;
    // Lock: the first pixel of the locked rectangle.
    void* surface = nullptr;
};

class IDX7Clipper {
public:
    virtual ~IDX7Clipper() = default;
    virtual DX7Result SetHWnd(uint32_t flags, WindowHandle window) = 0;
    virtual WindowHandle GetHWnd() const = 0;
};

class IDX7Surface {
public:
    virtual ~IDX7Surface() = default;
    virtual DX7Result GetSurfaceDesc(DX7SurfaceDesc& desc) = 0;
    // The whole surface (rect null) or a rectangle; a surface locked already
    // is busy.
    virtual DX7Result Lock(const CPixelRect* rect, DX7SurfaceDesc& desc, uint32_t flags) = 0;
    virtual DX7Result Unlock(const CPixelRect* rect) = 0;
    // Copies (stretching) source's rectangle into this one's, inside the
    // clipper's window when there is one; or fills with fillColor
    // (kDDBltColorFill, no source).
    virtual DX7Result Blt(const CPixelRect* destRect, IDX7Surface* source, const CPixelRect* sourceRect, uint32_t flags,
                          uint32_t fillColor = 0) = 0;
    virtual DX7Result SetClipper(std::shared_ptr<IDX7Clipper> clipper) = 0;
    virtual DX7Result AddAttachedSurface(std::shared_ptr<IDX7Surface> surface) = 0;
    virtual DX7Result DeleteAttachedSurface(uint32_t flags, IDX7Surface* surface) = 0;
    // The attached surface with all of caps (a mipmapped texture's next
    // level: kDDSCapsTexture | kDDSCapsMipMap); kDDErrNotFound when none.
    virtual DX7Result GetAttachedSurface(uint32_t caps, std::shared_ptr<IDX7Surface>& surface) = 0;
    // kDDErrSurfaceLost once the memory behind the surface has gone.
    virtual DX7Result IsLost() = 0;
    virtual DX7Result Restore() = 0;
};

class IDX7Direct3D;

class IDX7DirectDraw {
public:
    virtual ~IDX7DirectDraw() = default;
    virtual DX7Result SetCooperativeLevel(WindowHandle window, uint32_t flags) = 0;
    // kDDOk while the surfaces can be used; a failure while the display is
    // taken from the application.
    virtual DX7Result TestCooperativeLevel() = 0;
    virtual DX7Result CreateSurface(const DX7SurfaceDesc& desc, std::shared_ptr<IDX7Surface>& surface) = 0;
    virtual DX7Result CreateClipper(uint32_t flags, std::shared_ptr<IDX7Clipper>& clipper) = 0;
    virtual DX7Result GetAvailableVidMem(uint32_t caps, uint32_t& total, uint32_t& free) = 0;
    virtual DX7Result GetDisplayMode(DX7SurfaceDesc& desc) = 0;
    virtual DX7Result RestoreAllSurfaces() = 0;
    virtual DX7Result QueryDirect3D(std::shared_ptr<IDX7Direct3D>& direct3D) = 0;
};

class IDX7Device;

inline constexpr uint32_t kVBCapsSystemMemory = 0x800;
inline constexpr uint32_t kVBCapsWriteOnly = 0x10000;
inline constexpr uint32_t kDDLockWriteOnly = 0x20;
inline constexpr uint32_t kDDLockNoOverwrite = 0x1000;

struct DX7VertexBufferDesc {
    uint32_t caps = 0;
    uint32_t fvf = 0;
    uint32_t vertexCount = 0;
};

// Vertices in the device's memory; lost with the surfaces.
class IDX7VertexBuffer {
public:
    virtual ~IDX7VertexBuffer() = default;
    virtual DX7Result Lock(uint32_t flags, void*& data, uint32_t& bytes) = 0;
    virtual DX7Result Unlock() = 0;
    virtual const DX7VertexBufferDesc& GetDesc() const = 0;
};

class IDX7Direct3D {
public:
    virtual ~IDX7Direct3D() = default;
    virtual DX7Result CreateVertexBuffer(const DX7VertexBufferDesc& desc, std::shared_ptr<IDX7VertexBuffer>& buffer,
                                         uint32_t flags) = 0;
    virtual DX7Result CreateDevice(const DX7Guid& device, std::shared_ptr<IDX7Surface> target,
                                   std::shared_ptr<IDX7Device>& result) = 0;
    virtual DX7Result EvictManagedTextures() = 0;
    // The driver behind the object, for its depth-buffer formats.
    virtual const DX7Driver* GetDriver() const = 0;
};

// ---- Device states
enum class DX7TransformState : uint32_t { World = 1, View = 2, Projection = 3, Texture0 = 16 };

enum DX7RenderState : uint32_t {
    kRSAntialias = 2,
    kRSZEnable = 7,
    kRSFillMode = 8,
    kRSShadeMode = 9,
    kRSZWriteEnable = 14,
    kRSAlphaTestEnable = 15,
    kRSSrcBlend = 19,
    kRSDestBlend = 20,
    kRSCullMode = 22,
    kRSZFunc = 23,
    kRSAlphaRef = 24,
    kRSAlphaFunc = 25,
    kRSDitherEnable = 26,
    kRSAlphaBlendEnable = 27,
    kRSFogEnable = 28,
    kRSSpecularEnable = 29,
    kRSFogColor = 34,
    kRSFogTableMode = 35,
    kRSFogStart = 36,
    kRSFogEnd = 37,
    kRSFogDensity = 38,
    kRSEdgeAntialias = 40,
    kRSZBias = 47,
    kRSTextureFactor = 60,
    kRSLighting = 137,
    kRSAmbient = 139,
    kRSFogVertexMode = 140,
    kRSColorVertex = 141,
    kRSLocalViewer = 142,
    kRSNormalizeNormals = 143,
    kRSDiffuseMaterialSource = 145,
    kRSSpecularMaterialSource = 146,
    kRSAmbientMaterialSource = 147,
    kRSEmissiveMaterialSource = 148,
    kRSStateCount = 256
};

inline constexpr uint32_t kD3DZBTrue = 1;
inline constexpr uint32_t kD3DShadeFlat = 1;
inline constexpr uint32_t kD3DShadeGouraud = 2;
inline constexpr uint32_t kD3DFillPoint = 1;
inline constexpr uint32_t kD3DFillWireframe = 2;
inline constexpr uint32_t kD3DFillSolid = 3;
inline constexpr uint32_t kD3DCullNone = 1;
inline constexpr uint32_t kD3DCullCW = 2;
inline constexpr uint32_t kD3DCullCCW = 3;
inline constexpr uint32_t kD3DFogNone = 0;
inline constexpr uint32_t kD3DFogExp = 1;
inline constexpr uint32_t kD3DFogExp2 = 2;
inline constexpr uint32_t kD3DFogLinear = 3;
inline constexpr uint32_t kD3DMcsMaterial = 0;
inline constexpr uint32_t kD3DMcsColor1 = 1;
inline constexpr uint32_t kD3DMcsColor2 = 2;

enum DX7Blend : uint32_t {
    kD3DBlendZero = 1,
    kD3DBlendOne,
    kD3DBlendSrcColor,
    kD3DBlendInvSrcColor,
    kD3DBlendSrcAlpha,
    kD3DBlendInvSrcAlpha,
    kD3DBlendDestAlpha,
    kD3DBlendInvDestAlpha,
    kD3DBlendDestColor,
    kD3DBlendInvDestColor,
    kD3DBlendSrcAlphaSat
};

enum DX7Compare : uint32_t {
    kCmpNever = 1,
    kCmpLess,
    kCmpEqual,
    kCmpLessEqual,
    kCmpGreater,
    kCmpNotEqual,
    kCmpGreaterEqual,
    kCmpAlways
};

// ---- Texture stages
enum DX7StageState : uint32_t {
    kTSSColorOp = 1,
    kTSSColorArg1 = 2,
    kTSSColorArg2 = 3,
    kTSSAlphaOp = 4,
    kTSSAlphaArg1 = 5,
    kTSSAlphaArg2 = 6,
    // The bump stage's 2 x 2 matrix from its du/dv sample to the next
    // stage's coordinate offset, floats' bits.
    kTSSBumpEnvMat00 = 7,
    kTSSBumpEnvMat01 = 8,
    kTSSBumpEnvMat10 = 9,
    kTSSBumpEnvMat11 = 10,
    kTSSTexCoordIndex = 11,
    kTSSAddressU = 13,
    kTSSAddressV = 14,
    kTSSMagFilter = 16,
    kTSSMinFilter = 17,
    kTSSMipFilter = 18,
    kTSSMipMapLodBias = 19,  // a float's bits
    kTSSMaxAnisotropy = 21,
    // The bump stage's luminance scale and offset, floats' bits.
    kTSSBumpEnvLScale = 22,
    kTSSBumpEnvLOffset = 23,
    kTSSTextureTransformFlags = 24,
    kTSSStateCount = 32
};

enum DX7StageOp : uint32_t {
    kTopDisable = 1,
    kTopSelectArg1,
    kTopSelectArg2,
    kTopModulate,
    kTopModulate2x,
    kTopModulate4x,
    kTopAdd,
    kTopAddSigned,
    kTopSubtract = 10,
    kTopBlendTextureAlpha = 13,
    // The stage's du/dv sample, through its bump matrix, offsets the next
    // stage's coordinates; its colour passes on. With luminance the next
    // stage's colour is also scaled by the sample's luminance (1 for a du/dv
    // format without one) times the luminance scale plus the offset.
    kTopBumpEnvMap = 22,
    kTopBumpEnvMapLuminance = 23
};

// Texture-operation capabilities of a device description (textureOpCaps)
// for the two bump operations.
inline constexpr uint32_t kTexOpCapsBumpEnvMap = 0x200000;
inline constexpr uint32_t kTexOpCapsBumpEnvMapLuminance = 0x400000;

// True when the device describes either bump operation as one it does.
inline bool DoesBumpStages(const DX7DeviceDesc& desc)
{
    return (desc.textureOpCaps & (kTexOpCapsBumpEnvMap | kTexOpCapsBumpEnvMapLuminance)) != 0;
}

inline constexpr uint32_t kTADiffuse = 0;
inline constexpr uint32_t kTACurrent = 1;
inline constexpr uint32_t kTATexture = 2;
inline constexpr uint32_t kTATFactor = 3;
inline constexpr uint32_t kTASpecular = 4;
inline constexpr uint32_t kTASelectMask = 0xF;
inline constexpr uint32_t kTAComplement = 0x10;
inline constexpr uint32_t kTAAlphaReplicate = 0x20;

inline constexpr uint32_t kTciPassThru = 0;
inline constexpr uint32_t kTciCameraSpaceNormal = 0x10000;
inline constexpr uint32_t kTciCameraSpacePosition = 0x20000;
inline constexpr uint32_t kTciCameraSpaceReflection = 0x30000;

inline constexpr uint32_t kTAddressWrap = 1;
inline constexpr uint32_t kTAddressMirror = 2;
inline constexpr uint32_t kTAddressClamp = 3;
inline constexpr uint32_t kTFilterPoint = 1;
inline constexpr uint32_t kTFilterLinear = 2;
inline constexpr uint32_t kTFilterNone = 1;  // mip filter: none is 1, point 2, linear 3
inline constexpr uint32_t kMipFilterPoint = 2;
inline constexpr uint32_t kMipFilterLinear = 3;
inline constexpr uint32_t kTTFFDisable = 0;
inline constexpr uint32_t kTTFFCount2 = 2;

inline constexpr int32_t kDX7MaxStages = 8;

// ---- Vertices and primitives
inline constexpr uint32_t kFvfXyz = 0x2;
inline constexpr uint32_t kFvfXyzRhw = 0x4;
inline constexpr uint32_t kFvfNormal = 0x10;
inline constexpr uint32_t kFvfDiffuse = 0x40;
inline constexpr uint32_t kFvfSpecular = 0x80;
inline constexpr uint32_t kFvfTexCountMask = 0xF00;
inline constexpr uint32_t kFvfTexCountShift = 8;

enum class DX7Primitive : uint32_t { PointList = 1, LineList, LineStrip, TriangleList, TriangleStrip, TriangleFan };

inline constexpr uint32_t kClearTarget = 1;
inline constexpr uint32_t kClearZBuffer = 2;

// In render-target pixels, y downwards. Unlike the platform's, our device
// takes viewports that reach past the target (a layer larger than the
// presentation): what falls outside is not drawn.
struct DX7Viewport {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;
};

struct DX7ColorValue {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

struct DX7Vector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

enum class DX7LightType : uint32_t { Point = 1, Spot = 2, Directional = 3 };

struct DX7Light {
    DX7LightType type = DX7LightType::Directional;
    DX7ColorValue diffuse;
    DX7ColorValue specular;
    DX7ColorValue ambient;
    DX7Vector position;
    DX7Vector direction{0.0f, 0.0f, 1.0f};
    float range = 0.0f;
    float falloff = 0.0f;
    float attenuation0 = 0.0f;
    float attenuation1 = 0.0f;
    float attenuation2 = 0.0f;
    // Inner and outer cone angles in radians.
    float theta = 0.0f;
    float phi = 0.0f;
};

struct DX7Material {
    DX7ColorValue diffuse;
    DX7ColorValue ambient;
    DX7ColorValue specular;
    DX7ColorValue emissive;
    float power = 0.0f;
};

class IDX7Device {
public:
    virtual ~IDX7Device() = default;
    virtual DX7Result GetCaps(DX7DeviceDesc& desc) = 0;
    // Each texture format the device takes, until the callback returns false.
    virtual DX7Result EnumTextureFormats(const std::function<bool(const DX7PixelFormat&)>& each) = 0;
    virtual DX7Result SetRenderTarget(std::shared_ptr<IDX7Surface> target, uint32_t flags) = 0;
    virtual DX7Result BeginScene() = 0;
    virtual DX7Result EndScene() = 0;
    // rects null: the whole viewport; color is 0xAARRGGBB.
    virtual DX7Result Clear(uint32_t count, const CPixelRect* rects, uint32_t flags, uint32_t color, float z,
                            uint32_t stencil) = 0;
    virtual DX7Result SetViewport(const DX7Viewport& viewport) = 0;
    virtual DX7Result GetViewport(DX7Viewport& viewport) = 0;
    // Row-major for row vectors, sixteen floats.
    virtual DX7Result SetTransform(DX7TransformState state, const float* matrix) = 0;
    virtual DX7Result GetTransform(DX7TransformState state, float* matrix) = 0;
    virtual DX7Result SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual DX7Result GetRenderState(uint32_t state, uint32_t& value) = 0;
    virtual DX7Result SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) = 0;
    virtual DX7Result GetTextureStageState(uint32_t stage, uint32_t state, uint32_t& value) = 0;
    // A texture surface, or null.
    virtual DX7Result SetTexture(uint32_t stage, std::shared_ptr<IDX7Surface> texture) = 0;
    virtual DX7Result SetLight(uint32_t index, const DX7Light& light) = 0;
    virtual DX7Result LightEnable(uint32_t index, bool enable) = 0;
    virtual DX7Result GetLightEnable(uint32_t index, bool& enabled) = 0;
    virtual DX7Result SetMaterial(const DX7Material& material) = 0;
    // Vertices laid out as fvf says, floats throughout (colours as 0xAARRGGBB words).
    virtual DX7Result DrawPrimitive(DX7Primitive type, uint32_t fvf, const void* vertices, uint32_t vertexCount,
                                    uint32_t flags) = 0;
    virtual DX7Result DrawIndexedPrimitive(DX7Primitive type, uint32_t fvf, const void* vertices, uint32_t vertexCount,
                                           const uint16_t* indices, uint32_t indexCount, uint32_t flags) = 0;
    // Vertices firstVertex .. firstVertex + vertexCount - 1 of the buffer,
    // indexed from firstVertex.
    virtual DX7Result DrawIndexedPrimitiveVB(DX7Primitive type, IDX7VertexBuffer& buffer, uint32_t firstVertex,
                                             uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                             uint32_t flags) = 0;
};

// The bytes of one vertex of the format.
uint32_t FvfVertexSize(uint32_t fvf);
