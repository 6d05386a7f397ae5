/*
 * Runs the DirectDraw 7 device enumerator over tables of made-up drivers and checks which devices
 * it keeps, counts and picks. The fixture installs a fake system through the global SetDX7System,
 * builds a new enumerator and walks the drivers; tests then read the accepted records or ask
 * SelectDevice for one. The enumerated and accepted counts are static, so they are shared between
 * enumerators and must be read right after the walk they describe. Two plain tests at the end
 * cover the depth-buffer format lookup and the release string parser, which need no fake system.
 */
#include "render/dx7/DeviceEnumerator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "render/dx7/FakeDX7System.h"

namespace {

using namespace fake_dx7;

class DeviceEnumeratorTest : public ::testing::Test {
protected:
    // The installed system is global, so a fake left behind would reach the next test.
    void TearDown() override { SetDX7System(nullptr); }

    // Enumerates the drivers with no filter; the enumerator keeps its copies.
    int32_t Enumerate(std::vector<DX7Driver> drivers, DeviceFilter filter = {})
    {
        SetDX7System(std::make_shared<CFakeDX7System>(std::move(drivers)));
        // The new enumerator is built before the assignment destroys the old one, so both exist
        // for a moment.
        m_Enumerator = std::make_unique<CDeviceEnumerator>();
        return m_Enumerator->Enumerate(std::move(filter));
    }
    // Gives the pick as text: "none" when SelectDevice fails, "secondary" when the record has an
    // empty name, as records of a second adapter do. A wrongly picked second adapter thus differs
    // from no pick at all.
    std::string Chosen(uint32_t flags = 0)
    {
        CDeviceRecord record;
        if (m_Enumerator->SelectDevice(&record, flags) < 0)
            return "none";
        return record.name[0] ? record.name : "secondary";
    }

    // Null until the first Enumerate(), so Chosen() must come after it.
    std::unique_ptr<CDeviceEnumerator> m_Enumerator;
};

TEST_F(DeviceEnumeratorTest, ChoosesTransformAndLightingThenHardwareThenSoftwareThenReference)
{
    struct Case {
        std::vector<DX7Device> devices;
        uint32_t flags;
        const char* chosen;
    };
    // The first two rows hold the same devices in opposite order, so rank decides and not
    // position. With kSoftwareOnly hardware is passed over even when nothing else is left, as in
    // the last row.
    const Case cases[] = {
        {{Rgb(), Hal(), TnLHal()}, 0, "Direct3D T&L HAL"},
        {{TnLHal(), Hal(), Rgb()}, 0, "Direct3D T&L HAL"},
        {{Rgb(), Hal()}, 0, "Direct3D HAL"},
        {{Reference(), Rgb(), Hal(), TnLHal()}, CDeviceEnumerator::kSoftwareOnly, "RGB Emulation"},
        {{Reference(), Hal()}, CDeviceEnumerator::kSoftwareOnly, "Reference Rasterizer"},
        {{Reference(), Rgb()}, 0, "RGB Emulation"},
        {{Hal()}, CDeviceEnumerator::kSoftwareOnly, "none"},
    };
    for (const Case& test : cases) {
        ASSERT_EQ(Enumerate({Primary(test.devices)}), kDX7Ok);
        EXPECT_EQ(Chosen(test.flags), test.chosen) << test.chosen;
    }
}

TEST_F(DeviceEnumeratorTest, SecondaryAdapterKeepsOnlyHardwareAndIsNeverChosen)
{
    ASSERT_EQ(Enumerate({Secondary({Rgb(), Hal()})}), kDX7Ok);
    // Both devices are counted, though only the hardware one is accepted below: the count is taken
    // before devices are turned away.
    EXPECT_EQ(CDeviceEnumerator::GetEnumeratedCount(), 2);
    ASSERT_EQ(m_Enumerator->GetAcceptedRecords().size(), 1u);
    const CDeviceRecord& record = m_Enumerator->GetAcceptedRecords()[0];
    EXPECT_EQ(record.hardware, kDevCapsHwRasterization);
    // Secondary() starts from Primary(), so the windowed caps bit is set here too; it is the
    // driver GUID that makes the record incompatible with the desktop.
    EXPECT_EQ(record.desktopCompatible, 0);
    EXPECT_EQ(record.name[0], '\0');
    ASSERT_NE(record.DriverGUIDPointer(), nullptr);
    EXPECT_EQ(*record.DriverGUIDPointer(), Secondary({}).guid);
    EXPECT_EQ(Chosen(), "none");
}

TEST_F(DeviceEnumeratorTest, ModesAreSortedAndTheLast640x480x16IsFullScreen)
{
    DX7Driver driver = Primary({Hal()});
    // Sorting puts size before depth, so 640x480x32 comes ahead of 800x600x16. Refresh rate is no
    // key: the 85 Hz mode stays ahead of the 60 Hz one because it was listed first.
    driver.modes = {{800, 600, 16, 60, 0, 0}, {640, 480, 16, 85, 0, 0}, {640, 480, 32, 60, 0, 0},
                    {640, 480, 16, 60, 0, 0}, {640, 480, 8, 60, 0, 0},  {640, 480, 24, 60, 0, 0}};
    ASSERT_EQ(Enumerate({driver}), kDX7Ok);
    CDeviceRecord record;
    ASSERT_EQ(m_Enumerator->SelectDevice(&record, 0), kDX7Ok);
    // 8 bits is never kept, 24 not without its render depth; equal keys keep their order.
    const std::vector<DX7DisplayMode> expected = {
        {640, 480, 16, 85, 0, 0}, {640, 480, 16, 60, 0, 0}, {640, 480, 32, 60, 0, 0}, {800, 600, 16, 60, 0, 0}};
    EXPECT_EQ(record.modes, expected);
    // An index into the sorted list, not the driver's: of the two 640x480x16 modes at 0 and 1, the
    // later one wins.
    EXPECT_EQ(record.currentMode, 1u);
    EXPECT_EQ(record.fullScreenMode, expected[1]);
    EXPECT_EQ(record.windowed, 1);
}

TEST_F(DeviceEnumeratorTest, DevicesWithoutAUsableModeOrFailingTheFilterAreTurnedAway)
{
    DX7Driver noModes = Primary({Hal()});
    // The builders' devices render at 16 and 32 bits only, so the 24-bit mode is dropped along
    // with the 8-bit one and the device has none left.
    noModes.modes = {{640, 480, 8, 60, 0, 0}, {1024, 768, 24, 60, 0, 0}};
    EXPECT_EQ(Enumerate({noModes}), kDX7Fail);
    EXPECT_EQ(CDeviceEnumerator::GetEnumeratedCount(), 1);
    EXPECT_EQ(Chosen(), "none");

    auto refuseHardware = [](const DX7DriverCaps&, const DX7DeviceDesc& desc) {
        return (desc.devCaps & kDevCapsHwRasterization) ? kDX7Fail : kDX7Ok;
    };
    EXPECT_EQ(Enumerate({Primary({Hal(), Rgb()})}, refuseHardware), kDX7Ok);
    EXPECT_EQ(Chosen(), "RGB Emulation");
}

TEST_F(DeviceEnumeratorTest, StereoAndNoFullScreenMode)
{
    DX7Driver driver = Primary({Hal()});
    driver.modes = {{1024, 768, 32, 60, 0, kSurfaceCaps2StereoLeft}};
    ASSERT_EQ(Enumerate({driver}), kDX7Ok);
    const CDeviceRecord& record = m_Enumerator->GetAcceptedRecords()[0];
    EXPECT_EQ(record.stereoCompatible, 1);
    // With no 640x480x16 mode the full-screen mode keeps its default value and the index stays 0.
    EXPECT_EQ(record.fullScreenMode, DX7DisplayMode());
    EXPECT_EQ(record.currentMode, 0u);
}

TEST_F(DeviceEnumeratorTest, FailuresOfTheLayerAndOfDrivers)
{
    SetDX7System(nullptr);
    CDeviceEnumerator none;
    EXPECT_EQ(none.Enumerate({}), kDX7Fail);
    // A null record is reported as a bad argument even though there is also nothing to select.
    EXPECT_EQ(none.SelectDevice(nullptr, 0), kDX7InvalidArg);

    DX7Driver broken = Primary({TnLHal()});
    broken.createFails = true;
    DX7Driver noDirect3D = Primary({TnLHal()});
    noDirect3D.noDirect3D = true;
    // Both failing drivers offer a T&L device, which would outrank RGB, so picking RGB shows that
    // they were skipped and the walk went on.
    EXPECT_EQ(Enumerate({broken, noDirect3D, Primary({Rgb()})}), kDX7Ok);
    EXPECT_EQ(Chosen(), "RGB Emulation");

    // Without the driver-creation entry the walk stops before any driver.
    SetDX7System(std::make_shared<CFakeDX7System>(std::vector<DX7Driver>{Primary({Hal()})}, false));
    CDeviceEnumerator stopped;
    EXPECT_EQ(stopped.Enumerate({}), kDX7Fail);
    // The fixture's enumerator had already counted devices, so 0 also shows that the static count
    // starts over.
    EXPECT_EQ(CDeviceEnumerator::GetEnumeratedCount(), 0);
}

TEST_F(DeviceEnumeratorTest, TheListHoldsTwentyAndASecondEnumerationAppends)
{
    std::vector<DX7Device> many(25, Hal());
    ASSERT_EQ(Enumerate({Primary(many)}), kDX7Ok);
    EXPECT_EQ(CDeviceEnumerator::GetEnumeratedCount(), 25);
    EXPECT_EQ(CDeviceEnumerator::GetAcceptedCount(), 20);

    ASSERT_EQ(Enumerate({Primary({Hal(), Hal()})}), kDX7Ok);
    // Called directly because the fixture's helper would build a new enumerator; on the same one
    // the lists add up, 2 + 2 = 4.
    ASSERT_EQ(m_Enumerator->Enumerate({}), kDX7Ok);
    EXPECT_EQ(CDeviceEnumerator::GetAcceptedCount(), 4);
    EXPECT_EQ(m_Enumerator->GetAcceptedRecords().size(), 4u);
}

TEST_F(DeviceEnumeratorTest, AChosenRecordIsACopyThatLaterEnumerationsLeaveAlone)
{
    ASSERT_EQ(Enumerate({Primary({TnLHal()})}), kDX7Ok);
    CDeviceRecord chosen;
    ASSERT_EQ(m_Enumerator->SelectDevice(&chosen, 0), kDX7Ok);
    m_Enumerator.reset();  // frees the shared mode lists

    ASSERT_EQ(Enumerate({Primary({Rgb()})}), kDX7Ok);
    EXPECT_EQ(std::string(chosen.name), "Direct3D T&L HAL");
    EXPECT_EQ(chosen.ModeCount(), 3u);
    EXPECT_EQ(*chosen.DeviceGUIDPointer(), kTnLHalDeviceGuid);
    EXPECT_EQ(chosen.DriverGUIDPointer(), nullptr);
    const CDeviceRecord copy = chosen;
    // The pointer must lead into the copy itself; one carried over from the source would dangle
    // once that record is gone.
    EXPECT_EQ(copy.DeviceGUIDPointer(), &copy.deviceGUID);
}

TEST_F(DeviceEnumeratorTest, RecordsCarryTheDriverIdentityAndTheSystemVersion)
{
    DX7Driver driver = Primary({Hal()});
    driver.fileVersion[0] = 6;
    driver.fileVersion[3] = 4523;
    ASSERT_EQ(Enumerate({driver}), kDX7Ok);
    const CDeviceRecord& record = m_Enumerator->GetAcceptedRecords()[0];
    EXPECT_EQ(record.identifier.vendorId, 0x10DEu);
    EXPECT_EQ(record.driverVersion[0], 6);
    EXPECT_EQ(record.driverVersion[3], 4523);
    EXPECT_EQ(record.osVersion.platformId, kOSPlatformLinux);
    EXPECT_EQ(record.osVersion.size, 148u);
}

TEST(ZBufferFormatTest, TheFirstFormatOfTheAskedDepthIsCopiedWhole)
{
    DX7PixelFormat z16;
    z16.flags = kPixelFormatZBuffer;
    z16.zBufferBitDepth = 16;
    z16.zBitMask = 0xFFFF;
    DX7PixelFormat z24s8 = z16;
    z24s8.flags |= kPixelFormatStencil;
    z24s8.zBufferBitDepth = 32;
    z24s8.stencilBitDepth = 8;
    // Same depth of 32 as z24s8 but no stencil bits, so the result tells which of the two was
    // taken.
    DX7PixelFormat z32 = z24s8;
    z32.stencilBitDepth = 0;
    DX7Driver driver = Primary({Rgb(), Hal()});
    driver.devices[1].zBufferFormats = {z16, z24s8, z32};

    DX7PixelFormat asked;
    asked.zBufferBitDepth = 32;
    EXPECT_EQ(FindZBufferFormat(&driver, kHalDeviceGuid, asked), kDX7Ok);
    EXPECT_EQ(asked, z24s8);

    DX7PixelFormat missing;
    missing.zBufferBitDepth = 24;
    // No match still returns success and leaves the request unchanged, so a caller must look at
    // the format, not the result.
    EXPECT_EQ(FindZBufferFormat(&driver, kHalDeviceGuid, missing), kDX7Ok);
    EXPECT_EQ(missing, DX7PixelFormat{.zBufferBitDepth = 24});
    DX7PixelFormat otherDevice;
    otherDevice.zBufferBitDepth = 16;
    // The 16-bit format belongs to the HAL device only, so the lookup must go by device GUID and
    // not take it from a neighbour.
    EXPECT_EQ(FindZBufferFormat(&driver, kRgbDeviceGuid, otherDevice), kDX7Ok);
    EXPECT_EQ(otherDevice.zBitMask, 0u);
    EXPECT_EQ(FindZBufferFormat(nullptr, kHalDeviceGuid, otherDevice), kDX7Fail);
}

TEST(OSVersionTest, ReleaseNumbersAreReadFromTheFront)
{
    struct Case {
        const char* release;
        uint32_t major, minor, build;
    };
    // Parsing stops after three numbers, so the 18 in the first row is ignored. A number too large
    // is held at UINT32_MAX and the next one is still read.
    const Case cases[] = {{"6.1.0-18-amd64", 6, 1, 0},
                          {"5.15", 5, 15, 0},
                          {"", 0, 0, 0},
                          {"abc", 0, 0, 0},
                          {"4.19.260", 4, 19, 260},
                          {"99999999999.1", UINT32_MAX, 1, 0}};
    for (const Case& test : cases) {
        // Starting from 7 shows that missing parts are written as 0 rather than left alone.
        uint32_t major = 7, minor = 7, build = 7;
        ParseReleaseNumbers(test.release, major, minor, build);
        EXPECT_EQ(major, test.major) << test.release;
        EXPECT_EQ(minor, test.minor) << test.release;
        EXPECT_EQ(build, test.build) << test.release;
    }
}

}  // namespace
