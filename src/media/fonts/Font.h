// The text layout and rasteriser over one font face: the face's glyphs are
// broken into words and lines, measured (by the variant: CTextLayout or
// CWrappedTextLayout), aligned and drawn into a 32-bit canvas whose bytes are
// blue, green, red, alpha and whose rows run top down.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/Color.h"
#include "media/fonts/FontFace.h"
#include "media/fonts/GlyphLine.h"

class CFont {
public:
    // Texts that size themselves are at most this wide and high.
    static constexpr int32_t kMaxAutoWidth = 1024;
    static constexpr int32_t kMaxAutoHeight = 512;

    // The face is not owned and may be null (nothing is laid out then).
    explicit CFont(CFontFace* face);
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;
    virtual ~CFont();

    // Lays the face's current glyphs out and draws them; returns the canvas,
    // GetImageWidth x GetImageHeight pixels. A canvas above the image cap
    // raises 0x80004005 before anything is allocated.
    virtual const uint8_t* Render();
    // Deletes the lines of the last render.
    virtual void ClearLines();

    // The extents W and H that the box fractions apply to (the viewport).
    void SetViewportSize(int32_t width, int32_t height)
    {
        m_ViewportWidth = width;
        m_ViewportHeight = height;
    }
    void SetBoxWidth(float fraction) { m_BoxWidth = fraction; }
    void SetBoxHeight(float fraction) { m_BoxHeight = fraction; }
    void SetBackColor(const CColor& color) { m_BackColor = color; }
    void SetTextColor(const CColor& color) { m_TextColor = color; }
    void SetUseBackColor(bool use) { m_UseBackColor = use; }
    // 0 left, 1 centre, 2 right.
    void SetHorzAlign(int32_t align) { m_HorzAlign = align; }
    // 0 top, 1 centre, 2 bottom.
    void SetVertAlign(int32_t align) { m_VertAlign = align; }
    void SetHorzScroll(int32_t pixels) { m_HorzScroll = pixels; }
    void SetVertScroll(int32_t pixels) { m_VertScroll = pixels; }
    // Pixels added between lines.
    void SetLeading(int32_t pixels) { m_Leading = pixels; }
    // Pixels added before each glyph that follows another.
    void SetTracking(int32_t pixels) { m_Tracking = pixels; }
    // 0: the text sizes itself; otherwise a box of the viewport times the box fractions.
    void SetTextType(int32_t type) { m_TextType = type; }

    // The canvas of the last render.
    int32_t GetImageWidth() const { return m_CanvasWidth; }
    int32_t GetImageHeight() const { return m_CanvasHeight; }
    const uint8_t* GetCanvas() const { return m_Canvas.get(); }
    // The laid-out text's size: the box, or the text's own size when it sizes itself.
    int32_t GetTextWidth() const { return m_LayoutWidth; }
    int32_t GetTextHeight() const { return m_LayoutHeight; }
    const std::vector<CGlyphLine*>& GetLines() const { return m_Lines; }
    // Leading plus the face box's height.
    int32_t GetLineHeight() const;

protected:
    // The measuring step: places the lines and, for a text that sizes
    // itself, sets the layout size.
    virtual void Measure() = 0;
    // Gives line `index` its row, shows its glyphs and places its words from x = 0.
    void PlaceLine(CGlyphLine& line, size_t index) const;

    std::vector<CGlyphLine*> m_Lines;
    int32_t m_LayoutWidth = 256;
    int32_t m_LayoutHeight = 256;
    int32_t m_TextType = 0;

private:
    void BreakLines();
    void ApplyKerning(const CGlyph* previous, CGlyph& glyph) const;
    void Align();
    void PrepareCanvas();
    void Rasterise();

    CFontFace* m_Face;
    CGlyphBox m_FaceBox;
    int32_t m_CanvasWidth = 256;
    int32_t m_CanvasHeight = 256;
    int32_t m_ViewportWidth = 256;
    int32_t m_ViewportHeight = 256;
    int32_t m_HorzAlign = 0;
    int32_t m_VertAlign = 0;
    int32_t m_HorzScroll = 0;
    int32_t m_VertScroll = 0;
    int32_t m_Leading = 0;
    int32_t m_Tracking = 0;
    float m_BoxWidth = 0.0f;
    float m_BoxHeight = 0.0f;
    CColor m_BackColor;
    CColor m_TextColor;
    std::unique_ptr<uint8_t[]> m_Canvas;
    int64_t m_CanvasBytes = 0;  // size of the block, which is reused while large enough
    bool m_UseBackColor = false;
};
