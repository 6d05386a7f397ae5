/*
 * Checks the text report on a display device's capabilities, using a fake DirectDraw layer in
 * place of real drivers. A test installs the fake system, lets the enumerator pick a device
 * record, and has the report written to a folder of its own. The file is then read back byte by
 * byte and compared. Further tests cover an empty device, a secondary adapter, and failures that
 * must leave no partial file behind.
 */
#include "render/dx7/CapabilityReport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "render/dx7/FakeDX7System.h"

namespace {

namespace fs = std::filesystem;
using namespace fake_dx7;

std::string ReadBytes(const fs::path& path)
{
    // Binary mode keeps CR and LF as they are in the file. A file that cannot be opened reads as
    // an empty string.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Lines split at CR LF; a lone LF or CR counts as a fault of its line.
std::vector<std::string> SplitCrLf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // For "a\r\nb\r\n" this gives "a" and "b", and start ends at the text's size. A lone CR or LF
    // stays inside its line, which then differs from the expected one.
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    // Text behind the last CR LF gets a mark, so a missing line end shows up as a mismatch.
    if (start != text.size())
        lines.push_back(text.substr(start) + "<no CR LF>");
    return lines;
}

std::vector<std::string> ReadExpectedLines(const char* name)
{
    // Without the variable the path is taken from the working directory, which must then be the
    // source root.
    const char* root = std::getenv("ZM_TEST_SOURCE_DIR");
    std::ifstream file(fs::path(root ? root : ".") / "tests/render/dx7" / name);
    std::vector<std::string> lines;
    // getline strips LF only, so the expected file needs plain LF line ends. A missing file gives
    // no lines, which the caller's size check catches.
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

// A driver whose every capability member holds a telling value: all bits,
// the highest bit (which prints negative), cube-map faces, negative guard
// bands and 16-bit values above 0x7FFF.
DX7Driver TellingDriver()
{
    DX7Driver driver = Primary({Hal()});
    DX7DeviceIdentifier& id = driver.identifier;
    id.driver = "libGL.so.1";
    id.description = "Mesa Test Renderer (LLVM 15.0.6, 256 bits)";
    // Four 16-bit parts, highest first: 22, 3, 6 and 65535. The last one would come out negative
    // if it were read as a signed 16-bit number.
    id.driverVersion = (uint64_t{22} << 48) | (uint64_t{3} << 32) | (uint64_t{6} << 16) | 0xFFFF;
    id.vendorId = 0x10DE;
    id.deviceId = 0x1C82;
    id.subSysId = 0x80000000u;
    id.revision = 0xA1;
    id.whqlLevel = 1;
    id.deviceIdentifier = DX7Guid{0xD7B71E3E, 0x4C86, 0x11CF, {0x4E, 0x68, 0x7E, 0x92, 0xA3, 0x57, 0xC2, 0x35}};
    // Ends in 0 where the identifier's version ends in 65535, so mixing up the two versions would
    // show in the report.
    const uint16_t file[4] = {22, 3, 6, 0};
    std::copy(file, file + 4, driver.fileVersion);

    DX7DeviceDesc& desc = driver.devices[0].desc;
    desc.devCaps = 0xFFFFFFFFu;
    desc.lineCaps = {0x4A, 0x20000 | 0x10, 0x80 | 0x20, 0x1000, 0x1, 0x7F, 0x800, 0x4 | 0x8, 0x8000000, 0, 0x10, 0, 0};
    desc.triCaps = {0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 7, 0, 3, 3};
    desc.deviceRenderBitDepth = kBitDepth16 | kBitDepth32;
    desc.deviceZBufferBitDepth = 0x800;
    desc.minTextureWidth = 1;
    desc.minTextureHeight = 2;
    desc.maxTextureWidth = 16384;
    desc.maxTextureHeight = 8192;
    // As a signed 32-bit number this is -2147483648; the aspect ratio below, with all bits set, is
    // -1.
    desc.maxTextureRepeat = 0x80000000u;
    desc.maxTextureAspectRatio = 0xFFFFFFFFu;
    desc.maxAnisotropy = 16;
    desc.guardBandLeft = -2048.0f;
    desc.guardBandTop = -1.5f;
    desc.guardBandRight = 2047.25f;
    desc.guardBandBottom = 0.0f;
    // Has no exact binary value, so the report's rounding of fractions is tested too.
    desc.extentsAdjust = 1.0f / 3.0f;
    desc.stencilCaps = 0x80 | 0x2;
    desc.fvfCaps = 0x80008;
    desc.textureOpCaps = 0x200 | 0x40;
    desc.maxTextureBlendStages = 8;
    desc.maxSimultaneousTextures = 0xFFFF;
    desc.maxActiveLights = 0xFFFFFFFFu;
    desc.maxVertexW = 1e10f;
    desc.maxUserClipPlanes = 0x8000;
    desc.maxVertexBlendMatrices = 4;
    desc.vertexProcessingCaps = 0x20 | 0x1;

    DX7DriverCaps& caps = driver.driverCaps;
    caps.caps = 0xFFFFFFFFu;
    caps.caps2 = kCaps2CanRenderWindowed | 0x1000 | 0x8;
    caps.ckeyCaps = 0x40000;
    caps.fxCaps = 0x20 | 0x40000;
    caps.fxAlphaCaps = 0x200;
    caps.palCaps = 0x100 | 0x80;
    caps.svCaps = 0x10;
    caps.alphaBltConstBitDepths = 0x2000;
    caps.alphaBltPixelBitDepths = 0x800;
    caps.alphaBltSurfaceBitDepths = 0x4000;
    caps.alphaOverlayConstBitDepths = 0x800;
    caps.alphaOverlayPixelBitDepths = 0x1000;
    caps.alphaOverlaySurfaceBitDepths = 0x2000;
    caps.zBufferBitDepths = 0x400 | 0x100;
    // All bits set reads as -1 when signed, while the free memory below is the largest positive
    // value.
    caps.vidMemTotal = 0xFFFFFFFFu;
    caps.vidMemFree = 0x7FFFFFFF;
    // From here the plain counts run from 1 up to 16 at the video ports. No two are alike, so
    // swapped or repeated members would show.
    caps.maxVisibleOverlays = 1;
    caps.currVisibleOverlays = 2;
    caps.numFourCCCodes = 3;
    caps.alignBoundarySrc = 4;
    caps.alignSizeSrc = 5;
    caps.alignBoundaryDest = 6;
    caps.alignSizeDest = 7;
    caps.alignStrideAlign = 8;
    caps.minOverlayStretch = 9;
    caps.maxOverlayStretch = 10;
    caps.minLiveVideoStretch = 11;
    caps.maxLiveVideoStretch = 12;
    caps.minHwCodecStretch = 13;
    caps.maxHwCodecStretch = 14;
    caps.svbCaps = 0x1;
    caps.svbCKeyCaps = 0x2;
    caps.svbFXCaps = 0x4;
    caps.vsbCaps = 0x80000000u;
    caps.vsbCKeyCaps = 0x20000;
    caps.vsbFXCaps = 0x4000000;
    caps.ssbCaps = 0x200000;
    caps.ssbCKeyCaps = 0x1;
    caps.ssbFXCaps = 0x1;
    caps.maxVideoPorts = 15;
    caps.currVideoPorts = 16;
    caps.svbCaps2 = 0x8;
    caps.nlvbCaps = 0x2;
    caps.nlvbCaps2 = 0x4000;
    caps.nlvbCKeyCaps = 0x4;
    caps.nlvbFXCaps = 0x10;
    caps.surfaceCaps = 0x2000 | 0x20000;
    caps.surfaceCaps2 = 0x4000 | 0x10;
    return driver;
}

// Gives each test an empty folder and a fake system. Install has to run before a test uses
// m_System, which is null until then.
class CapabilityReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time out of each other's folder.
        m_Folder = fs::temp_directory_path() / ("zm_caps_" + std::to_string(::getpid()));
        // Clears what an earlier, broken-off run with the same id may have left.
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
    }
    void TearDown() override
    {
        fs::remove_all(m_Folder);
        // The installed system is global to the process, so it is taken out before the next test.
        SetDX7System(nullptr);
    }

    // The default device of a layer made of the drivers.
    CDeviceRecord Install(std::vector<DX7Driver> drivers)
    {
        m_System = std::make_shared<CFakeDX7System>(std::move(drivers));
        // Must come before the enumeration, which reads whatever system is installed.
        SetDX7System(m_System);
        CDeviceEnumerator enumerator;
        CDeviceRecord record;
        // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_EQ(enumerator.Enumerate({}), kDX7Ok);
        EXPECT_EQ(enumerator.SelectDevice(&record, 0), kDX7Ok);
        return record;
    }
    CString PathOf(const fs::path& path) { return CString::FromAnsi(path.c_str()); }
    // Names only, and in no fixed order, so callers compare with lists of at most one entry.
    std::vector<std::string> FolderEntries()
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_Folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path m_Folder;
    std::shared_ptr<CFakeDX7System> m_System;
};

TEST_F(CapabilityReportTest, FakeDriverReportMatchesTheExpectedFileLineByLine)
{
    const CDeviceRecord record = Install({TellingDriver()});
    const fs::path report = m_Folder / "VideoCardCapabilities.txt";
    ASSERT_EQ(WriteCapabilityReport(m_System.get(), record, PathOf(report)), kDX7Ok);

    const std::vector<std::string> lines = SplitCrLf(ReadBytes(report));
    std::vector<std::string> expected = ReadExpectedLines("CapabilityReport_expected.txt");
    // Has to stop the test on a mismatch, because entry 11 is read and replaced below.
    ASSERT_EQ(expected.size(), static_cast<size_t>(kCapabilityReportLines));
    // The operating system is this machine's: the expected file holds a mark.
    const OSVersionInfo os = ReadOSVersion();
    // Makes sure the mark really sits in this entry before it is overwritten with the version read
    // on this machine.
    ASSERT_EQ(expected[11], "OSVERSION\t<this machine>");
    expected[11] = "OSVERSION\t" + std::to_string(os.majorVersion) + "." + std::to_string(os.minorVersion) + "." +
                   std::to_string(os.buildNumber) + ".256";
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
    // The report is the sole entry, so no temporary file stays behind after a success.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"VideoCardCapabilities.txt"});
}

TEST_F(CapabilityReportTest, EveryDeviceGivesTheSameLineCount)
{
    const CDeviceRecord empty;
    const uint16_t noVersion[4] = {};
    // Everything is empty here, yet each line must still be written: readers can rely on a line's
    // position whatever the device.
    const std::string text = FormatCapabilityReport({}, noVersion, {}, empty);
    const std::vector<std::string> lines = SplitCrLf(text);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kCapabilityReportLines));
    // A driver without a version resource reads 0.0.0.0, the null GUID in braces.
    EXPECT_EQ(lines[0], "KEYDLLGUID\t{00000000-0000-0000-0000-000000000000}.0.0.0.0");
    EXPECT_EQ(lines[5], "DLLVERSION\t0.0.0.0");

    std::string desc, caps;
    WriteDeviceDescLines(desc, DX7DeviceDesc{});
    WriteDriverCapsLines(caps, DX7DriverCaps{});
    EXPECT_EQ(SplitCrLf(desc).size(), static_cast<size_t>(kDeviceDescLines));
    EXPECT_EQ(SplitCrLf(caps).size(), static_cast<size_t>(kDriverCapsLines));
    EXPECT_STREQ(YesNo(0), "NO");
    // The highest bit alone counts as set; a signed "greater than zero" test would give NO.
    EXPECT_STREQ(YesNo(0x80000000u), "YES");
}

TEST_F(CapabilityReportTest, SecondaryAdapterReportNamesItsOwnDriver)
{
    DX7Driver second = Secondary({Hal()});
    second.identifier.description = "Second Card";
    // The default device may belong to the primary adapter, so the record is replaced below by one
    // that carries a driver GUID.
    CDeviceRecord record = Install({Primary({Rgb()}), second});
    // Install's own enumerator is gone once it returns, so the accepted records are collected
    // again.
    CDeviceEnumerator enumerator;
    ASSERT_EQ(enumerator.Enumerate({}), kDX7Ok);
    for (const CDeviceRecord& accepted : enumerator.GetAcceptedRecords())
        if (accepted.hasDriverGUID)
            record = accepted;
    // Guards against a loop that found no such record, which would let the primary's report be
    // checked instead.
    ASSERT_TRUE(record.hasDriverGUID);
    const fs::path report = m_Folder / "second.txt";
    ASSERT_EQ(WriteCapabilityReport(m_System.get(), record, PathOf(report)), kDX7Ok);
    EXPECT_EQ(SplitCrLf(ReadBytes(report))[2], "DESCRIPTION\tSecond Card");
}

TEST_F(CapabilityReportTest, UnreadableIdentifierWritesNothing)
{
    const CDeviceRecord record = Install({Primary({Hal()})});
    const fs::path report = m_Folder / "report.txt";
    // Without a system there is nothing to ask for the identifier.
    EXPECT_EQ(WriteCapabilityReport(nullptr, record, PathOf(report)), kDX7Fail);

    // The record's driver can no longer be made, or is gone.
    DX7Driver failing = Primary({Hal()});
    failing.createFails = true;
    // Passed in directly and not installed; the record still comes from the working system, as if
    // the driver had broken after the enumeration.
    CFakeDX7System cannotCreate({failing});
    EXPECT_EQ(WriteCapabilityReport(&cannotCreate, record, PathOf(report)), kDX7Fail);
    CFakeDX7System onlySecondary({Secondary({Hal()})});
    EXPECT_EQ(WriteCapabilityReport(&onlySecondary, record, PathOf(report)), kDX7Fail);
    // None of the three failures may even create the file.
    EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(CapabilityReportTest, UnwritablePathFailsAndLeavesNoPartialFile)
{
    const CDeviceRecord record = Install({TellingDriver()});
    // A missing folder, a folder in place of the file, a device instead of a file.
    for (const fs::path& path : {m_Folder / "missing" / "report.txt", m_Folder / "folder", fs::path("/dev/full")}) {
        // Made only when its turn comes, so the path names a directory by the time the report is
        // written. On Linux /dev/full can be opened but refuses the data with "no space left",
        // which tests a failure during writing.
        if (path.filename() == "folder")
            fs::create_directory(path);
        EXPECT_EQ(WriteCapabilityReport(m_System.get(), record, PathOf(path)), kDX7Fail) << path;
    }
    // The missing folder was not created on the way, and no temporary file was left beside the
    // target.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"folder"});
    EXPECT_TRUE(fs::is_empty(m_Folder / "folder"));

    // An older report stays as it was when the new one cannot be put in place.
    const fs::path report = m_Folder / "folder" / "report.txt";
    std::ofstream(report) << "older report";
    // Without write permission the folder can still be listed and its files read, but no entry can
    // be added, renamed or removed.
    fs::permissions(m_Folder / "folder", fs::perms::owner_read | fs::perms::owner_exec);
    // Where the permission has no effect the report would simply be written, so the checks are
    // skipped there.
    const bool enforced = ::access((m_Folder / "folder").c_str(), W_OK) != 0;  // root writes anyway
    if (enforced) {
        EXPECT_EQ(WriteCapabilityReport(m_System.get(), record, PathOf(report)), kDX7Fail);
        EXPECT_EQ(ReadBytes(report), "older report");
        EXPECT_EQ(fs::directory_iterator(m_Folder / "folder")->path().filename(), "report.txt");
    }
    // Given back so that TearDown can delete the folder's contents. The checks above are EXPECTs,
    // which let the test run on to this line even when they fail.
    fs::permissions(m_Folder / "folder", fs::perms::owner_all);
}

}  // namespace
