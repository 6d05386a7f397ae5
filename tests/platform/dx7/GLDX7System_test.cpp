#include "platform/dx7/GLDX7System.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/gl/EglHeadlessGLBinding.h"
#include "render/dx7/CapabilityReport.h"
#include "render/dx7/DeviceEnumerator.h"
#include "render/probe/RendererProbe.h"

namespace {

namespace fs = std::filesystem;

class GLDX7SystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Root = fs::temp_directory_path() / ("zm_sys_" + std::to_string(::getpid()));
        fs::remove_all(m_Root);
    }
    void TearDown() override
    {
        fs::remove_all(m_Root);
        SetDX7System(nullptr);
    }
    void Write(const std::string& path, const std::string& text)
    {
        fs::create_directories((m_Root / path).parent_path());
        std::ofstream(m_Root / path) << text;
    }

    fs::path m_Root;
};

TEST_F(GLDX7SystemTest, PciIdsComeFromTheFirstCardWithBoth)
{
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
        DX7PixelFormat depth16;
        depth16.zBufferBitDepth = 16;
        EXPECT_EQ(FindZBufferFormat(&described, device.desc.deviceGUID, depth16), kDX7Ok);
        EXPECT_EQ(depth16.zBitMask, 0xFFFFu) << device.name;
    }

    // Without a GL context there is no driver at all.
    SetDX7System(CreateGLDX7System([] { return std::unique_ptr<GLBinding>(); }));
    EXPECT_TRUE(GetDX7System()->EnumerateDrivers().empty());
}

// Whether a capability line (1-based report line) holds a value that is not a
// flag: integers, reals and the one named line, at their fixed places.
const char* ValueKindAt(int line)
{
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
    bytes << file.rdbuf();
    std::vector<std::string> lines;
    for (std::string line; std::getline(bytes, line);) {
        ASSERT_FALSE(line.empty());
        ASSERT_EQ(line.back(), '\r') << "line " << lines.size() + 1 << " does not end in CR LF";
        lines.push_back(line.substr(0, line.size() - 1));
    }
    ASSERT_EQ(lines.size(), 917u);

    CGLProbeWindow driver(CreateEglHeadlessGLBinding);
    driver.Query();
    uint32_t vendor = 0, device = 0;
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

    const std::regex flag("\t(YES|NO)"), integer("\t-?[0-9]+"), real("\t-?[0-9]+\\.[0-9]{6}"),
        named("dwFVFCaps\\.D3DFVFCAPS_TEXCOORDCOUNTMASK\t[0-9]+");
    for (int at = 13; at <= 917; ++at) {
        const std::string kind = ValueKindAt(at);
        const std::regex& form = kind == "flag" ? flag : kind == "integer" ? integer : kind == "real" ? real : named;
        EXPECT_TRUE(std::regex_match(lines[at - 1], form)) << "line " << at << " (" << kind << "): " << lines[at - 1];
    }
    // What the GL driver told the device description.
    EXPECT_EQ(lines[279], "\t" + std::to_string(driver.GetLimits().maxTextureSize));
    EXPECT_EQ(lines[325], "\t" + std::to_string(driver.GetLimits().maxLights));
}

}  // namespace
