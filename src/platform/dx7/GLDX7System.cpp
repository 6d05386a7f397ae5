/*
 * Answers a DirectDraw 7 caller's questions about drivers, modes and devices from what the
 * installed OpenGL driver reports. The first enumeration that finds a GL context turns its limits,
 * extensions and version text into one driver description, which is cached and handed out as
 * copies. Creating a DirectDraw object gives it a GL binding of its own and a snapshot of the
 * current settings. One mutex guards those settings and the cache, while simulated losses travel
 * through a separate state shared with the displays. Settings that shape the description must be
 * in place before the first successful enumeration; the rest apply to objects created later.
 */
#include "platform/dx7/GLDX7System.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <utility>

#include "foundation/errors/ZVException.h"
#include "foundation/files/WholeFile.h"
#include "platform/dx7/GLDX7Layer.h"
#include "render/dx7/OSVersion.h"
#include "render/probe/RememberedProbeAnswer.h"
#include "render/probe/RendererProbe.h"
#include "render/soft/SoftPresentTarget.h"

namespace {

// Texture-stage operations: disable, select argument 1 and 2, modulate,
// modulate 2x and 4x, add, add signed; without a combiner only disable,
// select argument 1, modulate and (with the add extension) add.
constexpr uint32_t kCombinerOps = 0xFF;
// Bits 0, 1 and 3 in the order listed above: 1 + 2 + 8.
constexpr uint32_t kPlainOps = 0x0B;
constexpr uint32_t kAddOp = 0x40;
// Blend factors GL has had since 1.1: every source one but source colour and
// its inverse; every destination one up to inverse destination alpha.
constexpr uint32_t kSourceBlends = 0x7F3;
constexpr uint32_t kDestBlends = 0xFF;

struct ModeSize {
    uint32_t width;
    uint32_t height;
};
// Each size is tested by itself against the viewport limits, so the order matters just for how the
// modes are listed.
constexpr ModeSize kDesktopSizes[] = {{640, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},
                                      {1280, 1024}, {1600, 1200}, {1920, 1080}, {2560, 1440}, {3840, 2160}};

bool IsSoftwareRenderer(const std::string& renderer)
{
    for (const char* word : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (renderer.find(word) != std::string::npos)
            return true;
    return false;
}

// "4.5 (Compatibility Profile) Mesa 22.3.6" gives 22.3.6.0; other texts 0.
void ReadDriverVersion(const std::string& version, uint16_t (&words)[4])
{
    // When the text has no "Mesa ", the words keep whatever the caller put in them. The fourth
    // word is not written in either case.
    const size_t at = version.find("Mesa ");
    if (at == std::string::npos)
        return;
    uint32_t major = 0, minor = 0, build = 0;
    ParseReleaseNumbers(version.c_str() + at + 5, major, minor, build);
    // Clamping comes before the narrowing cast, as a number such as 70000 would otherwise wrap to
    // 4464.
    words[0] = static_cast<uint16_t>(std::min<uint32_t>(major, 0xFFFF));
    words[1] = static_cast<uint16_t>(std::min<uint32_t>(minor, 0xFFFF));
    words[2] = static_cast<uint16_t>(std::min<uint32_t>(build, 0xFFFF));
}

// The flags add up: 24 bits gives the 16 and 24 flags, and anything below 16 gives none.
uint32_t DepthsUpTo(int32_t bits)
{
    uint32_t depths = 0;
    if (bits >= 16)
        depths |= kBitDepth16;
    if (bits >= 24)
        depths |= kBitDepth24;
    if (bits >= 32)
        depths |= kBitDepth32;
    return depths;
}

// Whether the GL_VERSION text ("4.5 (Compatibility Profile) Mesa ...")
// names at least major.minor.
bool IsGLVersionAtLeast(const std::string& version, int major, int minor)
{
    // The two numbers must open the text. Empty text, or text that starts with a word, counts as
    // too old for every version asked about.
    int haveMajor = 0, haveMinor = 0;
    if (std::sscanf(version.c_str(), "%d.%d", &haveMajor, &haveMinor) != 2)
        return false;
    return haveMajor > major || (haveMajor == major && haveMinor >= minor);
}

DX7DeviceDesc DescribeDevice(const CGLProbeWindow& driver, const DX7Guid& guid, uint32_t devCaps)
{
    const GLDriverLimits& limits = driver.GetLimits();
    DX7DeviceDesc desc;
    desc.deviceGUID = guid;
    desc.devCaps = devCaps;
    const bool combiner =
        driver.HasExtension("GL_ARB_texture_env_combine") || driver.HasExtension("GL_EXT_texture_env_combine");
    const bool add = driver.HasExtension("GL_ARB_texture_env_add") || driver.HasExtension("GL_EXT_texture_env_add");
    // The conditional binds last, so the add bit joins the plain set alone, giving 0x4B. The
    // combiner set already holds that bit.
    desc.textureOpCaps = combiner ? kCombinerOps : kPlainOps | (add ? kAddOp : 0u);
    // Bump stages run as a GLSL program reading signed du/dv textures: GL 3.1.
    if (IsGLVersionAtLeast(driver.GetVersion(), 3, 1))
        desc.textureOpCaps |= kTexOpCapsBumpEnvMap | kTexOpCapsBumpEnvMapLuminance;
    // Goes through pointers so that the loop writes into desc itself and not into copies.
    for (DX7PrimCaps* caps : {&desc.triCaps, &desc.lineCaps}) {
        caps->srcBlendCaps = kSourceBlends;
        caps->destBlendCaps = kDestBlends;
    }
    desc.deviceRenderBitDepth = kBitDepth16 | kBitDepth32;
    desc.deviceZBufferBitDepth = DepthsUpTo(limits.depthBits);
    desc.minTextureWidth = desc.minTextureHeight = 1;
    // A negative limit is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned size.
    desc.maxTextureWidth = desc.maxTextureHeight = static_cast<uint32_t>(std::max(limits.maxTextureSize, 0));
    // A driver with 32 units reports 8 stages, and one that reports 0 still gets 1.
    const auto stages = static_cast<uint16_t>(std::clamp(limits.maxTextureUnits, 1, 8));
    desc.maxTextureBlendStages = stages;
    desc.maxSimultaneousTextures = stages;
    desc.maxActiveLights = static_cast<uint32_t>(std::max(limits.maxLights, 0));
    return desc;
}

// The depth buffers a GL surface of the driver's depth can have: 16 bits, and
// up to its own depth with its stencil beside.
std::vector<DX7PixelFormat> ZBufferFormats(const GLDriverLimits& limits)
{
    // With 24 depth bits and 8 stencil bits this gives two formats: plain 16 bit with mask 0xFFFF,
    // and a 32 bit one with depth mask 0xFFFFFF and the stencil in the byte above it. Below 16
    // depth bits the list is empty.
    std::vector<DX7PixelFormat> formats;
    for (uint32_t depth : {16u, 24u, 32u}) {
        if (static_cast<int32_t>(depth) > limits.depthBits)
            break;
        DX7PixelFormat format;
        format.flags = kPixelFormatZBuffer;
        format.zBufferBitDepth = depth;
        // Shifting a 32-bit value by 32 is undefined in C++, so the full mask is written out.
        format.zBitMask = depth == 32 ? 0xFFFFFFFFu : (1u << depth) - 1;
        if (depth == 24 && limits.stencilBits >= 8) {
            format.flags |= kPixelFormatStencil;
            format.zBufferBitDepth = 32;  // the depth field counts the stencil bits too
            format.stencilBitDepth = 8;
            format.stencilBitMask = 0xFF000000u;
        }
        formats.push_back(format);
    }
    return formats;
}

// Reads the first word of the file as a hexadecimal number, with or without a 0x prefix: "0x1234"
// and a newline gives 4660. An unreadable file counts as an empty one and fails, and value is left
// alone on failure.
bool ReadHexFile(const std::string& path, uint32_t& value)
{
    std::istringstream file(ReadWholeTextFile(path, 4096).value_or(std::string()));
    std::string text;
    if (!(file >> text))
        return false;
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text.c_str(), &end, 16);
    // Rejects text with no digits, with characters left over after the number, or with a value too
    // big for 32 bits.
    if (end == text.c_str() || *end != '\0' || parsed > UINT32_MAX)
        return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

}  // namespace

// Takes the first of card0 to card7 that yields both ids. When none does, both outputs are set to
// 0.
bool ReadDisplayPciIds(const std::string& sysRoot, uint32_t& vendorId, uint32_t& deviceId)
{
    for (int card = 0; card < 8; ++card) {
        const std::string device = sysRoot + "/class/drm/card" + std::to_string(card) + "/device/";
        // Held in locals so that a card with just one readable file cannot leave half a pair in
        // the outputs.
        uint32_t vendor = 0, id = 0;
        if (ReadHexFile(device + "vendor", vendor) && ReadHexFile(device + "device", id)) {
            vendorId = vendor;
            deviceId = id;
            return true;
        }
    }
    vendorId = deviceId = 0;
    return false;
}

DX7Driver DescribeGLDriver(const CGLProbeWindow& driver, uint32_t vendorId, uint32_t deviceId, bool takeForHardware)
{
    const GLDriverLimits& limits = driver.GetLimits();
    DX7Driver result;
    result.description = "Primary Display Driver";
    result.name = "display";
    // The driver file is the GL library every GL program loads.
    result.identifier.driver = kGLDriverFile;
    result.identifier.description = driver.GetRenderer();
    result.identifier.vendorId = vendorId;
    result.identifier.deviceId = deviceId;
    ReadDriverVersion(driver.GetVersion(), result.fileVersion);
    result.identifier.driverVersion = (uint64_t{result.fileVersion[0]} << 48) |
                                      (uint64_t{result.fileVersion[1]} << 32) |
                                      (uint64_t{result.fileVersion[2]} << 16) | result.fileVersion[3];
    result.driverCaps.caps2 = kCaps2CanRenderWindowed;
    result.driverCaps.zBufferBitDepths = DepthsUpTo(limits.depthBits);
    result.helCaps.caps2 = kCaps2CanRenderWindowed;
    for (const ModeSize& size : kDesktopSizes) {
        // Skips instead of stopping, since a later size can still fit: a 1920 by 1080 limit drops
        // 1600x1200 but keeps 1920x1080.
        if (size.width > static_cast<uint32_t>(std::max(limits.maxViewportWidth, 0)) ||
            size.height > static_cast<uint32_t>(std::max(limits.maxViewportHeight, 0)))
            continue;
        for (uint32_t bits : {16u, 32u})
            result.modes.push_back(DX7DisplayMode{size.width, size.height, bits, 60, 0, 0});
    }
    result.devices.push_back(
        DX7Device{"Software emulation over OpenGL", "RGB Emulation", DescribeDevice(driver, kRgbDeviceGuid, 0)});
    // A GL that renders on the CPU offers the emulation device alone, unless the caller asks for
    // it to be taken as hardware.
    if (takeForHardware || !IsSoftwareRenderer(driver.GetRenderer())) {
        result.devices.push_back(DX7Device{"Hardware rasterisation over OpenGL",
                                           "Direct3D HAL",
                                           DescribeDevice(driver, kHalDeviceGuid, kDevCapsHwRasterization),
                                           {}});
        result.devices.push_back(
            DX7Device{"Hardware transform, lighting and rasterisation over OpenGL",
                      "Direct3D T&L HAL",
                      DescribeDevice(driver, kTnLHalDeviceGuid, kDevCapsHwRasterization | kDevCapsHwTransformAndLight),
                      {}});
    }
    for (DX7Device& device : result.devices)
        device.zBufferFormats = ZBufferFormats(limits);
    return result;
}

CGLDX7System::CGLDX7System(GLBindingFactory bindings, std::string sysRoot)
    : m_Bindings(std::move(bindings)), m_SysRoot(std::move(sysRoot)), m_Loss(std::make_shared<GLDX7LossState>())
{
}

// The lock is held through the whole query, so callers arriving together wait for one probe and
// share its answer.
std::vector<DX7Driver> CGLDX7System::EnumerateDrivers()
{
    std::lock_guard hold(m_Lock);
    if (!m_Known) {
        CGLProbeWindow window(m_Bindings);
        window.Query();
        if (window.GetRenderer().empty())
            return {};  // no GL context now; a later enumeration asks again
        uint32_t vendorId = 0, deviceId = 0;
        // The result can be ignored because the ids are 0 on failure, and the description is built
        // all the same.
        ReadDisplayPciIds(m_SysRoot, vendorId, deviceId);
        m_Drivers = {DescribeGLDriver(window, vendorId, deviceId, m_TakeForHardware)};
        m_Known = true;
    }
    return m_Drivers;
}

void CGLDX7System::GetVersion(uint16_t (&words)[4]) const
{
    std::copy(kDX7LayerVersion, kDX7LayerVersion + 4, words);
}

int32_t CGLDX7System::CreateDirectDraw(const DX7Guid* driver, std::shared_ptr<IDX7DirectDraw>& result)
{
    // Cleared first, so every failure below leaves the caller with a null pointer.
    result.reset();
    // The one driver is the primary display driver, which has no GUID.
    if (driver != nullptr)
        return kDDErrInvalidParams;
    std::vector<DX7Driver> drivers = EnumerateDrivers();
    if (drivers.empty())
        return kDDErrGeneric;
    // Without a factory of its own the system falls back on the one registered for the probe.
    GLBindingFactory bindings = m_Bindings ? m_Bindings : GetProbeGLBindings();
    std::unique_ptr<GLBinding> binding = bindings ? bindings() : nullptr;
    if (!binding)
        return kDDErrGeneric;
    try {
        // The surfaces are framebuffer objects: the context's own surface
        // is never drawn to.
        binding->Bind(kOffscreenWindow, 16, 16, 0);
    } catch (const CZVExceptionClass&) {
        // Callers expect an error code, so a failed bind must not escape as an exception.
        return kDDErrGeneric;
    }
    uint32_t width = 0, height = 0;
    std::vector<int32_t> formats;
    ISoftPresentTargets* windows = nullptr;
    {
        // All four settings are copied under one lock, so a display never mixes old and new ones.
        // EnumerateDrivers ran earlier because it takes the same lock itself.
        std::lock_guard hold(m_Lock);
        width = m_ScreenWidth;
        height = m_ScreenHeight;
        formats = m_TextureFormats;
        windows = m_Windows;
    }
    auto display = std::make_shared<CGLDX7Display>(std::move(binding), m_Loss, drivers.front(), width, height,
                                                   std::move(formats), windows);
    result = std::make_shared<CGLDX7DirectDraw>(std::move(display));
    return kDDOk;
}

bool CGLDX7System::IsWindow(WindowHandle window) const
{
    std::lock_guard hold(m_Lock);
    // A closed handle stays refused even if the window targets still know it. With no targets set,
    // any other nonzero handle counts as a window.
    if (window == 0 || m_ClosedWindows.contains(window))
        return false;
    return m_Windows == nullptr || m_Windows->FindPresentTarget(window) != nullptr;
}

bool CGLDX7System::MapWindowRect(WindowHandle window, CPixelRect& /*rect*/) const
{
    // Every window sits at the screen's origin.
    return IsWindow(window);
}

void CGLDX7System::SetScreenSize(uint32_t width, uint32_t height)
{
    std::lock_guard hold(m_Lock);
    m_ScreenWidth = width;
    m_ScreenHeight = height;
}

void CGLDX7System::SetWindowTargets(ISoftPresentTargets* windows)
{
    // The pointer is kept without ownership and called through later, so the targets must outlive
    // their use here or be replaced first.
    std::lock_guard hold(m_Lock);
    m_Windows = windows;
}

void CGLDX7System::TakeGLForHardware(bool hardware)
{
    std::lock_guard hold(m_Lock);
    // Read while the description is built, so a change after a successful enumeration has no
    // effect on the cached devices.
    m_TakeForHardware = hardware;
}

void CGLDX7System::SetTextureFormats(std::vector<int32_t> codes)
{
    std::lock_guard hold(m_Lock);
    m_TextureFormats = std::move(codes);
}

void CGLDX7System::SetTextureLimits(uint32_t maxSide, uint32_t textureCaps)
{
    // Fills the cache first, as the limits are written straight into it. With no GL context the
    // list stays empty and nothing changes.
    EnumerateDrivers();
    std::lock_guard hold(m_Lock);
    for (DX7Driver& driver : m_Drivers)
        for (DX7Device& device : driver.devices) {
            device.desc.maxTextureWidth = device.desc.maxTextureHeight = maxSide;
            device.desc.triCaps.textureCaps = textureCaps;
        }
}

void CGLDX7System::CloseWindow(WindowHandle window)
{
    std::lock_guard hold(m_Lock);
    m_ClosedWindows.insert(window);
}

void CGLDX7System::SimulateLoss(int32_t failingTests)
{
    // The count is stored before the generation moves, so that it is in place by the time the new
    // generation shows.
    m_Loss->failingTests.store(failingTests);
    ++m_Loss->generation;
}

std::shared_ptr<IDX7System> CreateGLDX7System(GLBindingFactory bindings, std::string sysRoot)
{
    return std::make_shared<CGLDX7System>(std::move(bindings), std::move(sysRoot));
}

void InstallGLRendererProbe(GLBindingFactory probeBindings, ISoftPresentTargets* windows)
{
    auto system = std::make_shared<CGLDX7System>(probeBindings, "/sys");
    system->SetWindowTargets(windows);
    const char* hardware = std::getenv(kTakeGLForHardwareVariable);
    // The value must be exactly "1"; unset or any other text means no.
    const bool takeForHardware = hardware != nullptr && std::string(hardware) == "1";
    system->TakeGLForHardware(takeForHardware);
    // A remembered answer holds only while the GL driver is taken the same way.
    SetProbeSettingExtra(std::string(kTakeGLForHardwareVariable) + (takeForHardware ? "=1" : "=0"));
    SetDX7System(std::move(system));
    // The system above took a copy of the factory, so this last use can move it away. The renderer
    // probe is installed after everything it may consult.
    SetProbeGLBindings(std::move(probeBindings));
    InstallRendererProbe();
}
