// CText: loading the face, laying out and rasterising into the image buffer.
#include <memory>

#include "components/text/Text.h"
#include "foundation/errors/Log.h"
#include "foundation/errors/ZVException.h"
#include "foundation/math/FloatToInt.h"
#include "media/fonts/FontCache.h"
#include "media/fonts/FontCatalogue.h"
#include "media/fonts/FontFace.h"
#include "media/fonts/TextLayout.h"
#include "properties/commands/ActivationHost.h"

namespace {

// The face takes its size and text; both fail safely on a face that did not open.
void SizeAndText(CFontFace& face, float points, const CString& text)
{
    face.SetSize(points);
    face.SetText(text);
}

}  // namespace

void CText::ApplyTextToFont(const CString& text)
{
    try {
        m_Font->SetText(text);
    } catch (const CZVExceptionClass&) {
        // The next rasterisation loads the face again and reports the failure.
        m_FontDirty = true;
        m_RendererDirty = true;
    }
}

void CText::LoadFont(const CString& faceName, const CString& text, float points)
{
    m_Renderer.reset();
    m_Font = std::make_unique<CFontFace>();
    m_Font->SetName(faceName);
    IActivationHost* host = GetPresentation();
    CFontCache* cache = host ? host->GetFontCache() : nullptr;

    // The presentation's own fonts first.
    int32_t faceIndex = 0;
    if (cache)
        if (const CFontFileData* data = cache->Find(faceName, faceIndex, false))
            if (m_Font->OpenFromMemory(data->GetBytes(), data->GetSize(), faceIndex))
                return SizeAndText(*m_Font, points, text);
    // Then the installed fonts.
    CString path;
    if (FindCatalogueFontFile(faceName, path, faceIndex) && m_Font->OpenFromFile(path, faceIndex))
        return SizeAndText(*m_Font, points, text);
    // Then the presentation's default, and the default file when those bytes
    // do not open either.
    const uint8_t* bytes = nullptr;
    int32_t count = 0;
    if (cache && cache->GetDefaultFontBytes(bytes, count, faceIndex) && m_Font->OpenFromMemory(bytes, count, faceIndex))
        return SizeAndText(*m_Font, points, text);
    if (GetDefaultFontFile(path, faceIndex) && m_Font->OpenFromFile(path, faceIndex))
        return SizeAndText(*m_Font, points, text);
    // Nothing opens: the face stays closed and the text draws nothing.
}

void CText::PrepareRenderer()
{
    ZV_CHECK(m_Font, kErrorGeneric, "text laid out without a face");
    if (m_RendererDirty || !m_Renderer) {
        m_Renderer.reset();
        if (GetTextType() == 1 && GetWordWrap())
            m_Renderer = std::make_unique<CWrappedTextLayout>(m_Font.get());
        else
            m_Renderer = std::make_unique<CTextLayout>(m_Font.get());
        m_RendererDirty = false;
    }
    CFont& layout = *m_Renderer;
    layout.ClearLines();
    layout.SetViewportSize(FloatToInt(m_ViewportCache.Width()), FloatToInt(m_ViewportCache.Height()));
    layout.SetBoxWidth(GetBoxWidth());
    layout.SetBoxHeight(GetBoxHeight());
    layout.SetBackColor(m_BackColorCache);
    // Without a back colour the canvas is filled with the text colour and the
    // glyphs' coverage only adds to its alpha: the fill must be clear, or the
    // whole canvas would be as opaque as the text.
    CColor textColor = m_TextColorCache;
    const bool useBack = GetUseBackColor();
    if (!useBack)
        textColor.SetAlpha(0.0f);
    layout.SetTextColor(textColor);
    layout.SetUseBackColor(useBack);
    layout.SetHorzAlign(GetHorzAlign());
    layout.SetVertAlign(GetVertAlign());
    layout.SetHorzScroll(FloatToInt(GetHorzScroll()));
    layout.SetVertScroll(FloatToInt(GetVertScroll()));
    layout.SetLeading(FloatToInt(GetLeading()));
    layout.SetTracking(FloatToInt(GetTracking()));
    layout.SetTextType(GetTextType());
}

void CText::UpdateImage()
{
    if (m_ViewportCache.right - int64_t{m_ViewportCache.left} < 1 &&
        m_ViewportCache.bottom - int64_t{m_ViewportCache.top} < 1)
        return;
    if (!m_Font || m_FontDirty)
        LoadFont(GetFont(), GetTextString(), GetSize());
    PrepareRenderer();

    const uint8_t* pixels = m_Renderer->Render();
    ImagePixelFormat format;
    format.formatCode = kImageFormatRGBA;
    format.width = m_Renderer->GetImageWidth();
    format.height = m_Renderer->GetImageHeight();
    format.pitch = format.width * 4;
    if (CImageBuffer* buffer = m_ImageBuffer.Get())
        buffer->WriteRawPixels(format, pixels);

    m_TextWidth = static_cast<float>(m_Renderer->GetTextWidth());
    m_TextHeight = static_cast<float>(m_Renderer->GetTextHeight());
    m_Quad.TexWidth = format.width > 0 ? m_TextWidth / static_cast<float>(format.width) : 0.0f;
    m_Quad.TexHeight = format.height > 0 ? m_TextHeight / static_cast<float>(format.height) : 0.0f;
    m_FontDirty = false;
    m_ImageDirty = false;
    // The next rasterisation makes its layout anew.
    m_RendererDirty = true;
}

void CText::UpdateImageForWalk()
{
    try {
        UpdateImage();
    } catch (const CZVExceptionClass& failure) {
        // A damaged font or a canvas over the cap: an empty image until the
        // next change, so the failure is not met again every frame.
        ZV_LOG(LOG_SCENE, u"COMPONENT: Caught Zevro Exception: 0x%08lX%S%S",
               static_cast<unsigned long>(failure.GetCode()), failure.GetReason()[0] ? ": " : "", failure.GetReason());
        ReleaseRenderer();
        if (CImageBuffer* buffer = m_ImageBuffer.Get())
            buffer->WriteRawPixels(ImagePixelFormat{}, nullptr);
        m_TextWidth = 0.0f;
        m_TextHeight = 0.0f;
        m_Quad.TexWidth = 0.0f;
        m_Quad.TexHeight = 0.0f;
        m_FontDirty = false;
        m_ImageDirty = false;
        m_RendererDirty = true;
    }
}
