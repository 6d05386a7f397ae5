/*
 * Tests the image wrapper in two parts: plain properties, and the pixel calls that work on the
 * image's buffer. The properties run through a table of setter and getter pairs on one shared
 * image. The pixel test writes an image, reads it back, replaces it with a smaller one and reads
 * again, then repeats the pure read on a video.
 */
#include "components/wrappers/ImageInterface.h"

#include <gtest/gtest.h>

#include <functional>

#include "../ComponentDoubles.h"
#include "components/media/Image.h"
#include "components/media/Video.h"
#include "foundation/ThrownCode.h"
#include "properties/ids/PropertyTable.h"

namespace {

TEST(ImageInterface, PropertiesForwardToTheImagesMemento)
{
    CNullHost host;
    CImage image;
    image.Initialize(&host);
    IImage wrapper(&image);
    // Each getter's result is converted to double so that one comparison serves floats, integers
    // and flags. The values, such as 0.25 and 2.5, are exact in binary, so no tolerance is needed.
    const struct {
        int32_t id;
        std::function<void()> set;
        std::function<double()> get;
        double value;
    } cases[] = {
        {kPropertyPivotU, [&] { wrapper.SetPivotU(0.25f); }, [&] { return wrapper.GetPivotU(); }, 0.25},
        {kPropertyPivotV, [&] { wrapper.SetPivotV(0.5f); }, [&] { return wrapper.GetPivotV(); }, 0.5},
        {kPropertyPositionU, [&] { wrapper.SetPositionU(1.5f); }, [&] { return wrapper.GetPositionU(); }, 1.5},
        {kPropertyPositionV, [&] { wrapper.SetPositionV(2.5f); }, [&] { return wrapper.GetPositionV(); }, 2.5},
        {kPropertyScaleU, [&] { wrapper.SetScaleU(3.0f); }, [&] { return wrapper.GetScaleU(); }, 3.0},
        {kPropertyScaleV, [&] { wrapper.SetScaleV(4.0f); }, [&] { return wrapper.GetScaleV(); }, 4.0},
        {kPropertyMappingMode, [&] { wrapper.SetMappingMode(2); }, [&] { return wrapper.GetMappingMode(); }, 2},
        {kPropertyMappingType, [&] { wrapper.SetMappingType(8); }, [&] { return wrapper.GetMappingType(); }, 8},
        {kPropertyVisible, [&] { wrapper.SetVisible(false); }, [&] { return wrapper.GetVisible(); }, 0},
        {kPropertyMappingRotation, [&] { wrapper.SetRotation(45.0f); }, [&] { return wrapper.GetRotation(); }, 45},
        {kPropertyTilingModeHorz, [&] { wrapper.SetTilingModeHorz(1); }, [&] { return wrapper.GetTilingModeHorz(); },
         1},
        {kPropertyTilingModeVert, [&] { wrapper.SetTilingModeVert(3); }, [&] { return wrapper.GetTilingModeVert(); },
         3},
        {kPropertyOpacityPropagate, [&] { wrapper.SetOpacityPropagate(1); },
         [&] { return wrapper.GetOpacityPropagate(); }, 1},
    };
    for (const auto& c : cases) {
        c.set();
        EXPECT_EQ(c.get(), c.value) << c.id;
    }
    // Read from the image itself, so a wrapper that merely kept its own copies would fail. The
    // scale also had to survive the rows that ran after it.
    EXPECT_EQ(image.GetScaleV(), 4.0f);
    EXPECT_EQ(image.GetOpacityPropagate(), 1);
}

TEST(ImageInterface, PixelOperationsReachTheImagesBuffer)
{
    CNullHost host;
    CImage image;
    image.Initialize(&host);
    IImage wrapper(&image);
    ImagePixelFormat format;
    format.formatCode = kImageFormatRGBA;
    format.width = 2;
    format.height = 1;
    // Two pixels of four bytes make a row of 8 bytes, which is the whole pixel array.
    format.pitch = 8;
    const std::vector<uint8_t> pixels = {1, 1, 1, 255, 2, 2, 2, 255};
    wrapper.SetPixels(format, pixels.data(), true);
    std::vector<uint8_t> out;
    ImagePixelFormat outFormat;
    wrapper.GetPureBuffer(out, outFormat);
    EXPECT_EQ(out, pixels);
    // The test never sets this field in the format it passes; it comes back true from the last
    // argument of SetPixels.
    EXPECT_TRUE(outFormat.luminance);

    ImagePixelFormat raw = format;
    // One pixel with a pitch of 4 takes just the first four of the eight bytes, and the image's
    // width drops from 2 to 1.
    raw.width = 1;
    raw.pitch = 4;
    wrapper.WriteRawPixels(raw, pixels.data());
    wrapper.GetRawBuffer(out, outFormat);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 1, 1, 255}));
    EXPECT_EQ(image.GetImageBuffer()->GetWidth(), 1);

    // A video's image buffer holds frames only, no pure pixels.
    CVideo video;
    video.Initialize(&host);
    IImage videoWrapper(&video);
    // The call must return without throwing. The vector still holds four bytes from the raw read
    // above, so finding it empty shows that the call cleared it.
    EXPECT_EQ(ThrownCode([&] { videoWrapper.GetPureBuffer(out, outFormat); }), 0u);
    EXPECT_TRUE(out.empty());
}

}  // namespace
