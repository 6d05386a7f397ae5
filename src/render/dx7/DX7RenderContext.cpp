/*
 * Builds the chain from DirectDraw object to surfaces, Direct3D object, depth buffer and device
 * for one window, draws each frame into the back buffer and copies it to the screen through the
 * clipped primary surface. The managers and the model, text, box and axes renderers reach the
 * device through the shared m_DeviceSet, which must be refilled after the chain changes. A lost or
 * busy surface in a frame only sets flags; the next BeginFrame restores surfaces first, then
 * vertex buffers. Other failures, and too many lost frames in a row, leave Render as
 * kErrorRenderDevice.
 */
#include "render/dx7/DX7RenderContext.h"

#include <algorithm>
#include <cstring>

#include "foundation/errors/ZVException.h"
#include "foundation/math/Matrix44.h"
#include "playback/player/ViewRects.h"
#include "playback/player/WindowBackground.h"
#include "render/RenderContextFactory.h"
#include "render/RenderErrors.h"
#include "render/dx7/D3DXStandIn.h"
#include "render/dx7/DX7AssetRenderers.h"
#include "render/dx7/DX7TextureManager.h"
#include "render/dx7/DX7TextureType.h"
#include "render/dx7/DX7VertexManager.h"

namespace {

// Failure codes of the device state and the frame.
constexpr uint32_t kErrorQueryDirect3D = 0x80043A9Au;
constexpr uint32_t kErrorNoDirectDraw = 0x80043A9Fu;
constexpr uint32_t kErrorNoDirect3D = 0x80043AA1u;
constexpr uint32_t kErrorPresent = 0x80043ACDu;
constexpr uint32_t kErrorBeginScene = 0x80043ACEu;
constexpr uint32_t kErrorEndScene = 0x80043ACFu;
constexpr uint32_t kErrorCreateDirectDraw = 0x80043AD3u;
constexpr uint32_t kErrorCreateZBuffer = 0x80043AD7u;
constexpr uint32_t kErrorCooperativeLevel = 0x80043ADBu;
constexpr uint32_t kErrorCreateDevice = 0x80043ADCu;
constexpr uint32_t kErrorCreatePrimary = 0x80043ADDu;
constexpr uint32_t kErrorCreateClipper = 0x80043ADEu;
constexpr uint32_t kErrorClipperWindow = 0x80043ADFu;
constexpr uint32_t kErrorSetClipper = 0x80043AE0u;
constexpr uint32_t kErrorCreateBackBuffer = 0x80043AE1u;
constexpr uint32_t kErrorNoZBufferFormat = 0x80043AE2u;
constexpr uint32_t kErrorAttachZBuffer = 0x80043AE3u;
constexpr uint32_t kErrorRenderTarget = 0x80043AE4u;
constexpr uint32_t kErrorVideoMemory = 0x80043AFCu;
constexpr uint32_t kErrorDisplayMode = 0x80043AFDu;

constexpr uint32_t kFilterStageOps = 0x5C;
constexpr uint32_t kFilterSourceBlends = 0x332;
constexpr uint32_t kFilterDestBlends = 0x36;
constexpr uint32_t kRasterAntialiasSortIndependent = 0x800;
constexpr uint32_t kRasterAntialiasSortDependent = 0x400;

// Only this many lights are switched off by index when a device reports more.
constexpr uint32_t kLightSwitchLimit = 32;

// Ends a frame that cannot be drawn yet (surfaces still lost); Render swallows it.
struct FrameSkipped {};

// Busy counts as lost: both lead Render to try again on a later frame instead of failing at once.
bool IsSurfaceLoss(int32_t cause)
{
    return cause == kDDErrSurfaceBusy || cause == kDDErrSurfaceLost;
}

}  // namespace

// The base class works through plain pointers to the two managers owned here. Both are also
// registered as listeners, which is how they receive the device once Create has built one.
CDX7RenderContext::CDX7RenderContext(int32_t sampleCount)
    : CBaseRenderContext(false, sampleCount),
      m_OwnedTextures(std::make_unique<CDX7TextureManager>()),
      m_OwnedVertices(std::make_unique<CDX7VertexManager>())
{
    D3DXInitialize();
    m_TextureManager = m_OwnedTextures.get();
    m_VertexManager = m_OwnedVertices.get();
    m_DeviceListeners.Replace(static_cast<CDX7VertexManager*>(m_OwnedVertices.get()));
    m_DeviceListeners.Replace(static_cast<CDX7TextureManager*>(m_OwnedTextures.get()));
}

CDX7RenderContext::~CDX7RenderContext()
{
    // Must come first: releasing the device still calls both managers and sends the listeners an
    // empty set, so the pointers and registrations have to be intact.
    ReleaseDirectDraw();
    D3DXUninitialize();
    m_DeviceListeners.Remove(static_cast<CDX7VertexManager*>(m_OwnedVertices.get()));
    m_DeviceListeners.Remove(static_cast<CDX7TextureManager*>(m_OwnedTextures.get()));
    m_TextureManager = nullptr;
    m_VertexManager = nullptr;
}

// Every bit of each mask is required, not just one of them: textureOpCaps of 0x1C lacks 0x40 of
// 0x5C and the device is turned down.
int32_t CDX7RenderContext::DeviceFilter(const DX7DriverCaps& /*driverCaps*/, const DX7DeviceDesc& desc)
{
    if ((desc.textureOpCaps & kFilterStageOps) != kFilterStageOps ||
        (desc.triCaps.srcBlendCaps & kFilterSourceBlends) != kFilterSourceBlends ||
        (desc.triCaps.destBlendCaps & kFilterDestBlends) != kFilterDestBlends)
        return kDX7Fail;
    return kDX7Ok;
}

void CDX7RenderContext::Create(WindowHandle window, const CPixelRect& targetRect)
{
    CBaseRenderContext::Create(0, targetRect);
    m_Window = window;
    m_System = GetDX7System();
    m_Enumerator.Enumerate(&CDX7RenderContext::DeviceFilter);
    // Finding no device is not a failure yet. It becomes one in CreateDirectDraw, which is reached
    // only when there is a window.
    m_HasDevice = m_Enumerator.SelectDevice(&m_DeviceRecord, 0) >= 0;
    InitializeState();
}

// When the build throws, the listeners are not notified here; they keep the empty set that
// ReleaseDevice sent them.
void CDX7RenderContext::InitializeState()
{
    InitializeDevice();
    NotifyDeviceListeners();
}

// ---------------------------------------------------------------------------
// The device state

void CDX7RenderContext::InitializeDevice()
{
    m_Ready = false;
    // Without a window nothing is built and m_Ready stays false, so Render returns at once.
    if (m_Window == 0)
        return;
    try {
        // The old chain goes first, then each step uses what earlier ones made: the depth buffer
        // takes its size from the back buffer and its formats from the Direct3D object's driver,
        // and it is attached before the device is created on that back buffer.
        ReleaseDirectDraw();
        CreateDirectDraw();
        CreateSurfaces();
        QueryDirect3D();
        CreateZBuffer();
        CreateDevice();
        DX7TextureType::Initialize(m_Device.get());
        SetInitialRenderStates();
        m_Ready = true;
        m_LostFrames = 0;
    } catch (...) {
        // Whatever went wrong is raised under the one code that Render never takes for a surface
        // loss, so a failed rebuild inside a frame is reported and not retried.
        m_Ready = false;
        ZV_THROW(kErrorRenderDevice, "the Direct3D 7 device state could not be built");
    }
}

bool CDX7RenderContext::IsHardwareDevice() const
{
    return m_HasDevice &&
           (m_DeviceRecord.deviceGUID == kTnLHalDeviceGuid || m_DeviceRecord.deviceGUID == kHalDeviceGuid);
}

void CDX7RenderContext::CreateDirectDraw()
{
    // Without a chosen device there is no driver to open.
    ZV_CHECK(m_System != nullptr && m_HasDevice, kErrorCreateDirectDraw, "no Direct3D 7 device was chosen");
    DX7_CHECK(m_System->CreateDirectDraw(m_DeviceRecord.DriverGUIDPointer(), m_DirectDraw), kErrorCreateDirectDraw);
    // The cooperative level is set on the top-level window, while the clipper is later bound to
    // m_Window itself.
    WindowHandle topLevel = m_System->GetTopLevelWindow(m_Window);
    DX7_CHECK(m_DirectDraw->SetCooperativeLevel(topLevel, kDDSCLNormal | kDDSCLMultithreaded | kDDSCLFpuSetup),
              kErrorCooperativeLevel);
}

// Counts how often the rectangle must lose a tenth at each edge until two surfaces of its size fit
// in a third of the free memory. 1000 x 1000 at 32 bits needs 8,000,000 bytes; with 20,000,000
// free the limit is 6,666,666, so one step to 800 x 800 (5,120,000 bytes) is enough. Negative
// sides count as zero, and the 64-bit sides keep the product from overflowing.
int32_t CDX7RenderContext::CountMemorySteps(int32_t width, int32_t height, uint32_t bitsPerPixel, uint64_t freeBytes)
{
    int64_t w = std::max(width, 0);
    int64_t h = std::max(height, 0);
    int32_t steps = 0;
    // A tenth of a side under ten pixels is nothing: the rectangle stops
    // shrinking there, and so does the loop.
    while (static_cast<uint64_t>(w * h) * bitsPerPixel / 8 * 2 > freeBytes / 3) {
        const int64_t dw = w / 10;
        const int64_t dh = h / 10;
        if (dw == 0 && dh == 0)
            break;
        w -= 2 * dw;
        h -= 2 * dh;
        ++steps;
    }
    return steps;
}

void CDX7RenderContext::CheckVideoMemory()
{
    m_MemoryScale = 1.0f;
    if (!IsHardwareDevice())
        return;
    uint32_t total = 0;
    uint32_t free = 0;
    DX7_CHECK(m_DirectDraw->GetAvailableVidMem(kDDSCapsVideoMemory | kDDSCapsLocalVidMem, total, free),
              kErrorVideoMemory);
    DX7SurfaceDesc mode;
    DX7_CHECK(m_DirectDraw->GetDisplayMode(mode), kErrorDisplayMode);
    // The format's zBufferBitDepth word holds the display mode's colour bits here. One step gives
    // a scale of 0.9; ten or more give 0.
    const int32_t steps =
        CountMemorySteps(RectWidth(m_ClipRect), RectHeight(m_ClipRect), mode.format.zBufferBitDepth, free);
    // Noted only: the surfaces keep the full size.
    m_MemoryScale = std::max(0.0f, 1.0f - 0.1f * static_cast<float>(steps));
}

void CDX7RenderContext::CreateSurfaces()
{
    m_Primary.reset();
    m_BackBuffer.reset();
    CheckVideoMemory();

    DX7SurfaceDesc primary;
    primary.flags = kDDSDCaps;
    primary.caps = kDDSCapsPrimarySurface;
    DX7_CHECK(m_DirectDraw->CreateSurface(primary, m_Primary), kErrorCreatePrimary);
    std::shared_ptr<IDX7Clipper> clipper;
    DX7_CHECK(m_DirectDraw->CreateClipper(0, clipper), kErrorCreateClipper);
    // Checked just before binding, since the window can be destroyed while the surfaces are being
    // made.
    ZV_CHECK(m_System->IsWindow(m_Window), kErrorCreateClipper, "the window went before its clipper was bound");
    DX7_CHECK(clipper->SetHWnd(0, m_Window), kErrorClipperWindow);
    DX7_CHECK(m_Primary->SetClipper(clipper), kErrorSetClipper);

    DX7SurfaceDesc back;
    back.flags = kDDSDCaps | kDDSDHeight | kDDSDWidth;
    // An empty clip rectangle still asks for one pixel each way, so the surface never has a zero
    // side.
    back.width = static_cast<uint32_t>(std::max(RectWidth(m_ClipRect), 1));
    back.height = static_cast<uint32_t>(std::max(RectHeight(m_ClipRect), 1));
    back.caps = kDDSCapsOffscreenPlain | kDDSCaps3DDevice;
    back.caps2 = kDDSCaps2HintAntialiasing;
    DX7_CHECK(m_DirectDraw->CreateSurface(back, m_BackBuffer), kErrorCreateBackBuffer);
}

void CDX7RenderContext::QueryDirect3D()
{
    ZV_CHECK(m_DirectDraw != nullptr, kErrorNoDirectDraw, "Direct3D asked of no DirectDraw object");
    const DX7Result result = m_DirectDraw->QueryDirect3D(m_Direct3D);
    // Raised without the result's name.
    ThrowIfFailed(result, __FILE__, __LINE__, kErrorQueryDirect3D);
}

void CDX7RenderContext::CreateZBuffer()
{
    m_ZBuffer.reset();
    const uint32_t memory = IsHardwareDevice() ? kDDSCapsVideoMemory : kDDSCapsSystemMemory;
    DX7SurfaceDesc desc;
    // Fills in the width, height and format that the depth buffer takes over; only the
    // capabilities and flags are replaced below.
    m_BackBuffer->GetSurfaceDesc(desc);
    desc.caps = memory | kDDSCapsZBuffer;
    desc.caps2 = 0;
    desc.flags = kDDSDCaps | kDDSDHeight | kDDSDWidth | kDDSDPixelFormat;
    // The depth word still holds the back buffer's colour bits: a depth
    // buffer as deep as the colour is asked for first.
    desc.format.size = 0;
    const DX7Driver* driver = m_Direct3D->GetDriver();
    // A size of zero means that no format was found. The 16-bit search runs only when the first
    // one succeeded without a match; a first search that fails outright is not repeated.
    if (FindZBufferFormat(driver, m_DeviceRecord.deviceGUID, desc.format) >= 0 && desc.format.size == 0) {
        desc.format.zBufferBitDepth = 16;
        FindZBufferFormat(driver, m_DeviceRecord.deviceGUID, desc.format);
    }
    ZV_CHECK(desc.format.size != 0, kErrorNoZBufferFormat, "no depth format of the colour depth nor of 16 bits");
    DX7_CHECK(m_DirectDraw->CreateSurface(desc, m_ZBuffer), kErrorCreateZBuffer);
    DX7_CHECK(m_BackBuffer->AddAttachedSurface(m_ZBuffer), kErrorAttachZBuffer);
}

void CDX7RenderContext::CreateDevice()
{
    ZV_CHECK(m_Direct3D != nullptr, kErrorNoDirect3D, "device asked of no Direct3D object");
    if (IsHardwareDevice()) {
        uint32_t total = 0;
        uint32_t free = 0;
        DX7_CHECK(m_DirectDraw->GetAvailableVidMem(kDDSCapsVideoMemory | kDDSCapsLocalVidMem, total, free),
                  kErrorVideoMemory);
    }
    DX7_CHECK(m_Direct3D->CreateDevice(m_DeviceRecord.deviceGUID, m_BackBuffer, m_Device), kErrorCreateDevice);
    // Needs the new device, whose capabilities it reads; BeginFrame applies the mode to each
    // frame.
    m_AntialiasMode = ChooseAntialiasMode();
    DX7_CHECK(m_Device->SetRenderTarget(m_BackBuffer, 0), kErrorRenderTarget);
    // DrawLight rejects indices from this limit on. The count of used lights starts again at zero
    // because it belonged to the previous device.
    m_MaxActiveLights = m_DeviceRecord.deviceDesc.maxActiveLights;
    m_LightsOn = 0;
}

// Prefers antialiasing that works in any drawing order (2) over the kind that depends on sorted
// drawing (1). A sample count of zero, or capabilities that cannot be read, gives 0.
int32_t CDX7RenderContext::ChooseAntialiasMode()
{
    DX7DeviceDesc desc;
    if (m_SampleCount == 0 || m_Device->GetCaps(desc) < 0)
        return 0;
    if ((desc.triCaps.rasterCaps & kRasterAntialiasSortIndependent) != 0)
        return 2;
    if ((desc.triCaps.rasterCaps & kRasterAntialiasSortDependent) != 0)
        return 1;
    return 0;
}

void CDX7RenderContext::SetInitialRenderStates()
{
    if (!m_Device)
        return;
    // Source one and destination zero replace the target's colour, so drawing is opaque until a
    // renderer sets other blending. Antialiasing is off only until BeginFrame sets the chosen
    // mode.
    const uint32_t states[][2] = {{kRSSrcBlend, kD3DBlendOne}, {kRSDestBlend, kD3DBlendZero},
                                  {kRSZFunc, kCmpLess},        {kRSAntialias, 0},
                                  {kRSDitherEnable, 1},        {kRSLocalViewer, 1},
                                  {kRSNormalizeNormals, 1},    {kRSEdgeAntialias, 0},
                                  {kRSZEnable, kD3DZBTrue},    {kRSShadeMode, kD3DShadeGouraud}};
    for (const auto& state : states)
        m_Device->SetRenderState(state[0], state[1]);
}

// The listeners get a pointer to the member set, and the record inside it points into this
// context, so neither may be used after the context has gone. Without a built device the set names
// none.
void CDX7RenderContext::NotifyDeviceListeners()
{
    m_DeviceSet.Fill(m_VertexManager, m_TextureManager, m_HasDevice ? &m_DeviceRecord : nullptr, m_Direct3D,
                     m_DirectDraw, m_Device);
    m_DeviceListeners.ForEach(&IDX7DeviceListener::SetDevice, &m_DeviceSet);
}

// Works from the users of the device down to what it draws on: textures and vertex buffers, the
// listeners' references, the device, then the depth buffer and the surfaces. The null checks let
// it run before anything was built and a second time after a release.
void CDX7RenderContext::ReleaseDevice()
{
    if (m_TextureManager)
        m_TextureManager->ReleaseAllTextures();
    if (m_VertexManager)
        m_VertexManager->ReleaseAll();
    m_DeviceSet.Clear();
    // The managers must not keep the old device between here and the next
    // notification.
    m_DeviceListeners.ForEach(&IDX7DeviceListener::SetDevice, &m_DeviceSet);
    if (m_Direct3D)
        m_Direct3D->EvictManagedTextures();
    m_Device.reset();
    // Detached first, as the back buffer may hold its own reference to the depth buffer.
    if (m_ZBuffer && m_BackBuffer)
        m_BackBuffer->DeleteAttachedSurface(0, m_ZBuffer.get());
    m_ZBuffer.reset();
    m_BackBuffer.reset();
    m_Primary.reset();
}

void CDX7RenderContext::ReleaseDirectDraw()
{
    ReleaseDevice();
    m_Direct3D.reset();
    if (m_DirectDraw) {
        // Gives up the window before the object is released, leaving the normal level with no
        // window attached.
        m_DirectDraw->SetCooperativeLevel(0, kDDSCLNormal);
        m_DirectDraw.reset();
    }
}

// ---------------------------------------------------------------------------
// The frame

bool CDX7RenderContext::RestoreSurfaces()
{
    // False means that the display is still taken and the caller should try on a later frame; a
    // restore that fails after this test throws instead.
    if (!m_DirectDraw || m_DirectDraw->TestCooperativeLevel() != kDDOk)
        return false;
    const DX7Result result = m_DirectDraw->RestoreAllSurfaces();
    ThrowIfDX7Failed(result, __FILE__, __LINE__, static_cast<uint32_t>(result));
    NotifyDeviceListeners();
    // Restoring gives surfaces their memory back but not their pixels, so the textures are dropped
    // and not drawn with undefined contents.
    m_TextureManager->ReleaseAllTextures();
    return true;
}

void CDX7RenderContext::ResetVertexBuffers()
{
    // The vertex manager needs the current device before it is asked to restore its buffers.
    NotifyDeviceListeners();
    static_cast<CDX7VertexManager*>(m_VertexManager)->RestoreBuffers();
}

void CDX7RenderContext::BeginFrame()
{
    CBaseRenderContext::BeginFrame();
    // A rebuild comes before the loss checks, since it replaces the surfaces. The mark is cleared
    // last, so it stays set if the rebuild throws.
    if (m_Changed) {
        InitializeDevice();
        NotifyDeviceListeners();
        ClearChanged();
    }
    if (m_SurfacesLost) {
        // One attempt a frame: the control thread never waits for the display.
        if (!RestoreSurfaces()) {
            // Counts this attempt too and throws kErrorRenderDevice at the limit, in which case
            // FrameSkipped is not reached.
            CountLostFrame();
            throw FrameSkipped{};
        }
        m_SurfacesLost = false;
    }
    // Surfaces come first, because a skipped frame must leave this flag set for the frame that
    // finally restores them.
    if (m_BuffersLost) {
        ResetVertexBuffers();
        m_BuffersLost = false;
    }
    DX7_CHECK(m_Device->BeginScene(), kErrorBeginScene);
    DX7_CHECK(m_Device->SetRenderState(kRSAntialias, static_cast<uint32_t>(m_AntialiasMode)), kErrorBeginScene);
    // The managers receive the device at the start of every frame.
    NotifyDeviceListeners();
}

// Counts lost frames in a row: a completed frame or a rebuilt device sets the number back to zero,
// while a skipped frame leaves it standing. That lets short losses pass but ends a lasting one.
void CDX7RenderContext::CountLostFrame()
{
    ++m_LostFrames;
    ZV_CHECK(m_LostFrames < kLostFrameLimit, kErrorRenderDevice, "the surfaces stayed lost or busy");
}

void CDX7RenderContext::Render()
{
    if (!m_Ready)
        return;
    try {
        CBaseRenderContext::Render();
        m_LostFrames = 0;
    } catch (const FrameSkipped&) {
        // Drawn again once the surfaces are back.
    } catch (const CZVExceptionClass& e) {
        // The code is tested as well as the cause, so that a failed rebuild or an exhausted
        // lost-frame count from BeginFrame is not taken for a new loss.
        if (!IsSurfaceLoss(e.GetCause()) || e.GetCode() == kErrorRenderDevice)
            ZV_THROW(kErrorRenderDevice, "a Direct3D 7 frame failed");
        m_SurfacesLost = true;
        m_BuffersLost = true;
        // A scene begun before the loss is ended; its result no longer matters.
        if (m_Device)
            m_Device->EndScene();
        // Thrown from inside a handler, a failure here goes straight to Render's caller and is not
        // caught by the clause below.
        CountLostFrame();
    } catch (...) {
        ZV_THROW(kErrorRenderDevice, "a Direct3D 7 frame failed");
    }
}

void CDX7RenderContext::EndFrame()
{
    DX7_CHECK(m_Device->EndScene(), kErrorEndScene);
    // A window that has gone, or a rectangle that cannot be mapped, drops the finished picture
    // without a failure.
    if (!m_System->IsWindow(m_Window))
        return;
    // A copy, because the mapping to screen coordinates is done in place and m_ClipRect must stay
    // relative to the window.
    CPixelRect screen = m_ClipRect;
    if (!m_System->MapWindowRect(m_Window, screen))
        return;
    // The null source rectangle takes the whole back buffer, and the primary's clipper keeps the
    // copy inside the window. A surface lost here is handled by Render like any other loss.
    DX7_CHECK(m_Primary->Blt(&screen, m_BackBuffer.get(), nullptr, kDDBltWait), kErrorPresent);
}

// ---------------------------------------------------------------------------
// The per-tag renderers

void CDX7RenderContext::DrawScene(const RenderItem& scene)
{
    DrawDX7Scene(scene, m_ClipRect, *m_Device);
}

void CDX7RenderContext::DrawBackground(const RenderItem& background)
{
    if (background.object != nullptr)
        PaintWindowBackground(background, m_Window);
}

void CDX7RenderContext::PaintWindowBackground(const RenderItem& item, WindowHandle window)
{
    // The tag test is what makes the cast below valid, so it has to stay ahead of it.
    if (item.object->GetRenderTag() != kRenderTagBackground || !m_System->IsWindow(window))
        return;
    const auto& background = *static_cast<const CWindowBackgroundItem*>(item.object);
    // Swaps the red and blue bytes and makes the colour opaque: 0x00102030 becomes 0xFF302010.
    const uint32_t color = 0xFF000000u | ((background.color & 0xFFu) << 16) | (background.color & 0xFF00u) |
                           ((background.color >> 16) & 0xFFu);
    const CPixelRect& outer = background.viewRect;
    // The presentation's rectangle, cut to the window's.
    const CPixelRect inner{std::clamp(background.presentationRect.left, outer.left, outer.right),
                           std::clamp(background.presentationRect.top, outer.top, outer.bottom),
                           std::clamp(background.presentationRect.right, outer.left, outer.right),
                           std::clamp(background.presentationRect.bottom, outer.top, outer.bottom)};
    // Top and bottom run the full width and the sides fill only the height between them, so no
    // pixel is filled twice. An outer 0,0,100,100 with an inner 20,10,80,90 gives 0,0,100,10, then
    // 0,90,100,100, then 0,10,20,90 and 80,10,100,90.
    const CPixelRect bands[4] = {{outer.left, outer.top, outer.right, inner.top},
                                 {outer.left, inner.bottom, outer.right, outer.bottom},
                                 {outer.left, inner.top, inner.left, inner.bottom},
                                 {inner.right, inner.top, outer.right, inner.bottom}};
    for (CPixelRect band : bands) {
        // Where the presentation touches the window's edge its band is empty and is passed over; a
        // band that cannot be mapped is skipped on its own.
        if (RectWidth(band) <= 0 || RectHeight(band) <= 0 || !m_System->MapWindowRect(window, band))
            continue;
        // Goes straight to the primary surface, not through the back buffer, so it shows before
        // EndFrame presents the picture. The result is ignored.
        m_Primary->Blt(&band, nullptr, nullptr, kDDBltColorFill | kDDBltWait, color);
    }
}

void CDX7RenderContext::DrawLayer(const LayerBatch& batch)
{
    DrawDX7Layer(batch, m_ClipRect, *m_Device);
}

void CDX7RenderContext::DrawCamera(const RenderItem& camera)
{
    DrawDX7Camera(camera, *m_Device);
}

void CDX7RenderContext::ResetLights()
{
    // Every index the last batch used, and the device's first 32 (all of
    // them on a device with fewer).
    const uint32_t count = std::max(std::min(m_MaxActiveLights, kLightSwitchLimit), m_LightsOn);
    for (uint32_t index = 0; index < count; ++index)
        m_Device->LightEnable(index, false);
    m_LightsOn = 0;
}

void CDX7RenderContext::DrawLight(const RenderItem& light, int32_t index)
{
    // Lights beyond what the device can hold are left out without a failure.
    if (index < 0 || static_cast<uint32_t>(index) >= m_MaxActiveLights)
        return;
    DrawDX7Light(light, static_cast<uint32_t>(index), *m_Device);
    // Holds the highest index used plus one, not a number of calls: index 4 alone gives 5, so
    // ResetLights reaches it.
    m_LightsOn = std::max(m_LightsOn, static_cast<uint32_t>(index) + 1);
}

void CDX7RenderContext::DrawBoundingBox(const RenderItem& item, const RenderItem& camera)
{
    DrawDX7BoundingBox(item, camera, m_DeviceSet);
}

void CDX7RenderContext::DrawModel(const RenderItem& item)
{
    const int32_t triangles = DrawDX7Model(item, m_DeviceSet);
    // The renderer returns what it really drew, and that is what the frame's triangle count
    // receives.
    CountTriangles(triangles);
}

void CDX7RenderContext::DrawPivotAxes(const RenderItem& item)
{
    DrawDX7PivotAxes(item, m_DeviceSet);
}

void CDX7RenderContext::DrawText(const RenderItem& item)
{
    DrawDX7Text(item, m_DeviceSet);
}

void CDX7RenderContext::BeginItem(const RenderItem& item)
{
    // Handed over element by element: our matrices are row-major for row
    // vectors, as the device takes them.
    static const CMatrix44 kIdentity;
    // An item without a transform gets the identity, otherwise it would be drawn with the world
    // matrix of the item before it.
    const CMatrix44& world = item.transform != nullptr ? *item.transform : kIdentity;
    m_Device->SetTransform(DX7TransformState::World, world.GetData());
}

void RegisterDX7RenderContext()
{
    // Only registers how to make the context, under number 3; its device is built later by Create.
    // The rasterizer path is not needed here.
    GetRenderContextFactory().SetMaker(3, [](const CString& /*rasterizerPath*/, int32_t sampleCount) {
        return std::unique_ptr<CRenderContext>(std::make_unique<CDX7RenderContext>(sampleCount));
    });
}
