// What the renderer needs of the DirectDraw 7 / Direct3D 7 layer to find its
// devices: the display drivers with their identifiers, capabilities, display
// modes and Direct3D 7 devices. The platform layer implements it over the
// OpenGL driver; tests install tables of made-up drivers. Until one is
// installed there is no DirectDraw at all and every enumeration fails.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "playback/player/RenderContext.h"

class IDX7DirectDraw;
struct CPixelRect;

struct DX7Guid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};

    bool operator==(const DX7Guid&) const = default;
};

// The transform-and-lighting HAL device and the reference rasteriser, by
// their well-known device GUIDs.
inline constexpr DX7Guid kTnLHalDeviceGuid = {
    0xF5049E78, 0x4861, 0x11D2, {0xA4, 0x07, 0x00, 0xA0, 0xC9, 0x06, 0x29, 0xA8}};
inline constexpr DX7Guid kRefDeviceGuid = {
    0x50936643, 0x13E9, 0x11D1, {0x89, 0xAA, 0x00, 0xA0, 0xC9, 0x05, 0x41, 0x29}};
inline constexpr DX7Guid kHalDeviceGuid = {
    0x84E63DE0, 0x46AA, 0x11CF, {0x81, 0x6F, 0x00, 0x00, 0xC0, 0x20, 0x15, 0x6E}};
inline constexpr DX7Guid kRgbDeviceGuid = {
    0xA4665C60, 0x2673, 0x11CF, {0xA3, 0x1A, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};

// Bits of the device description and driver capabilities that the device
// choice reads.
inline constexpr uint32_t kDevCapsHwRasterization = 0x80000;
inline constexpr uint32_t kDevCapsHwTransformAndLight = 0x10000;
inline constexpr uint32_t kCaps2CanRenderWindowed = 0x80000;
inline constexpr uint32_t kSurfaceCaps2StereoLeft = 0x80000;
inline constexpr uint32_t kBitDepth16 = 0x400;
inline constexpr uint32_t kBitDepth24 = 0x200;
inline constexpr uint32_t kBitDepth32 = 0x100;

// Blend and texture-stage capabilities of one primitive type.
struct DX7PrimCaps {
    uint32_t miscCaps = 0;
    uint32_t rasterCaps = 0;
    uint32_t zCmpCaps = 0;
    uint32_t srcBlendCaps = 0;
    uint32_t destBlendCaps = 0;
    uint32_t alphaCmpCaps = 0;
    uint32_t shadeCaps = 0;
    uint32_t textureCaps = 0;
    uint32_t textureFilterCaps = 0;
    uint32_t textureBlendCaps = 0;
    uint32_t textureAddressCaps = 0;
    uint32_t stippleWidth = 0;
    uint32_t stippleHeight = 0;
};

// One Direct3D 7 device's description.
struct DX7DeviceDesc {
    uint32_t devCaps = 0;
    DX7PrimCaps lineCaps;
    DX7PrimCaps triCaps;
    uint32_t deviceRenderBitDepth = 0;
    uint32_t deviceZBufferBitDepth = 0;
    uint32_t minTextureWidth = 0;
    uint32_t minTextureHeight = 0;
    uint32_t maxTextureWidth = 0;
    uint32_t maxTextureHeight = 0;
    uint32_t maxTextureRepeat = 0;
    uint32_t maxTextureAspectRatio = 0;
    uint32_t maxAnisotropy = 0;
    float guardBandLeft = 0;
    float guardBandTop = 0;
    float guardBandRight = 0;
    float guardBandBottom = 0;
    float extentsAdjust = 0;
    uint32_t stencilCaps = 0;
    uint32_t fvfCaps = 0;
    uint32_t textureOpCaps = 0;
    uint16_t maxTextureBlendStages = 0;
    uint16_t maxSimultaneousTextures = 0;
    uint32_t maxActiveLights = 0;
    float maxVertexW = 0;
    DX7Guid deviceGUID;
    uint16_t maxUserClipPlanes = 0;
    uint16_t maxVertexBlendMatrices = 0;
    uint32_t vertexProcessingCaps = 0;
};

// A driver's hardware or emulation capabilities, in the driver's own order;
// the raster-operation arrays and reserved words, which nothing reads, are
// left out.
struct DX7DriverCaps {
    uint32_t size = 380;
    uint32_t caps = 0;
    uint32_t caps2 = 0;
    uint32_t ckeyCaps = 0;
    uint32_t fxCaps = 0;
    uint32_t fxAlphaCaps = 0;
    uint32_t palCaps = 0;
    uint32_t svCaps = 0;
    uint32_t alphaBltConstBitDepths = 0;
    uint32_t alphaBltPixelBitDepths = 0;
    uint32_t alphaBltSurfaceBitDepths = 0;
    uint32_t alphaOverlayConstBitDepths = 0;
    uint32_t alphaOverlayPixelBitDepths = 0;
    uint32_t alphaOverlaySurfaceBitDepths = 0;
    uint32_t zBufferBitDepths = 0;
    uint32_t vidMemTotal = 0;
    uint32_t vidMemFree = 0;
    uint32_t maxVisibleOverlays = 0;
    uint32_t currVisibleOverlays = 0;
    uint32_t numFourCCCodes = 0;
    uint32_t alignBoundarySrc = 0;
    uint32_t alignSizeSrc = 0;
    uint32_t alignBoundaryDest = 0;
    uint32_t alignSizeDest = 0;
    uint32_t alignStrideAlign = 0;
    uint32_t minOverlayStretch = 0;
    uint32_t maxOverlayStretch = 0;
    uint32_t minLiveVideoStretch = 0;
    uint32_t maxLiveVideoStretch = 0;
    uint32_t minHwCodecStretch = 0;
    uint32_t maxHwCodecStretch = 0;
    // System-to-video, video-to-system and system-to-system blits.
    uint32_t svbCaps = 0;
    uint32_t svbCKeyCaps = 0;
    uint32_t svbFXCaps = 0;
    uint32_t vsbCaps = 0;
    uint32_t vsbCKeyCaps = 0;
    uint32_t vsbFXCaps = 0;
    uint32_t ssbCaps = 0;
    uint32_t ssbCKeyCaps = 0;
    uint32_t ssbFXCaps = 0;
    uint32_t maxVideoPorts = 0;
    uint32_t currVideoPorts = 0;
    uint32_t svbCaps2 = 0;
    // Non-local-video-to-local-video blits.
    uint32_t nlvbCaps = 0;
    uint32_t nlvbCaps2 = 0;
    uint32_t nlvbCKeyCaps = 0;
    uint32_t nlvbFXCaps = 0;
    // The surface capabilities' first two words.
    uint32_t surfaceCaps = 0;
    uint32_t surfaceCaps2 = 0;
};

// One display mode as a surface description.
struct DX7DisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rgbBitCount = 0;
    uint32_t refreshRate = 0;
    uint32_t surfaceCaps = 0;
    uint32_t surfaceCaps2 = 0;

    bool operator==(const DX7DisplayMode&) const = default;
};

// A driver's identity.
struct DX7DeviceIdentifier {
    std::string driver;
    std::string description;
    uint64_t driverVersion = 0;
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    uint32_t subSysId = 0;
    uint32_t revision = 0;
    DX7Guid deviceIdentifier;
    uint32_t whqlLevel = 0;
};

// A pixel format as a depth-buffer format describes itself.
struct DX7PixelFormat {
    uint32_t size = 32;
    uint32_t flags = 0;
    uint32_t fourCC = 0;
    uint32_t zBufferBitDepth = 0;
    uint32_t stencilBitDepth = 0;
    uint32_t zBitMask = 0;
    uint32_t stencilBitMask = 0;
    uint32_t reserved = 0;

    bool operator==(const DX7PixelFormat&) const = default;
};

inline constexpr uint32_t kPixelFormatZBuffer = 0x400;
inline constexpr uint32_t kPixelFormatStencil = 0x4000;

struct DX7Device {
    std::string description;
    std::string name;
    DX7DeviceDesc desc;
    // The depth-buffer formats the device offers, in its order.
    std::vector<DX7PixelFormat> zBufferFormats = {};
};

struct DX7Driver {
    // Absent for the primary display driver.
    bool hasGuid = false;
    DX7Guid guid;
    std::string description;
    std::string name;
    // A driver whose DirectDraw object or Direct3D interface cannot be made
    // is passed over.
    bool createFails = false;
    bool noDirect3D = false;
    DX7DeviceIdentifier identifier;
    // Major, minor, build, revision of the driver's file.
    uint16_t fileVersion[4] = {};
    DX7DriverCaps driverCaps;
    DX7DriverCaps helCaps;
    std::vector<DX7DisplayMode> modes;  // as the driver lists them, unsorted
    std::vector<DX7Device> devices;
};

class IDX7System {
public:
    virtual ~IDX7System() = default;
    // Every DirectDraw driver, the primary display driver first.
    virtual std::vector<DX7Driver> EnumerateDrivers() = 0;
    // False when the driver-creation entry is missing: the driver walk stops
    // at the first driver.
    virtual bool CanCreateDrivers() const { return true; }
    // The layer's own version: major, minor, build, revision.
    virtual void GetVersion(uint16_t (&words)[4]) const = 0;

    // ---- Drawing (DX7Device.h); a layer that only lists drivers makes nothing
    // The DirectDraw object of a driver (null: the primary display driver).
    virtual int32_t CreateDirectDraw(const DX7Guid* /*driver*/, std::shared_ptr<IDX7DirectDraw>& /*result*/)
    {
        return static_cast<int32_t>(0x80004005u);
    }
    // The few window calls the back end makes: whether the handle is a live
    // window, its top-level window, and a window rectangle on the screen
    // (false when the window cannot be mapped).
    virtual bool IsWindow(WindowHandle window) const { return window != 0; }
    virtual WindowHandle GetTopLevelWindow(WindowHandle window) const { return window; }
    virtual bool MapWindowRect(WindowHandle /*window*/, CPixelRect& /*rect*/) const { return true; }
};

// Installs the layer (null removes it); callable from any thread.
void SetDX7System(std::shared_ptr<IDX7System> system);
std::shared_ptr<IDX7System> GetDX7System();
