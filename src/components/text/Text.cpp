// CText: life, copies, the memento and the properties.
#include "components/text/Text.h"

#include "components/asset/ComponentErrors.h"
#include "foundation/values/ComponentTypes.h"
#include "media/fonts/Font.h"
#include "media/fonts/FontFace.h"
#include "properties/ids/PropertyTable.h"

// The always-submit flag also climbs through CNode::PostTraverse into the ancestors'
// m_SubtreeAlwaysSubmit, so the render walk still reaches a text below a node whose box lies
// outside the frustum.
CText::CText() : CNode(GetComponentTypeName(kTypeText), kTypeText)
{
    // Submitted even when its box lies outside the frustum: billboards turn.
    SetAlwaysSubmit(true);
}

// Runs the default constructor, then takes only the image buffer. The node state is brought over
// by operator= through CNode::Assign, not here.
CText::CText(const CText& other) : CText()
{
    if (&other != this)
        m_ImageBuffer = other.m_ImageBuffer;
}

CText& CText::operator=(const CText& other)
{
    if (&other == this)
        return *this;
    // The call must stay qualified: this class's Assign calls this operator, so an unqualified
    // call would recurse without end.
    CNode::Assign(&other);
    m_ImageBuffer = other.m_ImageBuffer;
    return *this;
}

CText::~CText()
{
    m_Renderer.reset();
    m_Font.reset();
    // The slot is bound to this object and a shared memento may outlive it, so a connection left
    // in place could call a destroyed text.
    for (sigc::connection& connection : m_Connections)
        connection.disconnect();
}

// The constructor connects nothing, so property changes begin to reach OnPropertyChanged here, or
// at a ShareMemento that brings in a different memento. The base goes first, as ConnectMemento
// does nothing useful until a memento is there.
void CText::Initialize(IActivationHost* host)
{
    CNode::Initialize(host);
    ConnectMemento();
}

// Null raises, while the text itself or a component of another type is ignored without an error.
void CText::Assign(const CAsset* other)
{
    ZV_CHECK(other, kErrorComponent, "text assigned from nothing");
    if (other == this || other->GetTypeCode() != kTypeText)
        return;
    if (const auto* text = dynamic_cast<const CText*>(other))
        *this = *text;
}

// Takes the image buffer and nothing else: the content id plays no part and no dirty flag changes.
// Null, the text itself or another type is ignored.
void CText::ShareBufferFrom(CAsset* other, const CGUID& /*contentId*/)
{
    if (!other || other == this || other->GetTypeCode() != kTypeText)
        return;
    if (auto* text = dynamic_cast<CText*>(other))
        m_ImageBuffer = text->m_ImageBuffer;
}

void CText::ReportMemory(CTrackedObject& record)
{
    if (CImageBuffer* buffer = m_ImageBuffer.Get())
        buffer->ReportMembers(record);
    CNode::ReportMemory(record);
}

// ---------------------------------------------------------------------------
// The memento

void CText::ConnectMemento()
{
    // Cut before the list is cleared, because destroying a sigc::connection does not disconnect
    // its slot. Otherwise a second call on the same memento would leave two slots, and one change
    // would run OnPropertyChanged twice.
    for (sigc::connection& connection : m_Connections)
        connection.disconnect();
    m_Connections.clear();
    if (HasMemento())
        m_Connections.push_back(
            GetMemento().GetChangeSignal().connect(sigc::mem_fun(*this, &CText::OnPropertyChanged)));
}

void CText::ShareMemento(const CMementoPtr& memento)
{
    // This test and the comparison must come before the base call, which may replace the held
    // memento. Afterwards both sides could be the same object, and no difference would be found.
    const bool same = memento.Get() == GetMementoHolder().Get();
    CompareMemento(memento.Get());
    CNode::ShareMemento(memento);
    if (!same)
        ConnectMemento();
}

void CText::SetMementoFrom(const CMemento* source)
{
    CNode::SetMementoFrom(source);
    // Marks everything without asking which property differs, unlike ShareMemento, which compares
    // first.
    if (IsMementoChanged()) {
        m_FontDirty = true;
        m_ImageDirty = true;
        m_RendererDirty = true;
    }
}

// Sorts changes by how much they invalidate: font and size mark all three flags, text type and
// word wrap spare the font, and the other properties in the text range mark only the image.
void CText::OnPropertyChanged(int propertyId)
{
    switch (propertyId) {
        case kPropertyTextType:
        case kPropertyWordWrap:
            m_RendererDirty = true;
            m_ImageDirty = true;
            break;
        case kPropertyTextString:
        case kPropertyConnectRemoteString:
        case kPropertyCachedTextString:
            // An existing font is given the new text and only the image is marked. Without one
            // there is nothing to update, so control falls through to the font case and all three
            // flags are raised.
            if (m_Font) {
                ApplyTextToFont(GetTextString());
                m_ImageDirty = true;
                break;
            }
            [[fallthrough]];
        case kPropertyFont:
        case kPropertySize:
            m_FontDirty = true;
            m_ImageDirty = true;
            m_RendererDirty = true;
            break;
        // Has its own case so that it cannot reach the range test in default: a new source alone
        // marks nothing.
        case kPropertyRemoteStringSource:
            break;
        default:
            // Relies on the text property ids being numbered together. An id outside this span
            // marks nothing unless it gets a case of its own.
            if (propertyId >= kPropertyTextType && propertyId <= kPropertyCachedTextString)
                m_ImageDirty = true;
            break;
    }
}

// Does for a whole incoming memento what OnPropertyChanged does for one property, before the held
// one is replaced. The first branch that matches decides, and all but the early return end by
// marking the image. If only the tracking differs, font, string, type and wrap match, the long
// condition fails, and m_ImageDirty alone is set.
void CText::CompareMemento(const CMemento* memento)
{
    // With either side missing there is nothing to compare, and the flags stay as they were.
    if (!memento || !HasMemento())
        return;
    const CMemento& now = GetMemento();
    auto sameString = [&](int32_t id) { return memento->GetString(id) == now.GetString(id); };
    auto sameFloat = [&](int32_t id) { return memento->GetFloat(id) == now.GetFloat(id); };
    auto sameLong = [&](int32_t id) { return memento->GetLong(id) == now.GetLong(id); };
    auto sameBool = [&](int32_t id) { return memento->GetBool(id) == now.GetBool(id); };
    // The colours are shared values: compared by what they hold.
    auto sameColor = [&](int32_t id) {
        // Here "mine" is the incoming colour and "theirs" the held one. Two empty colours are
        // equal; an empty and a set one differ.
        const CSharedColor& mine = memento->GetSharedColor(id);
        const CSharedColor& theirs = now.GetSharedColor(id);
        return mine && theirs ? *mine == *theirs : !mine && !theirs;
    };

    if (!sameString(kPropertyFont) || !sameFloat(kPropertySize)) {
        m_FontDirty = true;
        m_RendererDirty = true;
    } else if (sameString(kPropertyTextString)) {
        if (!sameLong(kPropertyTextType) || !sameBool(kPropertyWordWrap)) {
            m_RendererDirty = true;
        } else if (sameBool(kPropertyAntialiased) && sameFloat(kPropertyBoxWidth) && sameFloat(kPropertyBoxHeight) &&
                   sameBool(kPropertyUseBackColor) && sameBool(kPropertyItalic) && sameBool(kPropertyBold) &&
                   sameBool(kPropertyUnderline) && sameLong(kPropertyHorzAlign) && sameLong(kPropertyVertAlign) &&
                   sameFloat(kPropertyHorzScroll) && sameFloat(kPropertyVertScroll) && sameFloat(kPropertyLeading) &&
                   sameFloat(kPropertyTracking) && sameLong(kPropertyRenderStyle) && sameColor(kPropertyTextColor) &&
                   sameColor(kPropertyBackColor)) {
            return;
        }
    } else if (m_Font) {
        // The incoming string is passed directly, since GetTextString() would still read the held
        // memento.
        ApplyTextToFont(memento->GetString(kPropertyTextString));
    } else {
        m_FontDirty = true;
        m_RendererDirty = true;
    }
    m_ImageDirty = true;
}

void CText::SetDirty(bool dirty)
{
    m_FontDirty = dirty;
    m_ImageDirty = dirty;
    // Raised whatever the argument: SetDirty(false) clears the font and image flags but leaves
    // this one set.
    m_RendererDirty = true;
}

void CText::ReleaseRenderer()
{
    // The layout points at the face: it goes first.
    m_Renderer.reset();
    // No flag is raised here. With the font gone, the next change of the text string takes the
    // path in OnPropertyChanged that marks all three.
    m_Font.reset();
}

// ---------------------------------------------------------------------------
// Properties

// The getters read the stored value or the class default; the setters go
// through the memento, which tells its listeners (this text among them).

const CString& CText::GetTextString() const
{
    // Like the other getters this hands out a reference, so a caller that needs the value across a
    // later set or a change of memento should copy it.
    return GetMemento().GetString(kPropertyTextString);
}

void CText::SetTextString(const CString& value)
{
    GetMemento().SetString(kPropertyTextString, value);
}

const CString& CText::GetFont() const
{
    return GetMemento().GetString(kPropertyFont);
}

void CText::SetFont(const CString& value)
{
    GetMemento().SetString(kPropertyFont, value);
}

const bool& CText::GetUseBackColor() const
{
    return GetMemento().GetBool(kPropertyUseBackColor);
}

void CText::SetUseBackColor(bool value)
{
    GetMemento().SetBool(kPropertyUseBackColor, value);
}

const bool& CText::GetAntialiased() const
{
    return GetMemento().GetBool(kPropertyAntialiased);
}

void CText::SetAntialiased(bool value)
{
    GetMemento().SetBool(kPropertyAntialiased, value);
}

const float& CText::GetSize() const
{
    return GetMemento().GetFloat(kPropertySize);
}

void CText::SetSize(float value)
{
    // Handled together with the font name in OnPropertyChanged, so a new size marks the font and
    // renderer as well as the image.
    GetMemento().SetFloat(kPropertySize, value);
}

const float& CText::GetBoxWidth() const
{
    return GetMemento().GetFloat(kPropertyBoxWidth);
}

void CText::SetBoxWidth(float value)
{
    GetMemento().SetFloat(kPropertyBoxWidth, value);
}

const float& CText::GetBoxHeight() const
{
    return GetMemento().GetFloat(kPropertyBoxHeight);
}

void CText::SetBoxHeight(float value)
{
    GetMemento().SetFloat(kPropertyBoxHeight, value);
}

const CSharedColor& CText::GetTextColor() const
{
    return GetMemento().GetSharedColor(kPropertyTextColor);
}

void CText::SetTextColor(const CSharedColor& value)
{
    GetMemento().SetColorProperty(kPropertyTextColor, value);
}

const CSharedColor& CText::GetBackColor() const
{
    return GetMemento().GetSharedColor(kPropertyBackColor);
}

void CText::SetBackColor(const CSharedColor& value)
{
    GetMemento().SetColorProperty(kPropertyBackColor, value);
}

const bool& CText::GetItalic() const
{
    return GetMemento().GetBool(kPropertyItalic);
}

void CText::SetItalic(bool value)
{
    GetMemento().SetBool(kPropertyItalic, value);
}

const bool& CText::GetBold() const
{
    return GetMemento().GetBool(kPropertyBold);
}

void CText::SetBold(bool value)
{
    GetMemento().SetBool(kPropertyBold, value);
}

const bool& CText::GetUnderline() const
{
    return GetMemento().GetBool(kPropertyUnderline);
}

void CText::SetUnderline(bool value)
{
    GetMemento().SetBool(kPropertyUnderline, value);
}

const bool& CText::GetWordWrap() const
{
    return GetMemento().GetBool(kPropertyWordWrap);
}

void CText::SetWordWrap(bool value)
{
    // Marks the renderer and the image when the change is signalled, but keeps the font.
    GetMemento().SetBool(kPropertyWordWrap, value);
}

const int32_t& CText::GetHorzAlign() const
{
    return GetMemento().GetLong(kPropertyHorzAlign);
}

void CText::SetHorzAlign(int32_t value)
{
    GetMemento().SetLong(kPropertyHorzAlign, value);
}

const int32_t& CText::GetVertAlign() const
{
    return GetMemento().GetLong(kPropertyVertAlign);
}

void CText::SetVertAlign(int32_t value)
{
    GetMemento().SetLong(kPropertyVertAlign, value);
}

const float& CText::GetHorzScroll() const
{
    return GetMemento().GetFloat(kPropertyHorzScroll);
}

void CText::SetHorzScroll(float value)
{
    GetMemento().SetFloat(kPropertyHorzScroll, value);
}

const float& CText::GetVertScroll() const
{
    return GetMemento().GetFloat(kPropertyVertScroll);
}

void CText::SetVertScroll(float value)
{
    GetMemento().SetFloat(kPropertyVertScroll, value);
}

const float& CText::GetLeading() const
{
    return GetMemento().GetFloat(kPropertyLeading);
}

void CText::SetLeading(float value)
{
    GetMemento().SetFloat(kPropertyLeading, value);
}

const float& CText::GetTracking() const
{
    return GetMemento().GetFloat(kPropertyTracking);
}

void CText::SetTracking(float value)
{
    GetMemento().SetFloat(kPropertyTracking, value);
}

const int32_t& CText::GetTextType() const
{
    return GetMemento().GetLong(kPropertyTextType);
}

void CText::SetTextType(int32_t value)
{
    GetMemento().SetLong(kPropertyTextType, value);
}

const int32_t& CText::GetRenderStyle() const
{
    return GetMemento().GetLong(kPropertyRenderStyle);
}

void CText::SetRenderStyle(int32_t value)
{
    GetMemento().SetLong(kPropertyRenderStyle, value);
}

const bool& CText::GetConnectRemoteString() const
{
    return GetMemento().GetBool(kPropertyConnectRemoteString);
}

void CText::SetConnectRemoteString(bool value)
{
    GetMemento().SetBool(kPropertyConnectRemoteString, value);
}

const CString& CText::GetRemoteStringSource() const
{
    return GetMemento().GetString(kPropertyRemoteStringSource);
}

void CText::SetRemoteStringSource(const CString& value)
{
    GetMemento().SetString(kPropertyRemoteStringSource, value);
}

const CString& CText::GetCachedTextString() const
{
    return GetMemento().GetString(kPropertyCachedTextString);
}

void CText::SetCachedTextString(const CString& value)
{
    GetMemento().SetString(kPropertyCachedTextString, value);
}

// On a percent scale: CNode::PreTraverse multiplies the opacity by 0.01 and by the factor above
// it, so 50 under a factor of 0.5 gives 0.25.
const float& CText::GetOpacity() const
{
    return GetMemento().GetFloat(kPropertyOpacity);
}

void CText::SetOpacity(float opacity)
{
    GetMemento().SetFloat(kPropertyOpacity, opacity);
}
