// The screen a view shows while no presentation is: painted by our own text
// rasteriser, checked pixel by pixel. ZM_ERROR_SCREEN_PNG names a file to
// write the painted error screen to, for a look at it.
#include "shell/view/ErrorScreenPainter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "foundation/settings/SystemFontLookup.h"
#include "platform/FontconfigFontLookup.h"
#include "zmfile/image/PngCodec.h"

namespace {

constexpr COLORREF kBlue = 0x00402010;  // RGB 16, 32, 64
constexpr uint32_t kBlueRgb = 0x102040;
constexpr uint32_t kWhiteRgb = 0xFFFFFF;

// The error text's face comes from the desktop's fonts, as in the program.
class ErrorScreenPainter : public testing::Test {
protected:
    void SetUp() override { SetSystemFontLookup(CreateFontconfigFontLookup()); }
    void TearDown() override { SetSystemFontLookup(nullptr); }
};

bool IsWhitish(uint32_t rgb)
{
    return ((rgb >> 16) & 0xFF) > 200 && ((rgb >> 8) & 0xFF) > 200 && (rgb & 0xFF) > 200;
}

// How many pixels of the rows [top, bottom) are nearly white.
int32_t WhitishPixels(const CViewImage& image, int32_t top, int32_t bottom, int32_t left = 0, int32_t right = -1)
{
    if (right < 0)
        right = image.width;
    int32_t count = 0;
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x)
            count += IsWhitish(image.RgbAt(x, y)) ? 1 : 0;
    return count;
}

TEST_F(ErrorScreenPainter, LayoutCentresTheSplashAndPutsTheTextBelowOrAtTheTop)
{
    struct Case {
        int32_t width, height, splashWidth, splashHeight;
        int32_t splashX, splashY;
        bool fits;
        int32_t textTop;
    };
    const Case cases[] = {
        {320, 240, 240, 64, 40, 88, true, 160}, {321, 241, 240, 64, 40, 88, true, 160},  // halves truncate
        {240, 240, 240, 64, 0, 88, false, 8},   // as wide as the splash: no room
        {320, 64, 240, 64, 40, 0, false, 8},    // as high
        {100, 50, 240, 64, -70, -7, false, 8},  // smaller than the splash
    };
    for (const Case& c : cases) {
        const CErrorScreenLayout layout = LayoutErrorScreen(c.width, c.height, c.splashWidth, c.splashHeight);
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(layout.splashX, c.splashX);
        EXPECT_EQ(layout.splashY, c.splashY);
        EXPECT_EQ(layout.splashFits, c.fits);
        EXPECT_EQ(layout.text.left, 10);
        EXPECT_EQ(layout.text.top, c.textTop);
        EXPECT_EQ(layout.text.right, c.width - 10);
        EXPECT_EQ(layout.text.bottom, c.height - 10);
    }
}

TEST_F(ErrorScreenPainter, AnErrorShowsTheSplashAndWhiteTextOnTheBackground)
{
    const CViewImage& splash = GetSplashImage();
    ASSERT_EQ(splash.RgbAt(0, 0), kBlueRgb);
    // The splash carries the program's name in white.
    EXPECT_GT(WhitishPixels(splash, 0, splash.height), 50);

    CViewBackground background;
    background.width = 400;
    background.height = 300;
    background.error = true;
    background.backgroundColor = kBlue;
    background.splash = &splash;
    background.text = CString(u"Failed to load the presentation file.\n\nClick here for additional information.");
    const CViewImage image = PaintViewBackground(background);
    ASSERT_EQ(image.width, 400);
    ASSERT_EQ(image.height, 300);
    if (const char* path = std::getenv("ZM_ERROR_SCREEN_PNG")) {
        std::vector<uint8_t> rgba(image.bgra);
        for (size_t i = 0; i < rgba.size(); i += 4)
            std::swap(rgba[i], rgba[i + 2]);
        const std::vector<uint8_t> png = EncodePngStream(rgba.data(), image.width, image.height, 4);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    }

    const CErrorScreenLayout layout = LayoutErrorScreen(400, 300, splash.width, splash.height);
    ASSERT_TRUE(layout.splashFits);
    // The splash sits where the layout puts it, pixel for pixel.
    for (int32_t y = 0; y < splash.height; y += 7)
        for (int32_t x = 0; x < splash.width; x += 5)
            ASSERT_EQ(image.RgbAt(layout.splashX + x, layout.splashY + y), splash.RgbAt(x, y)) << x << "," << y;
    // Above the splash and in the margins only the background.
    EXPECT_EQ(WhitishPixels(image, 0, layout.splashY), 0);
    EXPECT_EQ(image.RgbAt(5, 299), kBlueRgb);
    EXPECT_EQ(image.RgbAt(399, layout.text.top + 3), kBlueRgb);
    // The text starts below the splash: the first line (14 pixels) has white
    // pixels, the blank line after it none, the help line again some.
    const int32_t top = layout.text.top;
    EXPECT_GT(WhitishPixels(image, top, top + 18), 40);
    EXPECT_EQ(WhitishPixels(image, top + 19, top + 33), 0);
    EXPECT_GT(WhitishPixels(image, top + 34, top + 52), 40);
    // Centred: as much text left of the middle as right of it, give or take.
    const int32_t left = WhitishPixels(image, top, top + 18, 0, 200);
    const int32_t right = WhitishPixels(image, top, top + 18, 200, 400);
    EXPECT_NEAR(left, right, (left + right) / 5);
    // Pure white at the glyphs' cores.
    EXPECT_GT(WhitishPixels(image, top, top + 18), 0);
    bool pureWhite = false;
    for (int32_t y = top; y < top + 18 && !pureWhite; ++y)
        for (int32_t x = 0; x < 400 && !pureWhite; ++x)
            pureWhite = image.RgbAt(x, y) == kWhiteRgb;
    EXPECT_TRUE(pureWhite);
}

TEST_F(ErrorScreenPainter, ANarrowViewShowsOnlyTheTextFromTheTopAndLongTextWraps)
{
    CViewBackground background;
    background.width = 150;
    background.height = 120;
    background.error = true;
    background.backgroundColor = kBlue;
    background.splash = &GetSplashImage();
    background.text = CString(u"Failed to load the presentation file.");
    const CViewImage image = PaintViewBackground(background);
    // No splash: nothing above the text, which begins 8 pixels down.
    EXPECT_EQ(WhitishPixels(image, 0, 8), 0);
    EXPECT_GT(WhitishPixels(image, 8, 26), 20);
    // Wider than 130 pixels, the text wraps onto a second line.
    EXPECT_GT(WhitishPixels(image, 26, 44), 20);
    // Nothing in the side margins.
    EXPECT_EQ(WhitishPixels(image, 0, 120, 0, 10), 0);
    EXPECT_EQ(WhitishPixels(image, 0, 120, 140, 150), 0);
}

TEST_F(ErrorScreenPainter, WithoutAnErrorOnlyTheBorderOrBackgroundColourShows)
{
    CViewBackground background;
    background.width = 64;
    background.height = 48;
    background.backgroundColor = kBlue;
    background.splash = &GetSplashImage();
    background.text = CString(u"not drawn");
    CViewImage image = PaintViewBackground(background);
    EXPECT_EQ(WhitishPixels(image, 0, 48), 0);
    EXPECT_EQ(image.RgbAt(0, 0), kBlueRgb);
    EXPECT_EQ(image.RgbAt(63, 47), kBlueRgb);

    background.borderColorSet = true;
    background.borderColor = 0x000000FF;  // red
    image = PaintViewBackground(background);
    EXPECT_EQ(image.RgbAt(0, 0), 0xFF0000u);
    EXPECT_EQ(image.RgbAt(32, 24), 0xFF0000u);

    // An error with an empty text shows the background alone (and the splash).
    background.error = true;
    background.text = CString();
    background.splash = nullptr;
    image = PaintViewBackground(background);
    EXPECT_EQ(WhitishPixels(image, 0, 48), 0);
    EXPECT_EQ(image.RgbAt(32, 24), kBlueRgb);
}

}  // namespace
