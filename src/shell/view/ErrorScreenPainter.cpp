#include "shell/view/ErrorScreenPainter.h"

#include <algorithm>
#include <mutex>

#include "foundation/errors/ZVException.h"
#include "media/fonts/FontCatalogue.h"
#include "media/fonts/FontFace.h"
#include "media/fonts/TextLayout.h"

namespace {

// The splash picture: the program's name on its dark blue, with a thin rule.
constexpr int32_t kSplashWidth = 240;
constexpr int32_t kSplashHeight = 64;
constexpr COLORREF kSplashBackground = 0x00402010;  // RGB 16, 32, 64
constexpr COLORREF kSplashRule = 0x00C08040;        // RGB 64, 128, 192
constexpr int32_t kSplashTitleHeight = 28;

void Fill(CViewImage& image, const CWindowRect& rect, COLORREF colour)
{
    const int32_t left = std::max(0, rect.left);
    const int32_t top = std::max(0, rect.top);
    const int32_t right = std::min(image.width, rect.right);
    const int32_t bottom = std::min(image.height, rect.bottom);
    const uint8_t pixel[4] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), 0xFF};
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x)
            std::copy(pixel, pixel + 4, &image.bgra[(static_cast<size_t>(y) * image.width + x) * 4]);
}

// Copies source with its top-left corner at (x0, y0); what falls outside is dropped.
void Copy(CViewImage& target, const CViewImage& source, int32_t x0, int32_t y0)
{
    for (int32_t y = 0; y < source.height; ++y) {
        const int32_t ty = y0 + y;
        if (ty < 0 || ty >= target.height)
            continue;
        for (int32_t x = 0; x < source.width; ++x) {
            const int32_t tx = x0 + x;
            if (tx < 0 || tx >= target.width)
                continue;
            const uint8_t* from = &source.bgra[(static_cast<size_t>(y) * source.width + x) * 4];
            std::copy(from, from + 4, &target.bgra[(static_cast<size_t>(ty) * target.width + tx) * 4]);
        }
    }
}

CColor ColourOf(COLORREF colour)
{
    return CColor(float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                  float((colour >> 16) & 0xFF) / 255.0f, 1.0f);
}

// Every line feed breaks a line here, as in a dialog's text; the layout
// takes two in a row as one break, so a blank line gets a space.
CString KeepBlankLines(const CString& text)
{
    CString kept;
    char16_t previous = 0;
    for (const char16_t c : text.ToU16String()) {
        if (c == u'\n' && previous == u'\n')
            kept.AppendWideChar(u' ');
        kept.AppendWideChar(c);
        previous = c;
    }
    return kept;
}

// False when the title could not be drawn.
bool MakeSplash(CViewImage& splash)
{
    splash = CViewImage(kSplashWidth, kSplashHeight);
    Fill(splash, {0, 0, kSplashWidth, kSplashHeight}, kSplashBackground);
    const bool titled = DrawWrappedText(splash, {0, 10, kSplashWidth, 10 + kSplashTitleHeight + 8},
                                        CString(u"ZMPlayer"), kSplashBackground, kSplashTitleHeight);
    Fill(splash, {40, kSplashHeight - 14, kSplashWidth - 40, kSplashHeight - 12}, kSplashRule);
    return titled;
}

}  // namespace

CErrorScreenLayout LayoutErrorScreen(int32_t width, int32_t height, int32_t splashWidth, int32_t splashHeight)
{
    CErrorScreenLayout layout;
    layout.splashX = width / 2 - splashWidth / 2;
    layout.splashY = height / 2 - splashHeight / 2;
    layout.splashFits = splashWidth < width && splashHeight < height;
    layout.text.left = 10;
    layout.text.top = layout.splashFits ? layout.splashY + splashHeight + 8 : 8;
    layout.text.right = width - 10;
    layout.text.bottom = height - 10;
    return layout;
}

bool DrawWrappedText(CViewImage& image, const CWindowRect& rect, const CString& text, COLORREF background,
                     int32_t pixelHeight)
{
    const CWindowRect clipped{std::max(0, rect.left), std::max(0, rect.top), std::min(image.width, rect.right),
                              std::min(image.height, rect.bottom)};
    if (text.IsEmpty() || clipped.Width() <= 0 || clipped.Height() <= 0)
        return true;
    CString path;
    int32_t faceIndex = 0;
    CFontFace face;
    try {
        if (!GetDefaultFontFile(path, faceIndex) || !face.OpenFromFile(path, faceIndex))
            return false;
        // Pixels at 96 dots per inch.
        if (!face.SetSize(float(pixelHeight) * 72.0f / 96.0f))
            return false;
        face.SetText(KeepBlankLines(text));
        CWrappedTextLayout layout(&face);
        layout.SetTextType(1);
        layout.SetViewportSize(clipped.Width(), clipped.Height());
        layout.SetBoxWidth(1.0f);
        layout.SetBoxHeight(1.0f);
        layout.SetHorzAlign(1);
        layout.SetVertAlign(0);
        layout.SetUseBackColor(true);
        layout.SetBackColor(ColourOf(background));
        layout.SetTextColor(CColor(1.0f, 1.0f, 1.0f, 1.0f));
        const uint8_t* canvas = layout.Render();
        const int32_t canvasWidth = layout.GetImageWidth();
        const int32_t width = std::min(clipped.Width(), canvasWidth);
        const int32_t height = std::min(clipped.Height(), layout.GetImageHeight());
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* from = canvas + (static_cast<size_t>(y) * canvasWidth + x) * 4;
                uint8_t* to = &image.bgra[(static_cast<size_t>(clipped.top + y) * image.width + clipped.left + x) * 4];
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
                to[3] = 0xFF;
            }
        }
    } catch (const CZVExceptionClass&) {
        // A text the rasteriser refuses leaves the background alone.
        return false;
    }
    return true;
}

CViewImage PaintViewBackground(const CViewBackground& background)
{
    CViewImage image(std::max(0, background.width), std::max(0, background.height));
    const CWindowRect all{0, 0, image.width, image.height};
    if (!background.error) {
        Fill(image, all, background.borderColorSet ? background.borderColor : background.backgroundColor);
        return image;
    }
    Fill(image, all, background.backgroundColor);
    const int32_t splashWidth = background.splash ? background.splash->width : 0;
    const int32_t splashHeight = background.splash ? background.splash->height : 0;
    const CErrorScreenLayout layout = LayoutErrorScreen(image.width, image.height, splashWidth, splashHeight);
    if (background.splash && layout.splashFits)
        Copy(image, *background.splash, layout.splashX, layout.splashY);
    DrawWrappedText(image, layout.text, background.text, background.backgroundColor, kErrorTextHeight);
    return image;
}

const CViewImage& GetSplashImage()
{
    // Every view's frame thread may ask; the picture is made under the lock
    // and never changes once titled, so a reference to it stays valid.
    static std::mutex lock;
    static CViewImage titled;
    static bool done = false;
    static CViewImage untitled;
    std::lock_guard hold(lock);
    if (done)
        return titled;
    CViewImage splash;
    if (MakeSplash(splash)) {
        titled = std::move(splash);
        done = true;
        return titled;
    }
    // Without a face yet: the same picture without its title every time,
    // kept apart from the titled one, which a later call may make.
    if (untitled.bgra.empty())
        untitled = std::move(splash);
    return untitled;
}
