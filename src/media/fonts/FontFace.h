// One FreeType face opened from a font file or from font bytes, with a
// character size and the glyphs of the current text. Every operation is safe
// on a face that is not open: its size is refused and its text has no glyphs.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/text/CString.h"
#include "media/fonts/Glyph.h"

struct FT_FaceRec_;

class CFontFace {
public:
    // Texts longer than this (after tabs become spaces) are refused: layout
    // and wrapping must stay bounded whatever a script sets.
    static constexpr int32_t kMaxTextLength = 32768;

    CFontFace() = default;
    CFontFace(const CFontFace&) = delete;
    CFontFace& operator=(const CFontFace&) = delete;
    virtual ~CFontFace();

    // Keeps a copy of the bytes and opens the face from it; false when it does
    // not open or has no Unicode map.
    bool OpenFromMemory(const uint8_t* bytes, int32_t count, int32_t faceIndex);
    // Opens the face of a font file; false when it does not open or has none
    // of a Unicode map, a Windows Big5, GBK or symbol map (in that order).
    bool OpenFromFile(const CString& path, int32_t faceIndex);
    bool IsOpen() const { return m_Face != nullptr; }

    // Character size = points x 64, truncated, at 96 dpi; the metrics box
    // becomes 0, descender, largest advance, ascender. False, and no glyphs
    // until a size is accepted, when the face is not open, the size is not
    // positive, its glyphs could pass the image cap or FreeType refuses it.
    bool SetSize(float points);
    int32_t GetCharSize() const { return m_CharSize; }

    // Stores the text with every tab as four spaces and builds its glyphs.
    // A glyph that does not load or is too large to draw, glyph images above
    // the image cap together, and a text above kMaxTextLength raise
    // 0x80004005; each leaves an empty text without glyphs.
    void SetText(const CString& text);
    const CString& GetText() const { return m_Text; }

    // The glyphs of the text, owned by the face (the layout places them).
    CGlyphList& GetGlyphs() { return m_Glyphs; }
    // The box of the size, widened by every glyph built.
    const CGlyphBox& GetMetricsBox() const { return m_Metrics; }

    bool HasKerning() const;
    // The default pair kerning in whole pixels; 0 without kerning.
    int32_t GetKerning(int32_t leftIndex, int32_t rightIndex) const;

    void SetName(const CString& name) { m_Name = name; }
    const CString& GetName() const { return m_Name; }
    const CString& GetPath() const { return m_Path; }
    int32_t GetFaceIndex() const { return m_FaceIndex; }

private:
    void Close();
    // Unicode; else, when windowsMaps, the first Windows Big5, GBK or symbol map.
    bool SelectCharmap(bool windowsMaps);
    void BuildGlyphs();
    // Adds the glyph's image size to imageBytes.
    CGlyph* BuildGlyph(uint16_t charCode, int64_t& imageBytes);

    FT_FaceRec_* m_Face = nullptr;
    CGlyphBox m_Metrics;
    CString m_Text;
    CGlyphList m_Glyphs;
    int32_t m_CharSize = 0;
    bool m_Sized = false;
    std::unique_ptr<uint8_t[]> m_Bytes;
    int32_t m_ByteCount = 0;
    CString m_Name;
    CString m_Path;
    int32_t m_FaceIndex = 0;
};
