/*
 * Keeps a texture list beside the base child list and works out, walk by walk, how opaque the
 * surface is and whether it must be drawn blended. AddChild and RemoveChild maintain the list,
 * PreTraverse puts it in order, and PostTraverse multiplies the opacities and hands the blend
 * decision to the model above. GetEffectiveOpacity and NeedsBlending read the opacity stored by
 * the latest PostTraverse, so a SetOpacity shows in them only after the next walk. The property
 * accessors keep nothing in members; they read and write the memento.
 */
#include "components/node/Material.h"

#include <algorithm>

#include "components/asset/ComponentErrors.h"
#include "components/media/ImageBase.h"
#include "components/traversal/UpdateMessenger.h"
#include "foundation/objects/TrackedObject.h"
#include "foundation/values/ComponentTypes.h"
#include "properties/ids/PropertyTable.h"

namespace {

// The upper end of the margin, from the single-precision constant at full
// precision: a stored 0.995f lies above it.
constexpr double kOpaqueAbove = 1.0 - static_cast<double>(CMaterial::kOpacityMargin);

// Image or video: both bits of the image type code.
bool IsImageKind(const CAsset& component)
{
    // Masking and comparing with the whole constant demands both bits; a plain non-zero test would
    // also accept a code that has just one of them.
    return (static_cast<uint32_t>(component.GetTypeCode()) & kTypeImage) == kTypeImage;
}

struct CBlendRow {
    int32_t source;
    int32_t destination;
};

// Indexed directly by the BlendMode property, so the row order is part of the meaning of stored
// values: moving a row changes how existing materials look. The range check in GetBlendFactors
// follows the table's size.
constexpr CBlendRow kBlendTable[] = {
    {kBlendSourceAlpha, kBlendInverseSourceAlpha},       // 0: alpha blending
    {kBlendSourceAlpha, kBlendOne},                      // 1: additive
    {kBlendSourceAlpha, kBlendSourceColor},              // 2
    {kBlendDestinationColor, kBlendSourceAlpha},         // 3
    {kBlendOne, kBlendSourceAlpha},                      // 4
    {kBlendInverseDestinationColor, kBlendSourceAlpha},  // 5
    {kBlendDestinationColor, kBlendSourceColor},         // 6
};

}  // namespace

CMaterial::CMaterial() : CAsset(GetComponentTypeName(kTypeMaterial), kTypeMaterial) {}

void CMaterial::Assign(const CAsset* other)
{
    ZV_CHECK(other, kErrorComponent, "material assigned from nothing");
    // The type code must match exactly. Another kind of component, or the material itself, is
    // ignored silently; only null raises.
    if (other != this && other->GetTypeCode() == kTypeMaterial)
        CopyFrom(*other);
}

// ---------------------------------------------------------------------------
// Textures

void CMaterial::AddChild(CAsset* child)
{
    // Listed only once the attach has succeeded: a refused child is no
    // child, and may go without telling this material.
    CAsset::AddChild(child);
    // The base call reports no result, so the parent pointer tells whether the attach took place.
    if (!child || child->GetParent() != this || !IsImageKind(*child))
        return;
    // The type code alone is not enough: a child with the image bits that is no CImageBase stays a
    // child but is not listed, since the list's users call AsImage and use the result unchecked.
    if (CImageBase* image = child->AsImage()) {
        // -1 is a key OrderTextures never leaves in place: it becomes 0 or 1 there, which counts
        // as a change and forces a sort. A texture that is alone keeps -1 until a second one
        // joins.
        image->SetTextureOrderKey(-1);
        m_ImageList.push_back(child);
    }
}

void CMaterial::RemoveChild(CAsset* child)
{
    // Compared as components: an image being destroyed is no image any more.
    if (child && IsImageKind(*child)) {
        // The pointer is compared as it is, without AsImage, which may no longer answer for an
        // image in destruction. A child that was never listed is simply not found.
        const auto found = std::find(m_ImageList.begin(), m_ImageList.end(), child);
        if (found != m_ImageList.end())
            m_ImageList.erase(found);
    }
    CAsset::RemoveChild(child);
}

CImageBase* CMaterial::GetImage(int32_t index) const
{
    // The check must come before the cast below, which would turn a negative index into a huge
    // unsigned one.
    ZV_CHECK(index >= 0 && index < GetImageCount(), kErrorComponent, "texture index outside the list");
    return m_ImageList[static_cast<size_t>(index)]->AsImage();
}

bool CMaterial::PreTraverse(CUpdateMessenger& context)
{
    if (!CAsset::PreTraverse(context))
        return false;
    // A single texture has no order to settle, so its key is left alone.
    if (m_ImageList.size() >= 2)
        OrderTextures();
    return true;
}

// Two steps: bring the keys in line with the mapping types, then sort only if something was out of
// place. Example: with keys 0, 1 (MappingType 2) and -1 (new, another mapping type), the last
// becomes 0 and the sort moves it before the second.
void CMaterial::OrderTextures()
{
    bool changed = false;
    int32_t previousKey = 0;
    for (CAsset* entry : m_ImageList) {
        CImageBase& image = *entry->AsImage();
        const int32_t key = image.GetTextureOrderKey();
        if (image.GetMappingType() == 2) {
            // A positive key is kept, even one above 1, and such a texture sorts further back.
            if (key <= 0) {
                image.SetTextureOrderKey(1);
                changed = true;
            }
        } else if (key != 0) {
            image.SetTextureOrderKey(0);
            changed = true;
        } else if (previousKey > 0) {
            // No key is wrong here, but a 0 follows a positive key, so the list itself is out of
            // order.
            changed = true;
        }
        // This is the key as read, before any rewrite. That does no harm, because a rewrite has
        // already set the changed flag.
        previousKey = key;
    }
    // Priority takes part only in a sort that the keys have triggered; a new Priority alone does
    // not reorder the list.
    if (!changed)
        return;
    // Stable, so textures with equal key and Priority keep their relative order and do not swap
    // from one sort to the next.
    std::stable_sort(m_ImageList.begin(), m_ImageList.end(), [](CAsset* a, CAsset* b) {
        const int32_t keyA = a->AsImage()->GetTextureOrderKey(), keyB = b->AsImage()->GetTextureOrderKey();
        if (keyA != keyB)
            return keyA < keyB;
        return a->GetPriority() < b->GetPriority();
    });
}

// ---------------------------------------------------------------------------
// Opacity and blending

void CMaterial::PostTraverse(CUpdateMessenger& context)
{
    // The top holds the opacity accumulated down to the model above.
    m_EffectiveOpacity = static_cast<float>(GetOpacity() * 0.01 * context.GetOpacityStack().Top());
    // A reference to the stack's top entry, so the assignment below writes into the stack. The old
    // value is ORed in so that one material cannot clear what another has asked for. NeedsBlending
    // reads the opacity stored just above and must run after it: 50 percent under an accumulated
    // 0.8 gives 0.4.
    bool& blends = context.GetTransparencyStack().Top();
    blends = NeedsBlending() || blends;
    CAsset::PostTraverse(context);
    if (CFrameStatistics* statistics = context.GetFrameStatistics())
        ++statistics->VisitedMaterials;
}

float CMaterial::GetEffectiveOpacity() const
{
    if (m_EffectiveOpacity > kOpaqueAbove)
        return 1.0f;
    // Strictly below, so exactly kOpacityMargin is returned as it is. NaN fails both comparisons
    // and is returned too.
    if (m_EffectiveOpacity < kOpacityMargin)
        return 0.0f;
    return m_EffectiveOpacity;
}

bool CMaterial::GetBlendFactors(int32_t blendMode, int32_t& source, int32_t& destination)
{
    // On failure the outputs stay untouched; NeedsBlending relies on this and presets them to 0.
    if (blendMode < 0 || blendMode >= static_cast<int32_t>(std::size(kBlendTable)))
        return false;
    source = kBlendTable[blendMode].source;
    destination = kBlendTable[blendMode].destination;
    return true;
}

// The blend mode decides first. Mode 0 needs blending up to the opaque margin, so 0.4 blends and
// 1.0 does not; mode 4 needs it from the lower margin upwards. The other modes need it at any
// opacity, through their source or their destination factor, and a mode outside the table keeps
// destination 0 and ends in the last branch, which also asks for it.
bool CMaterial::NeedsBlending() const
{
    const float opacity = m_EffectiveOpacity;
    int32_t source = 0, destination = 0;
    bool needed = false;
    if (GetBlendFactors(GetBlendMode(), source, destination))
        needed = source == kBlendDestinationColor || source == kBlendInverseDestinationColor;
    // The opacity margins are those of GetEffectiveOpacity: blending is
    // needed exactly where it does not snap the opacity away.
    if (destination == kBlendSourceAlpha)
        needed = needed || opacity >= kOpacityMargin;
    else if (destination == kBlendInverseSourceAlpha)
        needed = needed || opacity <= kOpaqueAbove;
    else if (destination != 1)
        needed = true;
    if (needed)
        return true;
    // Reached only when mode and opacity ask for nothing, for instance an opaque material in mode
    // 0: a texture with transparency still makes it blend.
    for (CAsset* entry : m_ImageList) {
        CImageBase& image = *entry->AsImage();
        if (image.IsTextureSource() && image.HasTransparency())
            return true;
    }
    return false;
}

void CMaterial::ReportMemory(CTrackedObject& record)
{
    CAsset::ReportMemory(record);
    record.AddMemberSize("m_ImageList", 4 * GetImageCount());
}

// ---------------------------------------------------------------------------
// Properties

const float& CMaterial::GetOpacity() const
{
    // A reference into the memento, not a copy.
    return GetMemento().GetFloat(kPropertyOpacity);
}
void CMaterial::SetOpacity(float opacity)
{
    GetMemento().SetFloat(kPropertyOpacity, opacity);
}
const CSharedColor& CMaterial::GetDiffuse() const
{
    return GetMemento().GetSharedColor(kPropertyMaterialDiffuse);
}
void CMaterial::SetDiffuse(const CSharedColor& color)
{
    GetMemento().Set(kPropertyMaterialDiffuse, CAttribute(color));
}
const CSharedColor& CMaterial::GetSpecular() const
{
    return GetMemento().GetSharedColor(kPropertyMaterialSpecular);
}
void CMaterial::SetSpecular(const CSharedColor& color)
{
    GetMemento().Set(kPropertyMaterialSpecular, CAttribute(color));
}
const CSharedColor& CMaterial::GetAmbient() const
{
    return GetMemento().GetSharedColor(kPropertyMaterialAmbient);
}
void CMaterial::SetAmbient(const CSharedColor& color)
{
    GetMemento().Set(kPropertyMaterialAmbient, CAttribute(color));
}
float CMaterial::GetEmissivePower() const
{
    return GetMemento().GetFloat(kPropertyEmissivePower);
}
void CMaterial::SetEmissivePower(float power)
{
    GetMemento().SetFloat(kPropertyEmissivePower, power);
}
bool CMaterial::GetSpecularEnable() const
{
    return GetMemento().GetBool(kPropertySpecularEnable);
}
void CMaterial::SetSpecularEnable(bool enabled)
{
    GetMemento().SetBool(kPropertySpecularEnable, enabled);
}
float CMaterial::GetSpecularPower() const
{
    return GetMemento().GetFloat(kPropertySpecularPower);
}
void CMaterial::SetSpecularPower(float power)
{
    GetMemento().SetFloat(kPropertySpecularPower, power);
}
int32_t CMaterial::GetBlendMode() const
{
    return GetMemento().GetLong(kPropertyBlendMode);
}
// The mode is passed on without a range check; GetBlendFactors is where values outside the table
// are sorted out.
void CMaterial::SetBlendMode(int32_t mode)
{
    GetMemento().SetLong(kPropertyBlendMode, mode);
}
int32_t CMaterial::GetCulling() const
{
    return GetMemento().GetLong(kPropertyCulling);
}
void CMaterial::SetCulling(int32_t culling)
{
    GetMemento().SetLong(kPropertyCulling, culling);
}
int32_t CMaterial::GetFillMode() const
{
    return GetMemento().GetLong(kPropertyFillMode);
}
void CMaterial::SetFillMode(int32_t mode)
{
    GetMemento().SetLong(kPropertyFillMode, mode);
}
int32_t CMaterial::GetSubsetIndex() const
{
    return GetMemento().GetLong(kPropertySubsetIndex);
}
void CMaterial::SetSubsetIndex(int32_t index)
{
    GetMemento().SetLong(kPropertySubsetIndex, index);
}
int32_t CMaterial::GetZBufferWrite() const
{
    return GetMemento().GetLong(kPropertyZBufferWrite);
}
void CMaterial::SetZBufferWrite(int32_t mode)
{
    GetMemento().SetLong(kPropertyZBufferWrite, mode);
}
int32_t CMaterial::GetShadeType() const
{
    return GetMemento().GetLong(kPropertyShadeType);
}
void CMaterial::SetShadeType(int32_t type)
{
    GetMemento().SetLong(kPropertyShadeType, type);
}
