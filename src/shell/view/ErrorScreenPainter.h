// Paints what a player view shows while no presentation is: the border or
// background colour, and on an error the splash picture above the error text,
// white on the background colour, centred and wrapped in the text rectangle.
// Everything is drawn by our own text rasteriser into a picture the window
// backend only copies to the screen.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"
#include "shell/app/ViewImage.h"
#include "shell/app/WindowBackend.h"

// Colours here are 0x00BBGGRR, as the frame's options and the player give them.
using COLORREF = uint32_t;

struct CErrorScreenLayout {
    int32_t splashX = 0;
    int32_t splashY = 0;
    // The splash is drawn only when it is smaller than the view both ways.
    bool splashFits = false;
    CWindowRect text;
};

// The splash centred in a view of width x height, the text below it (or from
// the top when the splash does not fit), 10 pixels in from the sides and
// bottom; integer halves truncate toward zero.
CErrorScreenLayout LayoutErrorScreen(int32_t width, int32_t height, int32_t splashWidth, int32_t splashHeight);

struct CViewBackground {
    int32_t width = 0;
    int32_t height = 0;
    bool error = false;
    bool borderColorSet = false;
    COLORREF borderColor = 0;
    COLORREF backgroundColor = 0;
    // Shown on an error when it fits; may be null.
    const CViewImage* splash = nullptr;
    // Drawn on an error; an empty text draws nothing.
    CString text;
};

// The text's pixel height (a 14-pixel sans-serif face, as the screen was designed for).
inline constexpr int32_t kErrorTextHeight = 14;

CViewImage PaintViewBackground(const CViewBackground& background);

// The program's splash picture, drawn here rather than loaded: its pixel
// (0, 0) gives the error screen its background colour. Kept once its title
// could be drawn (the desktop's fonts may be found only later).
const CViewImage& GetSplashImage();

// Draws the text white on the background colour, centred and wrapped within
// the rectangle of the image, with the default face at pixelHeight. Nothing
// is drawn when no face opens: false then.
bool DrawWrappedText(CViewImage& image, const CWindowRect& rect, const CString& text, COLORREF background,
                     int32_t pixelHeight);
