/*
 * Runs the DirectX 7 style system on top of a headless GL driver and checks what a caller sees of
 * it: the identity and capabilities it reports, and the pixels it draws and shows. The enumeration
 * and report tests install a system with SetDX7System, since the enumerator takes none as an
 * argument, and TearDown removes it again. The surface tests build a CGLDX7System of their own and
 * go from CreateDirectDraw to surfaces and, where they draw, to a device. Pixels are read back
 * through a locked surface or from the memory of a window that the system finds by its handle.
 * Expected driver values come from a second GL probe, so the tests follow the machine they run on.
 */
#include "platform/dx7/GLDX7System.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/gl/EglHeadlessGLBinding.h"
#include "render/dx7/CapabilityReport.h"
#include "render/dx7/D3DXStandIn.h"
#include "render/dx7/DX7Device.h"
#include "render/dx7/DX7Pixels.h"
#include "render/dx7/DeviceEnumerator.h"
#include "render/probe/RendererProbe.h"
#include "render/soft/SoftPresentTarget.h"

namespace {

namespace fs = std::filesystem;

class GLDX7SystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side out of each other's directory.
        m_Root = fs::temp_directory_path() / ("zm_sys_" + std::to_string(::getpid()));
        // Clears what an earlier process with the same id may have left. The directory itself is
        // not made here, so a test that writes nothing sees a missing root.
        fs::remove_all(m_Root);
    }
    void TearDown() override
    {
        fs::remove_all(m_Root);
        // The installed system is global and would otherwise carry over into the next test.
        SetDX7System(nullptr);
    }
    void Write(const std::string& path, const std::string& text)
    {
        // Creates the missing parents first, because opening an ofstream does not create
        // directories.
        fs::create_directories((m_Root / path).parent_path());
        std::ofstream(m_Root / path) << text;
    }

    fs::path m_Root;
};

TEST_F(GLDX7SystemTest, PciIdsComeFromTheFirstCardWithBoth)
{
    // Start values other than zero show that a failed read sets both ids to 0 and does not just
    // leave them alone.
    uint32_t vendor = 7, device = 7;
    EXPECT_FALSE(ReadDisplayPciIds(m_Root.string(), vendor, device));
    EXPECT_EQ(vendor, 0u);
    EXPECT_EQ(device, 0u);

    Write("class/drm/card0/device/vendor", "0x1af4\n");  // no device id
    Write("class/drm/card1/device/vendor", "0x8086\n");
    Write("class/drm/card1/device/device", "0x3e92\n");
    Write("class/drm/card2/device/vendor", "0x10de\n");
    Write("class/drm/card2/device/device", "0x1c82\n");
    EXPECT_TRUE(ReadDisplayPciIds(m_Root.string(), vendor, device));
    EXPECT_EQ(vendor, 0x8086u);
    EXPECT_EQ(device, 0x3e92u);

    // An id that does not parse counts as missing, so the search moves on to card2. The vendor
    // must then be card2's as well, not the 0x8086 already read from card1.
    Write("class/drm/card1/device/device", "garbage\n");
    EXPECT_TRUE(ReadDisplayPciIds(m_Root.string(), vendor, device));
    EXPECT_EQ(vendor, 0x10deu);
}

TEST_F(GLDX7SystemTest, TheDriverDescribesTheGLDriverUnderneath)
{
    Write("class/drm/card0/device/vendor", "0x1234\n");
    Write("class/drm/card0/device/device", "0x1111\n");
    SetDX7System(CreateGLDX7System(CreateEglHeadlessGLBinding, m_Root.string()));
    CDeviceEnumerator enumerator;
    ASSERT_EQ(enumerator.Enumerate(CRendererProbe::Direct3DDeviceFilter), kDX7Ok);
    CDeviceRecord chosen;
    ASSERT_EQ(enumerator.SelectDevice(&chosen, 0), kDX7Ok);

    // A second probe through the same kind of binding supplies the expected values, so no renderer
    // name or limit is fixed in the test.
    CGLProbeWindow driver(CreateEglHeadlessGLBinding);
    driver.Query();
    EXPECT_EQ(chosen.identifier.description, driver.GetRenderer());
    EXPECT_EQ(chosen.identifier.driver, "libGL.so.1");
    EXPECT_EQ(chosen.identifier.vendorId, 0x1234u);
    EXPECT_EQ(chosen.identifier.deviceId, 0x1111u);
    EXPECT_EQ(chosen.desktopCompatible, 1);
    EXPECT_GT(chosen.driverVersion[0], 0);  // Mesa's own version
    EXPECT_EQ(chosen.deviceDesc.maxTextureWidth, static_cast<uint32_t>(driver.GetLimits().maxTextureSize));
    EXPECT_GE(chosen.deviceDesc.maxSimultaneousTextures, 2);
    EXPECT_EQ(chosen.fullScreenMode, (DX7DisplayMode{640, 480, 16, 60, 0, 0}));
    // Mesa here is llvmpipe: only the emulation device, so no hardware.
    const bool software = driver.GetRenderer().find("llvmpipe") != std::string::npos;
    EXPECT_EQ(chosen.hardware == 0, software);
    // A hardware renderer is expected to give three accepted devices, a software one just the
    // emulation device.
    EXPECT_EQ(enumerator.GetAcceptedRecords().size(), software ? 1u : 3u);
}

TEST_F(GLDX7SystemTest, StandardSizesWithinTheViewportAndCapsFromTheExtensions)
{
    CGLProbeWindow driver(CreateEglHeadlessGLBinding);
    driver.Query();
    const DX7Driver described = DescribeGLDriver(driver, 0, 0);
    ASSERT_FALSE(described.modes.empty());
    for (const DX7DisplayMode& mode : described.modes) {
        EXPECT_LE(mode.width, static_cast<uint32_t>(driver.GetLimits().maxViewportWidth));
        EXPECT_TRUE(mode.rgbBitCount == 16 || mode.rgbBitCount == 32);
    }
    for (const DX7Device& device : described.devices) {
        EXPECT_EQ(CRendererProbe::Direct3DDeviceFilter(described.driverCaps, device.desc), kDX7Ok) << device.name;
        // Goes in with the wanted bit depth and comes back filled with the format found, which is
        // why the mask can be checked afterwards.
        DX7PixelFormat depth16;
        depth16.zBufferBitDepth = 16;
        EXPECT_EQ(FindZBufferFormat(&described, device.desc.deviceGUID, depth16), kDX7Ok);
        EXPECT_EQ(depth16.zBitMask, 0xFFFFu) << device.name;
    }

    // Without a GL context there is no driver at all.
    SetDX7System(CreateGLDX7System([] { return std::unique_ptr<GLBinding>(); }));
    // The factory returns a null binding, and the system answers with an empty list instead of
    // failing.
    EXPECT_TRUE(GetDX7System()->EnumerateDrivers().empty());
}

// Whether a capability line (1-based report line) holds a value that is not a
// flag: integers, reals and the one named line, at their fixed places.
const char* ValueKindAt(int line)
{
    // The ranges include both ends: 284 is still an integer and 285 is the first real. Numbers are
    // report lines counted from 1, so a line added to the report before one of these shifts the
    // places after it.
    if ((line >= 278 && line <= 284) || line == 324 || line == 325 || line == 326 || line == 328 || line == 329 ||
        (line >= 487 && line <= 502) || line == 743 || line == 744)
        return "integer";
    if ((line >= 285 && line <= 289) || line == 327)
        return "real";
    if (line == 299)
        return "named";
    return "flag";
}

TEST_F(GLDX7SystemTest, ReportOfThisMachineHasTheIdentityAndEveryCapabilityLine)
{
    SetDX7System(CreateGLDX7System(CreateEglHeadlessGLBinding));
    CDeviceEnumerator enumerator;
    ASSERT_EQ(enumerator.Enumerate(CRendererProbe::Direct3DDeviceFilter), kDX7Ok);
    CDeviceRecord chosen;
    ASSERT_EQ(enumerator.SelectDevice(&chosen, 0), kDX7Ok);
    fs::create_directories(m_Root);
    const fs::path report = m_Root / "VideoCardCapabilities.txt";
    ASSERT_EQ(WriteCapabilityReport(GetDX7System().get(), chosen, CString::FromAnsi(report.c_str())), kDX7Ok);

    std::ifstream file(report, std::ios::binary);
    std::stringstream bytes;
    // Read in binary mode, so the CR of each line end reaches the checks on every platform.
    bytes << file.rdbuf();
    std::vector<std::string> lines;
    // getline drops the LF and leaves the CR, which is checked and then cut off. The emptiness
    // check has to come first, because back() on an empty string is undefined.
    for (std::string line; std::getline(bytes, line);) {
        ASSERT_FALSE(line.empty());
        ASSERT_EQ(line.back(), '\r') << "line " << lines.size() + 1 << " does not end in CR LF";
        lines.push_back(line.substr(0, line.size() - 1));
    }
    // Twelve identity lines and 905 capability lines. This is an ASSERT because the code below
    // indexes up to lines[916].
    ASSERT_EQ(lines.size(), 917u);

    CGLProbeWindow driver(CreateEglHeadlessGLBinding);
    driver.Query();
    uint32_t vendor = 0, device = 0;
    // The result is not checked: on a machine without readable ids both stay 0, and the report is
    // expected to show 0 as well.
    ReadDisplayPciIds("/sys", vendor, device);
    const OSVersionInfo os = ReadOSVersion();
    const std::string version = std::to_string(chosen.driverVersion[0]) + "." +
                                std::to_string(chosen.driverVersion[1]) + "." +
                                std::to_string(chosen.driverVersion[2]) + ".0";
    EXPECT_GT(chosen.driverVersion[0], 0);  // Mesa's version from GL_VERSION
    const std::string guid = "{00000000-0000-0000-0000-000000000000}";
    const std::vector<std::string> identity = {
        "KEYDLLGUID\t" + guid + "." + version,
        "GUIDDEVICEID\t" + guid,
        "DESCRIPTION\t" + driver.GetRenderer(),
        "DRIVER\tlibGL.so.1",
        "VERSION\t" + version,
        "DLLVERSION\t" + version,
        "VENDORID\t" + std::to_string(vendor),
        "DEVICEID\t" + std::to_string(device),
        "SUBSYSID\t0",
        "REVISION\t0",
        "WHQLLEVEL\t0",
        "OSVERSION\t" + std::to_string(os.majorVersion) + "." + std::to_string(os.minorVersion) + "." +
            std::to_string(os.buildNumber) + ".256",
    };
    for (size_t i = 0; i < identity.size(); ++i)
        EXPECT_EQ(lines[i], identity[i]);

    // regex_match has to cover the whole line, so a flag line is a tab and YES or NO with nothing
    // after it. Reals carry exactly six decimals.
    const std::regex flag("\t(YES|NO)"), integer("\t-?[0-9]+"), real("\t-?[0-9]+\\.[0-9]{6}"),
        named("dwFVFCaps\\.D3DFVFCAPS_TEXCOORDCOUNTMASK\t[0-9]+");
    // Starts after the twelve identity lines; at counts from 1, hence lines[at - 1] below.
    for (int at = 13; at <= 917; ++at) {
        const std::string kind = ValueKindAt(at);
        const std::regex& form = kind == "flag" ? flag : kind == "integer" ? integer : kind == "real" ? real : named;
        EXPECT_TRUE(std::regex_match(lines[at - 1], form)) << "line " << at << " (" << kind << "): " << lines[at - 1];
    }
    // What the GL driver told the device description.
    EXPECT_EQ(lines[279], "\t" + std::to_string(driver.GetLimits().maxTextureSize));
    EXPECT_EQ(lines[325], "\t" + std::to_string(driver.GetLimits().maxLights));
}

// Windows with pixels of their own, as the desktop's views have them.
class CWindowPixels : public ISoftPresentTargets {
public:
    static constexpr WindowHandle kView = 7;
    // Any handle but kView gives null, which is how a system using these targets learns that a
    // handle is no window.
    IRasterWindow* FindPresentTarget(WindowHandle window) override { return window == kView ? &pixels : nullptr; }
    CMemoryPresentTarget pixels;
};

// The primary surface of a DirectDraw object, clipped to the view.
std::shared_ptr<IDX7Surface> MakeViewPrimary(IDX7DirectDraw& directDraw)
{
    DX7SurfaceDesc desc;
    // Just the caps are flagged as valid: a primary surface is asked for without a size or format.
    desc.flags = kDDSDCaps;
    desc.caps = kDDSCapsPrimarySurface;
    std::shared_ptr<IDX7Surface> primary;
    std::shared_ptr<IDX7Clipper> clipper;
    if (directDraw.CreateSurface(desc, primary) != kDDOk || directDraw.CreateClipper(0, clipper) != kDDOk)
        return nullptr;
    // The clipper carries the window handle, and through it the primary is tied to the view's
    // pixels.
    clipper->SetHWnd(0, CWindowPixels::kView);
    primary->SetClipper(clipper);
    return primary;
}

// The primary surface of a window with pixels of its own is that window: a
// blit to it lands in the window's pixels, clipped to them, and only windows
// the targets know are windows.
TEST_F(GLDX7SystemTest, APrimaryWhoseWindowHasPixelsBlitsIntoThem)
{
    // Declared before the system, which is handed its address, so it is destroyed after the
    // system.
    CWindowPixels windows;
    windows.pixels.Resize(8, 4);
    auto system = std::make_shared<CGLDX7System>(CreateEglHeadlessGLBinding, m_Root.string());
    system->SetWindowTargets(&windows);
    EXPECT_TRUE(system->IsWindow(CWindowPixels::kView));
    EXPECT_FALSE(system->IsWindow(8));
    std::shared_ptr<IDX7DirectDraw> directDraw;
    ASSERT_EQ(system->CreateDirectDraw(nullptr, directDraw), kDDOk);
    const std::shared_ptr<IDX7Surface> primary = MakeViewPrimary(*directDraw);
    ASSERT_TRUE(primary);

    // A 2 x 1 source, left red and right green, stretched over 4 x 2 pixels
    // from (2, 1); a fill reaching past the window's right edge.
    DX7SurfaceDesc desc;
    desc.flags = kDDSDCaps | kDDSDWidth | kDDSDHeight;
    desc.width = 2;
    desc.height = 1;
    desc.caps = kDDSCapsOffscreenPlain;
    std::shared_ptr<IDX7Surface> source;
    ASSERT_EQ(directDraw->CreateSurface(desc, source), kDDOk);
    DX7SurfaceDesc locked;
    ASSERT_EQ(source->Lock(nullptr, locked, kDDLockWait), kDDOk);
    WritePixel(locked.format, static_cast<uint8_t*>(locked.surface), ArgbToPixel(locked.format, 0xFFFF0000u));
    // The second pixel lies one pixel size further on. No format was asked for, so its size is
    // taken from the locked description and not assumed to be 4 bytes.
    WritePixel(locked.format, static_cast<uint8_t*>(locked.surface) + BytesPerPixel(locked.format),
               ArgbToPixel(locked.format, 0xFF00FF00u));
    source->Unlock(nullptr);
    // Four columns show two source pixels: column 3 reads (3 - 2) * 2 / 4 = 0, red, and column 4
    // reads (4 - 2) * 2 / 4 = 1, green. Both rows read source row 0.
    const CPixelRect stretched{2, 1, 6, 3};
    ASSERT_EQ(primary->Blt(&stretched, source.get(), nullptr, kDDBltWait), kDDOk);
    DX7SurfaceDesc screen;
    // A fill through Blt takes a pixel value in the surface's own format, so the format is fetched
    // first to convert the colour.
    primary->GetSurfaceDesc(screen);
    // Right and bottom are exclusive: of columns 6 to 19 the 8 pixel wide window keeps 6 and 7, in
    // row 0 alone.
    const CPixelRect past{6, 0, 20, 1};
    ASSERT_EQ(
        primary->Blt(&past, nullptr, nullptr, kDDBltColorFill | kDDBltWait, ArgbToPixel(screen.format, 0x0000FFu)),
        kDDOk);
    // Left equals right, so the rect has no width; it is refused with an error and not treated as
    // a fill of nothing.
    const CPixelRect empty{3, 3, 3, 4};
    EXPECT_EQ(primary->Blt(&empty, nullptr, nullptr, kDDBltColorFill, 0), kDDErrInvalidParams);

    const std::vector<uint32_t>& seen = windows.pixels.GetPixels();
    // The pixels are one array with 8 to a row, the width given to Resize. The mask drops alpha,
    // which this test does not look at.
    const auto at = [&](int32_t x, int32_t y) { return seen[static_cast<size_t>(y) * 8 + x] & 0xFFFFFFu; };
    EXPECT_EQ(at(0, 0), 0u);
    EXPECT_EQ(at(6, 0), 0x0000FFu);
    EXPECT_EQ(at(7, 0), 0x0000FFu);
    EXPECT_EQ(at(2, 1), 0xFF0000u);
    EXPECT_EQ(at(3, 2), 0xFF0000u);
    EXPECT_EQ(at(4, 1), 0x00FF00u);
    EXPECT_EQ(at(5, 2), 0x00FF00u);
    EXPECT_EQ(at(6, 1), 0u);
    EXPECT_EQ(at(2, 3), 0u);
}

// A drawn frame reaches the window the right way up and opaque, whatever
// alpha it was drawn with, and a lock of the back buffer reads the same rows.
TEST_F(GLDX7SystemTest, ADrawnFrameIsPresentedTheRightWayUpAndOpaque)
{
    CWindowPixels windows;
    windows.pixels.Resize(8, 6);
    auto system = std::make_shared<CGLDX7System>(CreateEglHeadlessGLBinding, m_Root.string());
    system->SetWindowTargets(&windows);
    std::shared_ptr<IDX7DirectDraw> directDraw;
    ASSERT_EQ(system->CreateDirectDraw(nullptr, directDraw), kDDOk);
    const std::shared_ptr<IDX7Surface> primary = MakeViewPrimary(*directDraw);
    ASSERT_TRUE(primary);

    DX7SurfaceDesc desc;
    desc.flags = kDDSDCaps | kDDSDWidth | kDDSDHeight;
    // As large as the screen rect below, so the blit to the window is one to one and rows can be
    // compared directly.
    desc.width = 6;
    desc.height = 4;
    desc.caps = kDDSCapsOffscreenPlain | kDDSCaps3DDevice;
    std::shared_ptr<IDX7Surface> back;
    ASSERT_EQ(directDraw->CreateSurface(desc, back), kDDOk);
    std::shared_ptr<IDX7Direct3D> direct3D;
    ASSERT_EQ(directDraw->QueryDirect3D(direct3D), kDDOk);
    ASSERT_FALSE(direct3D->GetDriver()->devices.empty());
    std::shared_ptr<IDX7Device> device;
    ASSERT_EQ(direct3D->CreateDevice(direct3D->GetDriver()->devices.front().desc.deviceGUID, back, device), kDDOk);
    const CPixelRect top{0, 0, 6, 2};
    ASSERT_EQ(device->BeginScene(), kDDOk);
    // The whole target first, then its top half: the other way round the blue would cover the red.
    // The alphas of 0 and 0x80 must both turn into 0xFF in the window.
    ASSERT_EQ(device->Clear(0, nullptr, kClearTarget, 0x000000FFu, 1.0f, 0), kDDOk);
    ASSERT_EQ(device->Clear(1, &top, kClearTarget, 0x80FF0000u, 1.0f, 0), kDDOk);
    ASSERT_EQ(device->EndScene(), kDDOk);

    // Back buffer rows 0 to 3 land in window rows 1 to 4, so the red half belongs in rows 1 and 2.
    // GL counts rows from the bottom, and a missing flip would put blue there.
    const CPixelRect screen{1, 1, 7, 5};
    ASSERT_EQ(primary->Blt(&screen, back.get(), nullptr, kDDBltWait), kDDOk);
    const std::vector<uint32_t>& seen = windows.pixels.GetPixels();
    const auto at = [&](int32_t x, int32_t y) { return seen[static_cast<size_t>(y) * 8 + x]; };
    for (int32_t x = 1; x < 7; ++x) {
        EXPECT_EQ(at(x, 1), 0xFFFF0000u) << x;
        EXPECT_EQ(at(x, 2), 0xFFFF0000u) << x;
        EXPECT_EQ(at(x, 3), 0xFF0000FFu) << x;
        EXPECT_EQ(at(x, 4), 0xFF0000FFu) << x;
    }
    // Two corners outside the blit, expected to be opaque black still.
    EXPECT_EQ(at(0, 0), 0xFF000000u);
    EXPECT_EQ(at(7, 5), 0xFF000000u);

    // The back buffer's memory: the screen's format, no alpha.
    DX7SurfaceDesc locked;
    ASSERT_EQ(back->Lock(nullptr, locked, kDDLockWait), kDDOk);
    // Reads the first pixel of row y, stepping by the pitch the lock returned because rows may be
    // padded.
    const auto row = [&](int32_t y) {
        return ReadPixel(locked.format, static_cast<uint8_t*>(locked.surface) + y * locked.pitch);
    };
    // The top byte is 0 here although the window shows 0xFF: the opaque alpha belongs to the
    // presented pixels, not to the back buffer's memory.
    EXPECT_EQ(row(0), 0x00FF0000u);
    EXPECT_EQ(row(3), 0x000000FFu);
    back->Unlock(nullptr);
}

// A complex mipmapped texture comes with its levels, each half the one
// above, down to 1 x 1; a plain texture has none.
TEST_F(GLDX7SystemTest, AMipmappedTextureComesWithItsLevels)
{
    auto system = std::make_shared<CGLDX7System>(CreateEglHeadlessGLBinding, m_Root.string());
    std::shared_ptr<IDX7DirectDraw> directDraw;
    ASSERT_EQ(system->CreateDirectDraw(nullptr, directDraw), kDDOk);
    DX7SurfaceDesc desc;
    desc.flags = kDDSDCaps | kDDSDWidth | kDDSDHeight;
    desc.width = 8;
    desc.height = 2;
    desc.caps = kDDSCapsTexture | kDDSCapsMipMap | kDDSCapsComplex;
    std::shared_ptr<IDX7Surface> texture;
    ASSERT_EQ(directDraw->CreateSurface(desc, texture), kDDOk);
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    std::shared_ptr<IDX7Surface> level;
    // Each pass asks the level just found for the one below it, and the walk ends at the first
    // level with nothing attached.
    for (IDX7Surface* above = texture.get();
         above->GetAttachedSurface(kDDSCapsTexture | kDDSCapsMipMap, level) == kDDOk; above = level.get()) {
        DX7SurfaceDesc levelDesc;
        level->GetSurfaceDesc(levelDesc);
        sizes.emplace_back(levelDesc.width, levelDesc.height);
        EXPECT_NE(levelDesc.caps2 & kDDSCaps2MipMapSubLevel, 0u);
    }
    // From 8 x 2 the height reaches 1 after one step and stays there while the width goes on
    // halving: 4 x 1, 2 x 1, 1 x 1.
    EXPECT_EQ(sizes, (std::vector<std::pair<uint32_t, uint32_t>>{{4, 1}, {2, 1}, {1, 1}}));

    // The size stays 8 x 2, so the missing levels come from the caps and not from a texture too
    // small to have them.
    desc.caps = kDDSCapsTexture;
    ASSERT_EQ(directDraw->CreateSurface(desc, texture), kDDOk);
    EXPECT_EQ(texture->GetAttachedSurface(kDDSCapsTexture | kDDSCapsMipMap, level), kDDErrNotFound);
}

// A bump stage on the layer's own device: its du/dv sample, through the bump
// matrix, offsets the next stage's lookup, and with luminance that stage's
// colour is scaled by the luminance scale plus offset (a du/dv format has no
// luminance of its own: 1). A 2 x 2 texture of a red row 0 and a green row 1,
// sampled at the nearest texel, on a 4 x 4 target whose top rows read row 0;
// a du of 64 (about half the texture) goes through a matrix that turns du
// into a move along v.
TEST_F(GLDX7SystemTest, ABumpStageOffsetsTheNextStagesLookupThroughItsMatrix)
{
    auto system = std::make_shared<CGLDX7System>(CreateEglHeadlessGLBinding, m_Root.string());
    std::shared_ptr<IDX7DirectDraw> directDraw;
    ASSERT_EQ(system->CreateDirectDraw(nullptr, directDraw), kDDOk);
    std::shared_ptr<IDX7Direct3D> direct3D;
    ASSERT_EQ(directDraw->QueryDirect3D(direct3D), kDDOk);
    const DX7DeviceDesc& desc = direct3D->GetDriver()->devices.front().desc;
    // Without these two operations the draws below would prove nothing, so the test stops here.
    ASSERT_NE(desc.textureOpCaps & kTexOpCapsBumpEnvMap, 0u);
    ASSERT_NE(desc.textureOpCaps & kTexOpCapsBumpEnvMapLuminance, 0u);

    const auto texture = [&](int32_t code, const std::vector<uint8_t>& bytes) {
        DX7SurfaceDesc made;
        made.flags = kDDSDCaps | kDDSDWidth | kDDSDHeight | kDDSDPixelFormat;
        made.width = made.height = 2;
        made.caps = kDDSCapsTexture;
        D3DXMakeDDPixelFormat(code, made.format);
        std::shared_ptr<IDX7Surface> surface;
        EXPECT_EQ(directDraw->CreateSurface(made, surface), kDDOk);
        DX7SurfaceDesc locked;
        EXPECT_EQ(surface->Lock(nullptr, locked, kDDLockWait), kDDOk);
        // Two rows in either format: 8 bytes of du/dv give 4 per row, 16 bytes of colour give 8.
        const size_t row = bytes.size() / 2;
        // Copied row by row, since the locked pitch may be larger than the bytes of a row.
        for (size_t y = 0; y < 2; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.surface) + y * static_cast<size_t>(locked.pitch), &bytes[y * row],
                        row);
        surface->Unlock(nullptr);
        return surface;
    };
    // du 64, dv 0 everywhere.
    const auto dudv = texture(kSFU8V8, {64, 0, 64, 0, 64, 0, 64, 0});
    // Blue, green, red, alpha bytes: row 0 red, row 1 green.
    const auto rows = texture(kSFA8R8G8B8, {0, 0, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255, 0, 255, 0, 255});

    DX7SurfaceDesc targetDesc;
    targetDesc.flags = kDDSDCaps | kDDSDWidth | kDDSDHeight;
    targetDesc.width = targetDesc.height = 4;
    targetDesc.caps = kDDSCapsOffscreenPlain | kDDSCaps3DDevice;
    std::shared_ptr<IDX7Surface> target;
    ASSERT_EQ(directDraw->CreateSurface(targetDesc, target), kDDOk);
    std::shared_ptr<IDX7Device> device;
    ASSERT_EQ(direct3D->CreateDevice(desc.deviceGUID, target, device), kDDOk);
    device->SetTexture(0, dudv);
    device->SetTexture(1, rows);
    device->SetTextureStageState(1, kTSSColorOp, kTopModulate);
    // The vertices carry a single set of coordinates, so stage 1 has to share set 0 with the bump
    // stage.
    device->SetTextureStageState(1, kTSSTexCoordIndex, 0);

    // x, y, z, rhw, u, v: the whole target, v = 0 at its top.
    const float quad[4][6] = {
        {0, 0, 0.5f, 1, 0, 0}, {4, 0, 0.5f, 1, 1, 0}, {0, 4, 0.5f, 1, 0, 1}, {4, 4, 0.5f, 1, 1, 1}};
    // Sets the whole bump state of stage 0 on each call, so no draw depends on the one before. No
    // clear is needed either, because the quad covers the target.
    const auto draw = [&](uint32_t op, std::array<float, 4> matrix, float scale, float offset) {
        device->SetTextureStageState(0, kTSSColorOp, op);
        const uint32_t states[] = {kTSSBumpEnvMat00, kTSSBumpEnvMat01, kTSSBumpEnvMat10, kTSSBumpEnvMat11};
        // Stage states are 32-bit integers, so the floats are passed as their bit patterns and not
        // converted to whole numbers.
        for (int i = 0; i < 4; ++i)
            device->SetTextureStageState(0, states[i], std::bit_cast<uint32_t>(matrix[i]));
        device->SetTextureStageState(0, kTSSBumpEnvLScale, std::bit_cast<uint32_t>(scale));
        device->SetTextureStageState(0, kTSSBumpEnvLOffset, std::bit_cast<uint32_t>(offset));
        EXPECT_EQ(device->BeginScene(), kDDOk);
        EXPECT_EQ(
            device->DrawPrimitive(DX7Primitive::TriangleStrip, kFvfXyzRhw | (1u << kFvfTexCountShift), quad, 4, 0),
            kDDOk);
        EXPECT_EQ(device->EndScene(), kDDOk);
        DX7SurfaceDesc locked;
        EXPECT_EQ(target->Lock(nullptr, locked, kDDLockWait), kDDOk);
        // One pixel per row is enough, as the colours vary just along v. The 4 bytes added to the
        // row start step over one 32-bit pixel, and alpha is masked off.
        std::vector<uint32_t> column;
        for (int32_t y = 0; y < 4; ++y)
            column.push_back(PixelToArgb(locked.format, ReadPixel(locked.format, static_cast<uint8_t*>(locked.surface) +
                                                                                     y * locked.pitch + 4)) &
                             0xFFFFFFu);
        target->Unlock(nullptr);
        return column;
    };
    // The pixel centres of the four rows have v = 0.125, 0.375, 0.625 and 0.875. A du of 64 / 127,
    // about 0.504, moved along v gives 0.629, 0.879, 1.129 and 1.379. The first two fall in
    // texture row 1, green; the last two wrap round to 0.129 and 0.379 in row 0, red.
    constexpr uint32_t kRed = 0xFF0000u, kGreen = 0x00FF00u;
    // A zero matrix moves nothing; without luminance the scale is not read.
    EXPECT_EQ(draw(kTopBumpEnvMap, {0, 0, 0, 0}, 0.0f, 0.0f), (std::vector<uint32_t>{kRed, kRed, kGreen, kGreen}));
    // du moved along v by half the texture: each row reads the other.
    EXPECT_EQ(draw(kTopBumpEnvMap, {0, 1, 0, 0}, 0.0f, 0.0f), (std::vector<uint32_t>{kGreen, kGreen, kRed, kRed}));
    // The same along u moves nothing the rows show.
    EXPECT_EQ(draw(kTopBumpEnvMap, {1, 0, 0, 0}, 0.0f, 0.0f), (std::vector<uint32_t>{kRed, kRed, kGreen, kGreen}));
    // With luminance: 1 x 0.5 + 0.25 of the colour.
    const std::vector<uint32_t> dimmed = draw(kTopBumpEnvMapLuminance, {0, 1, 0, 0}, 0.5f, 0.25f);
    ASSERT_EQ(dimmed.size(), 4u);
    // 0.75 * 255 = 191.25, with a margin of 2 for rounding in the driver. The offset lookup makes
    // the top row green, so the green byte is read here and the red byte for the bottom row.
    EXPECT_NEAR(static_cast<int>(dimmed[0] >> 8 & 0xFF), 191, 2);
    EXPECT_EQ(dimmed[0] & 0xFF00FFu, 0u);
    EXPECT_NEAR(static_cast<int>(dimmed[3] >> 16), 191, 2);
    EXPECT_EQ(dimmed[3] & 0x00FFFFu, 0u);

    // Linear fog half way to blue: the program fogs as the combiner path
    // does (a first stage passing the colour on, as the bump stage does).
    device->SetRenderState(kRSFogEnable, 1);
    device->SetRenderState(kRSFogVertexMode, kD3DFogLinear);
    device->SetRenderState(kRSFogStart, std::bit_cast<uint32_t>(0.0f));
    device->SetRenderState(kRSFogEnd, std::bit_cast<uint32_t>(1.0f));
    device->SetRenderState(kRSFogColor, 0xFF0000FFu);
    // The zero matrix leaves the lookup where it was, so both draws show the same texels and a
    // difference between them comes from the fog.
    const std::vector<uint32_t> program = draw(kTopBumpEnvMap, {0, 0, 0, 0}, 0.0f, 0.0f);
    const std::vector<uint32_t> combiner = draw(kTopSelectArg2, {0, 0, 0, 0}, 0.0f, 0.0f);
    ASSERT_EQ(program.size(), combiner.size());
    // Without this, two draws that both ignored the fog would agree and the loop below would pass.
    EXPECT_NE(combiner[0], kRed);
    // Compared channel by channel, since a difference of 1 in red would be 0x10000 in the packed
    // value.
    for (size_t y = 0; y < program.size(); ++y)
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(static_cast<int>(program[y] >> shift & 0xFF), static_cast<int>(combiner[y] >> shift & 0xFF), 2)
                << y << " " << std::hex << program[y] << " " << combiner[y];
}

}  // namespace
