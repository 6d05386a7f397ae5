/*
 * Gives scripts a video's settings by two routes. Visibility, placement, tiling and the two mode
 * settings live in the property container, while frame size and balance are asked of the live
 * CVideo that Video() finds. Volume, loop and remote source use both: a write goes to the
 * container first and then to the video, if there is one. Without a video, sizes and balance read
 * 0 and the live half of a write is skipped.
 */
#include "dom/components/VideoScriptObject.h"

#include "components/media/Video.h"
#include "dom/components/MediaScriptMethods.h"
#include "properties/containers/PropertyContainer.h"

namespace {

constexpr int32_t kScaleU = 121;
constexpr int32_t kScaleV = 122;
constexpr int32_t kRepeatU = 219;
constexpr int32_t kRemoteSource = 200;

}  // namespace

// The generic container accessors are told only the id registered here, so for those properties it
// is also the container's identifier: "rotation" reads and writes entry 123. Renumbering such a
// row would point the script name at a different stored property. Rows with no setter, such as
// "width" and "buffered", give scripts nothing to write through.
void CVideoScriptObject::AddOwnProperties(CScriptPropertyBuilder<CVideoScriptObject>& b)
{
    using V = CVideoScriptObject;
    b.Add<int32_t>(217, CString(u"height"), &V::GetFrameHeight);
    b.Add<int32_t>(218, CString(u"width"), &V::GetFrameWidth);
    b.Add<bool>(129, CString(u"visible"), &V::GetBoolFromContainer, &V::SetBoolInContainer);
    b.Add<float>(123, CString(u"rotation"), &V::GetFloatFromContainer, &V::SetFloatInContainer);
    b.Add<float>(124, CString(u"positionU"), &V::GetFloatFromContainer, &V::SetFloatInContainer);
    b.Add<float>(125, CString(u"positionV"), &V::GetFloatFromContainer, &V::SetFloatInContainer);
    b.Add<float>(kScaleU, CString(u"scaleU"), &V::GetFloatFromContainer, &V::SetFloatInContainer);
    b.Add<float>(kScaleV, CString(u"scaleV"), &V::GetFloatFromContainer, &V::SetFloatInContainer);
    b.Add<float>(126, CString(u"pivotU"), &V::GetFloatFromContainer, &V::SetFloatInContainer);
    b.Add<float>(127, CString(u"pivotV"), &V::GetFloatFromContainer, &V::SetFloatInContainer);
    b.Add<float>(kRepeatU, CString(u"repeatU"), &V::GetRepeat, &V::SetRepeat);
    b.Add<float>(220, CString(u"repeatV"), &V::GetRepeat, &V::SetRepeat);
    b.Add<int32_t>(119, CString(u"tilingModeHoriz"), &V::GetLongFromContainer, &V::SetLongInContainer);
    b.Add<int32_t>(120, CString(u"tilingModeVert"), &V::GetLongFromContainer, &V::SetLongInContainer);
    b.Add<int32_t>(118, CString(u"materialMode"), &V::GetLongFromContainer, &V::SetLongInContainer);
    b.Add<int32_t>(117, CString(u"mappingMode"), &V::GetLongFromContainer, &V::SetLongInContainer);
    b.Add<bool>(227, CString(u"buffered"), &V::GetBuffered);
    b.Add<float>(228, CString(u"balance"), &V::GetBalance, &V::SetBalance);
    b.Add<float>(140, CString(u"volume"), &V::GetFloatFromContainer, &V::SetVolume);
    b.Add<bool>(141, CString(u"loop"), &V::GetBoolFromContainer, &V::SetLoop);
    b.Add<CString>(kRemoteSource, CString(u"remoteSource"), &V::GetRemoteSource, &V::SetRemoteSource);
}

void CVideoScriptObject::AddOwnMethods(ScriptMethodList& methods)
{
    using namespace MediaScriptMethods;
    AddPlaybackMethods<CVideoScriptObject, CVideo>(methods);
    ScriptMethodArgs::AddMethod(methods, u"startBuffering", &StartBuffering<CVideoScriptObject, CVideo>, 0);
}

// Looked up afresh on each call, so no pointer to the video is kept here between calls. The
// dynamic_cast also yields null when the real asset is null or is not a CVideo, and callers must
// test for that.
CVideo* CVideoScriptObject::Video() const
{
    CVAsset* asset = GetBoundAsset();
    return asset ? dynamic_cast<CVideo*>(asset->GetRealAsset()) : nullptr;
}

int32_t CVideoScriptObject::GetFrameHeight(int32_t /*tinyId*/)
{
    CVideo* video = Video();
    return video ? video->GetVideoHeight() : 0;
}

int32_t CVideoScriptObject::GetFrameWidth(int32_t /*tinyId*/)
{
    CVideo* video = Video();
    return video ? video->GetVideoWidth() : 0;
}

// The ids 219 and 220 are swapped for the scale identifiers 121 and 122, so no separate repeat
// value is stored. Comparing low bytes lets the id match even if it arrives as a signed byte: 219
// would then be -37, and both cast to 219. Any other id is taken as the V direction.
float CVideoScriptObject::GetRepeat(int32_t tinyId)
{
    return GetFloatFromContainer(static_cast<uint8_t>(tinyId) == static_cast<uint8_t>(kRepeatU) ? kScaleU : kScaleV);
}

void CVideoScriptObject::SetRepeat(float value, int32_t tinyId)
{
    SetFloatInContainer(value, static_cast<uint8_t>(tinyId) == static_cast<uint8_t>(kRepeatU) ? kScaleU : kScaleV);
}

bool CVideoScriptObject::GetBuffered(int32_t /*tinyId*/)
{
    return MediaScriptMethods::IsBuffered(*GetVAsset());
}

float CVideoScriptObject::GetBalance(int32_t /*tinyId*/)
{
    CVideo* video = Video();
    return video ? video->GetBalance() : 0.0f;
}

// Only the playing video keeps the balance: nothing is stored.
void CVideoScriptObject::SetBalance(float value, int32_t /*tinyId*/)
{
    if (CVideo* video = Video())
        video->SetBalance(value);
}

void CVideoScriptObject::SetVolume(float value, int32_t tinyId)
{
    // The container is written even when no video exists, and it is what a later read of "volume"
    // answers from.
    SetFloatInContainer(value, tinyId);
    if (CVideo* video = Video())
        video->SetVolume(value);
}

void CVideoScriptObject::SetLoop(bool value, int32_t tinyId)
{
    SetBoolInContainer(value, tinyId);
    if (CVideo* video = Video())
        video->SetPlayerLoop(value);
}

// A video without a source stored fails the read.
CString CVideoScriptObject::GetRemoteSource(int32_t /*tinyId*/)
{
    CString source;
    ZV_CHECK(GetContainer().QueryString(kRemoteSource, source), kErrorGeneric, "a video without a source");
    return source;
}

void CVideoScriptObject::SetRemoteSource(CString value, int32_t tinyId)
{
    // The new source has to be in the container before Reload runs, otherwise the video would be
    // reloaded while the old one is still stored.
    SetStringInContainer(value, tinyId);
    if (CVideo* video = Video())
        video->Reload();
}
