/*
 * These tests cover the choice of a supported texture format, the adjustment of texture sizes to a
 * device's limits, and the one-time filling of the record both rely on. That record is static and
 * shared, so the fixture writes it directly for a test and empties it afterwards. The last test
 * fills it through a fake device instead, from several threads at once.
 */
#include "render/dx7/DX7TextureType.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/errors/ZVException.h"
#include "render/dx7/D3DXStandIn.h"

namespace {

// A step that returns normally gives 0, which lets a test expect a given error in a single
// comparison.
uint32_t FailureCode(const std::function<void()>& step)
{
    try {
        step();
    } catch (const CZVExceptionClass& e) {
        return e.GetCode();
    }
    return 0;
}

// Resetting after each test matters because the record would otherwise carry over: the test of
// queries before initialisation needs to find it empty.
class DX7TextureTypeTest : public ::testing::Test {
protected:
    void TearDown() override { DX7TextureType::ResetForTest(); }
    // Replaces the whole record, so formats from an earlier call do not linger. The codes index a
    // table of 23 entries and must lie between 0 and 22.
    void Offer(std::initializer_list<int32_t> codes, uint32_t textureCaps = 0, uint32_t minSide = 1,
               uint32_t maxSide = 2048)
    {
        bool supported[23] = {};
        for (int32_t code : codes)
            supported[code] = true;
        DX7DeviceDesc desc;
        desc.triCaps.textureCaps = textureCaps;
        desc.minTextureWidth = desc.minTextureHeight = minSide;
        desc.maxTextureWidth = desc.maxTextureHeight = maxSide;
        DX7TextureType::SetForTest(supported, desc);
    }
    // The choice is written back into the format that was passed in. When nothing fits, the
    // exception passes through to the caller.
    int32_t Chosen(int32_t requested)
    {
        ImagePixelFormat format;
        format.formatCode = requested;
        DX7TextureType::ChooseSupportedFormat(format);
        return format.formatCode;
    }
};

TEST_F(DX7TextureTypeTest, FallbackRowsPickTheFirstSupportedNonCompressedCandidate)
{
    Offer({kSFA8R8G8B8, kSFA4R4G4B4, kSFDXT5});
    EXPECT_EQ(Chosen(kSFA8R8G8B8), kSFA8R8G8B8);
    // With the requested format absent, the order of its fallback row decides: both A4R4G4B4 and
    // A1R5G5B5 are offered, and A4R4G4B4 wins.
    Offer({kSFA4R4G4B4, kSFA1R5G5B5, kSFDXT5});
    EXPECT_EQ(Chosen(kSFA8R8G8B8), kSFA4R4G4B4);
    Offer({kSFR5G6B5, kSFX8R8G8B8});
    EXPECT_EQ(Chosen(kSFR8G8B8), kSFX8R8G8B8);
    EXPECT_EQ(Chosen(kSFX8R8G8B8), kSFX8R8G8B8);
    Offer({kSFA8L8});
    EXPECT_EQ(Chosen(kSFA8), kSFA8L8);
    // Only compressed formats are offered. A8R8G8B8 finds no usable candidate among them, while L8
    // fails with a different code.
    Offer({kSFDXT1, kSFDXT3, kSFDXT5});
    EXPECT_EQ(FailureCode([&] { Chosen(kSFA8R8G8B8); }), DX7TextureType::kErrorNoFormat);
    EXPECT_EQ(FailureCode([&] { Chosen(kSFL8); }), DX7TextureType::kErrorNoFallback);
}

TEST_F(DX7TextureTypeTest, CodesOutOfRangeAndQueriesBeforeInitialisationFail)
{
    // Code 2 is in range, as the later query shows; it fails here because nothing has filled the
    // record yet.
    EXPECT_EQ(FailureCode([] { DX7TextureType::IsSupported(2); }), DX7TextureType::kErrorCode);
    Offer({2});
    // 23 is one past the last entry of the table.
    EXPECT_EQ(FailureCode([] { DX7TextureType::IsSupported(23); }), DX7TextureType::kErrorCode);
    EXPECT_EQ(FailureCode([] { DX7TextureType::IsSupported(-1); }), DX7TextureType::kErrorCode);
    EXPECT_TRUE(DX7TextureType::IsSupported(2));
    EXPECT_FALSE(DX7TextureType::IsSupported(0));
}

TEST_F(DX7TextureTypeTest, SizesFollowTheDeviceRules)
{
    struct Case {
        uint32_t caps;
        int32_t width, height, mode;
        int32_t wantWidth, wantHeight;
    };
    const uint32_t pow2 = DX7TextureType::kTextureCapsPow2;
    const uint32_t square = DX7TextureType::kTextureCapsSquareOnly;
    // In the square row the shorter side grows to the longer, 64 to 256. In the last row 4000
    // would round up to 4096, which the maximum holds to 2048, while 8 is already a power of two
    // and stays.
    const Case cases[] = {
        {pow2, 300, 600, 2, 512, 512},    // up to 512 rounds up, above rounds down
        {pow2, 600, 513, 1, 1024, 1024},  // mode 1 rounds up
        {pow2, 600, 300, 0, 512, 256},    // mode 0 rounds down
        {square, 256, 64, 2, 256, 256},   // square only
        {0, 30, 2, 2, 32, 4},             // a multiple of 4
        {pow2, 4000, 8, 1, 2048, 8},      // clamped to the maximum
    };
    for (const Case& c : cases) {
        Offer({2}, c.caps, 1, 2048);
        // The sizes are adjusted in place, so copies keep the case's own values for the messages.
        int32_t width = c.width, height = c.height;
        DX7TextureType::AdjustSize(width, height, c.mode);
        EXPECT_EQ(width, c.wantWidth) << c.width << "x" << c.height << " mode " << c.mode;
        EXPECT_EQ(height, c.wantHeight) << c.width << "x" << c.height << " mode " << c.mode;
    }
    // With a minimum side of 16 and no other rule set, both 4 and 8 are raised to 16.
    Offer({2}, 0, 16, 2048);
    int32_t width = 4, height = 8;
    DX7TextureType::AdjustSize(width, height, 2);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 16);
    EXPECT_EQ(DX7TextureType::RoundUpToPowerOfTwo(0), 1);
    EXPECT_EQ(DX7TextureType::RoundDownToPowerOfTwo(513), 512);
    // 1 << 30 is the largest power of two a signed 32-bit integer holds, so one more has nothing
    // to round up to and must fail instead of overflowing.
    EXPECT_EQ(FailureCode([] { DX7TextureType::RoundUpToPowerOfTwo((1 << 30) + 1); }),
              DX7TextureType::kErrorPowerOfTwo);
    // DXT1 stores blocks of 4 x 4 pixels in 8 bytes, half a byte a pixel, so no whole number can
    // be returned.
    EXPECT_EQ(FailureCode([] { DX7TextureType::BytesPerPixel(kSFDXT1); }), DX7TextureType::kErrorPowerOfTwo);
}

// A device that lists formats and counts how often it was asked.
class CFormatDevice final : public IDX7Device {
public:
    DX7Result GetCaps(DX7DeviceDesc& desc) override
    {
        desc = DX7DeviceDesc();
        desc.maxTextureWidth = desc.maxTextureHeight = 1024;
        return kDDOk;
    }
    // Stops as soon as the callback returns false, as the real enumeration does.
    DX7Result EnumTextureFormats(const std::function<bool(const DX7PixelFormat&)>& each) override
    {
        ++enumerations;
        for (int32_t code : {kSFA8R8G8B8, kSFR5G6B5}) {
            DX7PixelFormat format;
            D3DXMakeDDPixelFormat(code, format);
            if (!each(format))
                break;
        }
        return kDDOk;
    }
    // From here on the methods only complete the interface: they report success and leave their
    // output parameters untouched.
    DX7Result SetRenderTarget(std::shared_ptr<IDX7Surface>, uint32_t) override { return kDDOk; }
    DX7Result BeginScene() override { return kDDOk; }
    DX7Result EndScene() override { return kDDOk; }
    DX7Result Clear(uint32_t, const CPixelRect*, uint32_t, uint32_t, float, uint32_t) override { return kDDOk; }
    DX7Result SetViewport(const DX7Viewport&) override { return kDDOk; }
    DX7Result GetViewport(DX7Viewport&) override { return kDDOk; }
    DX7Result SetTransform(DX7TransformState, const float*) override { return kDDOk; }
    DX7Result GetTransform(DX7TransformState, float*) override { return kDDOk; }
    DX7Result SetRenderState(uint32_t, uint32_t) override { return kDDOk; }
    DX7Result GetRenderState(uint32_t, uint32_t&) override { return kDDOk; }
    DX7Result SetTextureStageState(uint32_t, uint32_t, uint32_t) override { return kDDOk; }
    DX7Result GetTextureStageState(uint32_t, uint32_t, uint32_t&) override { return kDDOk; }
    DX7Result SetTexture(uint32_t, std::shared_ptr<IDX7Surface>) override { return kDDOk; }
    DX7Result SetLight(uint32_t, const DX7Light&) override { return kDDOk; }
    DX7Result LightEnable(uint32_t, bool) override { return kDDOk; }
    DX7Result GetLightEnable(uint32_t, bool&) override { return kDDOk; }
    DX7Result SetMaterial(const DX7Material&) override { return kDDOk; }
    DX7Result DrawPrimitive(DX7Primitive, uint32_t, const void*, uint32_t, uint32_t) override { return kDDOk; }
    DX7Result DrawIndexedPrimitive(DX7Primitive, uint32_t, const void*, uint32_t, const uint16_t*, uint32_t,
                                   uint32_t) override
    {
        return kDDOk;
    }
    DX7Result DrawIndexedPrimitiveVB(DX7Primitive, IDX7VertexBuffer&, uint32_t, uint32_t, const uint16_t*, uint32_t,
                                     uint32_t) override
    {
        return kDDOk;
    }
    // Atomic, because several threads could enumerate at once if the filling were not guarded, and
    // the count must then still be right.
    std::atomic<int> enumerations{0};
};

// Contexts on several control threads may initialise at once: the record is
// filled by one of them, and every reader sees it whole.
TEST_F(DX7TextureTypeTest, TheRecordIsFilledOnceWhenSeveralDevicesInitialiseAtOnce)
{
    CFormatDevice device;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            // Each thread queries right after its own call, so one that did not fill the record
            // must still find it complete when Initialize returns.
            DX7TextureType::Initialize(&device);
            EXPECT_TRUE(DX7TextureType::IsSupported(kSFA8R8G8B8));
            EXPECT_EQ(DX7TextureType::GetDeviceDesc().maxTextureWidth, 1024u);
        });
    for (std::thread& thread : threads)
        thread.join();
    // One enumeration for four calls. It is read after the joins, when no thread can add to it.
    EXPECT_EQ(device.enumerations.load(), 1);
    EXPECT_TRUE(DX7TextureType::IsSupported(kSFR5G6B5));
    EXPECT_FALSE(DX7TextureType::IsSupported(kSFA4R4G4B4));
    // The record must be empty again, so that the null device meets an initialisation that still
    // has work to do.
    DX7TextureType::ResetForTest();
    EXPECT_EQ(FailureCode([] { DX7TextureType::Initialize(nullptr); }), DX7TextureType::kErrorNoDevice);
}

}  // namespace
