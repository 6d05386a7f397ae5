/*
 * Exposes an image component to scripts and reports the native bytes that a script-made image
 * holds. Most properties go straight to the container by id, the pixel size comes from the loaded
 * image, and the repeat names are redirected to the scales. CountHeldPixels sets the byte figure
 * anew after binding, activation and deactivation and at each size query.
 */
#include "dom/components/ImageScriptObject.h"

#include "components/media/ImageBase.h"
#include "media/buffers/ImageBuffer.h"
#include "playback/vasset/VAsset.h"
#include "properties/ids/PropertyTable.h"

namespace {

// The height and width ids only register getters that ignore them; the repeat ids are translated
// by ScaleOf before the container sees them.
constexpr int32_t kTinyIdHeight = 217;
constexpr int32_t kTinyIdWidth = 218;
constexpr int32_t kTinyIdRepeatU = 219;
constexpr int32_t kTinyIdRepeatV = 220;

// The scale that a repeat property stands for.
int32_t ScaleOf(int32_t repeatTinyId)
{
    // Both sides are narrowed because 219 does not fit in int8_t and becomes -37 (219 - 256), so
    // an id arriving as 219 or as -37 matches. Any other id, 220 included, selects the V scale.
    return static_cast<int8_t>(repeatTinyId) == static_cast<int8_t>(kTinyIdRepeatU) ? kPropertyScaleU : kPropertyScaleV;
}

// Asking for the size never loads the image.
CImageBase* LoadedImage(CVAsset* asset)
{
    // Null for a missing asset or one that has no component at the moment; callers then answer 0.
    CAsset* component = asset ? asset->GetRealAssetHandle().Get() : nullptr;
    return component ? component->AsImage() : nullptr;
}

}  // namespace

void CImageScriptObject::AddOwnProperties(CScriptPropertyBuilder<CImageScriptObject>& b)
{
    using T = CImageScriptObject;
    b.Add<int32_t>(kTinyIdHeight, CString(u"height"), &T::GetPixelHeight);
    b.Add<int32_t>(kTinyIdWidth, CString(u"width"), &T::GetPixelWidth);
    b.Add<bool>(kPropertyVisible, CString(u"visible"), &T::GetBoolFromContainer, &T::SetBoolInContainer);
    const struct {
        int32_t id;
        const char16_t* name;
    } numbers[] = {{kPropertyMappingRotation, u"rotation"},
                   {kPropertyPositionU, u"positionU"},
                   {kPropertyPositionV, u"positionV"},
                   {kPropertyScaleU, u"scaleU"},
                   {kPropertyScaleV, u"scaleV"},
                   {kPropertyPivotU, u"pivotU"},
                   {kPropertyPivotV, u"pivotV"}};
    // The rows of this table share the float accessors; a property of another type needs a
    // different table or its own Add.
    for (const auto& number : numbers)
        b.Add<float>(number.id, CString(number.name), &T::GetFloatFromContainer, &T::SetFloatInContainer);
    b.Add<float>(kTinyIdRepeatU, CString(u"repeatU"), &T::GetRepeat, &T::SetRepeat);
    b.Add<float>(kTinyIdRepeatV, CString(u"repeatV"), &T::GetRepeat, &T::SetRepeat);
    const struct {
        int32_t id;
        const char16_t* name;
    } integers[] = {{kPropertyTilingModeHorz, u"tilingModeHoriz"},
                    {kPropertyTilingModeVert, u"tilingModeVert"},
                    {kPropertyMappingType, u"materialMode"},
                    {kPropertyMappingMode, u"mappingMode"}};
    for (const auto& integer : integers)
        b.Add<int32_t>(integer.id, CString(integer.name), &T::GetLongFromContainer, &T::SetLongInContainer);
    b.Add<CString>(kPropertyRemoteSource, CString(u"remoteSource"), &T::GetStringFromContainer,
                   &T::SetStringInContainer);
    b.Add<int32_t>(kPropertyMipMapMode, CString(u"mipmapMode"), &T::GetLongFromContainer, &T::SetLongInContainer);
    b.Add<float>(kPropertyMipMapLODBias, CString(u"mipmapLODBias"), &T::GetFloatFromContainer, &T::SetFloatInContainer);
    // Spelled as old scripts spell it.
    b.Add<int32_t>(kPropertyAnisotropyDegree, CString(u"anisotrophyDegree"), &T::GetLongFromContainer,
                   &T::SetLongInContainer);
}

void CImageScriptObject::Bind(CVAsset* asset)
{
    // The base has to bind first, since CountHeldPixels starts from GetBoundAsset.
    CComponentScriptClass::Bind(asset);
    CountHeldPixels();
}

void CImageScriptObject::OnActivated()
{
    CComponentScriptClass::OnActivated();
    CountHeldPixels();
}

void CImageScriptObject::OnDeactivated()
{
    // Counting comes after the base's work, so the figure describes what the image still holds
    // once deactivated.
    CComponentScriptClass::OnDeactivated();
    CountHeldPixels();
}

void CImageScriptObject::CountHeldPixels()
{
    CVAsset* asset = GetBoundAsset();
    // An image that no script made is left out and reports 0 bytes.
    CImageBase* image = asset && IsScriptMade(*asset) ? LoadedImage(asset) : nullptr;
    CImageBuffer* buffer = image ? image->GetImageBuffer() : nullptr;
    // The call is made without a buffer too, so that a figure from an earlier count falls back to
    // 0.
    SetHeldNativeBytes(buffer ? buffer->GetHeldBytes() : 0);
}

int32_t CImageScriptObject::GetPixelHeight(int32_t)
{
    // The picture may have been decoded since the last count, so a size query brings the figure up
    // to date.
    CountHeldPixels();
    CImageBase* image = LoadedImage(GetBoundAsset());
    return image ? image->GetDisplayHeight() : 0;
}

int32_t CImageScriptObject::GetPixelWidth(int32_t)
{
    CountHeldPixels();
    CImageBase* image = LoadedImage(GetBoundAsset());
    return image ? image->GetDisplayWidth() : 0;
}

float CImageScriptObject::GetRepeat(int32_t tinyId)
{
    // No separate repeat value is kept: 219 reads kPropertyScaleU and 220 reads kPropertyScaleV.
    return GetFloatFromContainer(ScaleOf(tinyId));
}

void CImageScriptObject::SetRepeat(float value, int32_t tinyId)
{
    SetFloatInContainer(value, ScaleOf(tinyId));
}
