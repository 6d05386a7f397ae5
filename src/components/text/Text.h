// The text component: a positioned node that shows a string. The string is
// laid out with a TrueType face and rasterised into the text's image buffer,
// which renderers draw as one textured rectangle in the node's plane z = 0,
// facing the camera unless RenderStyle 2 orients it by the node.
//
// The work is lazy: property changes, a memento shared in, a new visible
// rectangle and colour changes only set flags, and the next walk (or a
// renderer that finds the image missing) lays out and rasterises once. A text
// left unchanged for ten walks gives its face and layout back.
//
// Faces come from the presentation's font cache, else the installed fonts,
// else the default font. Fonts are outside input: a face that does not open
// draws nothing, and a failure while laying out or rasterising leaves the
// image empty and is logged once, never failing the frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <sigc++/connection.h>

#include "components/node/Node.h"
#include "components/text/TextBufferHolder.h"
#include "components/traversal/RenderObject.h"
#include "foundation/math/Color.h"
#include "properties/attributes/Attribute.h"

class CFont;
class CFontFace;
struct CPickRequest;

class CText : public CNode, public CTextBufferHolder {
public:
    // The drawn rectangle in local units, then the texture extents.
    struct Quad {
        float Right = 0.0f;
        float Left = 0.0f;
        float Top = 0.0f;
        float Bottom = 0.0f;
        float TexWidth = 0.0f;   // laid-out width / image width
        float TexHeight = 0.0f;  // laid-out height / image height
    };

    CText();
    // A new text that shares the other's image buffer.
    CText(const CText& other);
    // The node state and the other's image buffer; nothing on itself.
    CText& operator=(const CText& other);
    ~CText() override;

    // The node's binding, listening to the new memento's changes.
    void Initialize(IActivationHost* host) override;
    // From another text, not itself: as the assignment. Other kinds are
    // ignored; null raises 0x800455F0.
    void Assign(const CAsset* other) override;
    // The node's walk, then the lazy cycle: the viewport and colour checks,
    // the image when dirty (or the release after ten idle walks), the
    // effective opacity, the texel scale and the rectangle, which becomes the
    // own box on the box stack.
    bool PreTraverse(CUpdateMessenger& context) override;
    IRenderObject* GetRenderItem() override { return &m_RenderItem; }
    // Every flag is set when the memento took the source.
    void SetMementoFrom(const CMemento* source) override;
    // Compares the new memento with the current one first (flags for what
    // differs), then listens to it.
    void ShareMemento(const CMementoPtr& memento) override;
    bool HasSharedBuffer() const override { return true; }
    CSharedBuffer* GetSharedBuffer() override { return m_ImageBuffer.Get(); }
    // Shares another text's image buffer.
    void ShareBufferFrom(CAsset* other, const CGUID& contentId) override;
    void MakeBufferUnique() { MakeUnique(); }
    // After the node's test, where the text or something below listens to the
    // mouse (or in client mode): the ray against the subtree box in the
    // text's own space; a nearer hit names the text.
    bool Pick(CPickRequest& query) override;
    void ReportMemory(CTrackedObject& record) override;

    // ---- The lazy cycle

    // The memento's change signal: which flags a property sets.
    void OnPropertyChanged(int propertyId);
    // Flags for the values in which the memento differs from the current one;
    // nothing when either is missing.
    void CompareMemento(const CMemento* memento);
    // Loads the face when needed, lays out and rasterises into the image
    // buffer and clears the flags. Nothing while the viewport is empty in
    // both directions. Failures are raised to the caller.
    void UpdateImage();
    void ReleaseRenderer();
    // Font and image dirty take the value; the layout is made anew.
    void SetDirty(bool dirty);

    float GetScale() const { return m_Scale; }
    bool IsFontDirty() const { return m_FontDirty; }
    bool IsImageDirty() const { return m_ImageDirty; }
    void SetImageDirty(bool dirty) { m_ImageDirty = dirty; }
    bool IsRendererDirty() const { return m_RendererDirty; }
    const Quad& GetQuad() const { return m_Quad; }
    float GetEffectiveOpacity() const { return m_EffectiveOpacity; }
    float GetTextWidth() const { return m_TextWidth; }
    float GetTextHeight() const { return m_TextHeight; }
    // Null until the first rasterisation and after a release.
    const CFontFace* GetFontFace() const { return m_Font.get(); }
    const CFont* GetRenderer() const { return m_Renderer.get(); }

    // ---- Properties (percent for Opacity)

    const float& GetOpacity() const override;
    void SetOpacity(float opacity) override;
    const CString& GetTextString() const;
    void SetTextString(const CString& text);
    const CString& GetFont() const;
    void SetFont(const CString& face);
    const bool& GetUseBackColor() const;
    void SetUseBackColor(bool use);
    const bool& GetAntialiased() const;
    void SetAntialiased(bool antialiased);
    const float& GetSize() const;
    void SetSize(float points);
    // Fractions of the visible rectangle's width and height.
    const float& GetBoxWidth() const;
    void SetBoxWidth(float fraction);
    const float& GetBoxHeight() const;
    void SetBoxHeight(float fraction);
    // The shared values: writes through them reach the text at its next walk.
    const CSharedColor& GetTextColor() const;
    void SetTextColor(const CSharedColor& color);
    const CSharedColor& GetBackColor() const;
    void SetBackColor(const CSharedColor& color);
    const bool& GetItalic() const;
    void SetItalic(bool italic);
    const bool& GetBold() const;
    void SetBold(bool bold);
    const bool& GetUnderline() const;
    void SetUnderline(bool underline);
    const bool& GetWordWrap() const;
    void SetWordWrap(bool wrap);
    const int32_t& GetHorzAlign() const;
    void SetHorzAlign(int32_t align);
    const int32_t& GetVertAlign() const;
    void SetVertAlign(int32_t align);
    const float& GetHorzScroll() const;
    void SetHorzScroll(float pixels);
    const float& GetVertScroll() const;
    void SetVertScroll(float pixels);
    const float& GetLeading() const;
    void SetLeading(float pixels);
    const float& GetTracking() const;
    void SetTracking(float pixels);
    const int32_t& GetTextType() const;
    void SetTextType(int32_t type);
    const int32_t& GetRenderStyle() const;
    void SetRenderStyle(int32_t style);
    const bool& GetConnectRemoteString() const;
    void SetConnectRemoteString(bool connect);
    const CString& GetRemoteStringSource() const;
    void SetRemoteStringSource(const CString& source);
    const CString& GetCachedTextString() const;
    void SetCachedTextString(const CString& text);

private:
    // Listens to the current memento (and no longer to an earlier one).
    void ConnectMemento();
    // A new visible rectangle sets image dirty.
    void CheckViewport(const CUpdateMessenger& context);
    void CheckColors();
    // Local units per texel at the node's depth.
    void ComputeScale(const CUpdateMessenger& context);
    // The rectangle from the laid-out size, the alignment and the scale.
    void UpdateBounds();
    // The text's string on the loaded face; a failure leaves the face to be
    // loaded again at the next rasterisation.
    void ApplyTextToFont(const CString& text);
    // A new face of the name from the first source that opens it.
    void LoadFont(const CString& faceName, const CString& text, float points);
    // A new layout when needed, with every setting handed over.
    void PrepareRenderer();
    // UpdateImage for the walk: a failure is logged, leaves an empty image
    // and clears the flags until the next change.
    void UpdateImageForWalk();

    CComponentRenderItem<CText, kRenderTagText> m_RenderItem{*this};
    std::unique_ptr<CFontFace> m_Font;
    std::unique_ptr<CFont> m_Renderer;
    CColor m_TextColorCache;
    CColor m_BackColorCache;
    bool m_FontDirty = true;
    bool m_ImageDirty = true;
    bool m_RendererDirty = true;
    std::vector<sigc::connection> m_Connections;
    CPixelRect m_ViewportCache;
    Quad m_Quad;
    float m_EffectiveOpacity = 0.0f;
    float m_TextWidth = 0.0f;
    float m_TextHeight = 0.0f;
    float m_Scale = 1.0f;
    int32_t m_IdleCount = 0;
};
