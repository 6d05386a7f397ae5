/*
 * Ties picture and video components to the stages of their asset: construction, delivery of
 * values, activation, sync and deactivation. The overrides for values and activation wrap the base
 * class's step, so that the base URL is handed over before the values and again before a load is
 * requested. The lookups by class use only a component that is already held. A video adds its
 * steps to the image's and decides at each sync which time it runs on.
 */
#include "playback/actions/ImageAction.h"

#include <new>

#include "components/asset/Asset.h"
#include "components/media/Image.h"
#include "components/media/Video.h"
#include "playback/actions/MediaAction.h"
#include "playback/vasset/VAssetNode.h"
#include "playback/vasset/VAssetTimeContext.h"
#include "properties/containers/ClientMode.h"

CImageAction::CImageAction(const CMementoPtr& memento, CPresentationData* host) : CVAsset(memento, host)
{
    // During this constructor the call cannot reach an override in a derived class. That is why
    // the video uses the DerivedKind constructors, which skip this call, and then runs its own
    // Initialize once.
    Initialize();
}

CImageAction::CImageAction(const CImageAction& other) : CVAsset(other)
{
    Initialize();
}

CVAsset* CImageAction::CreateCopy(bool copyChildren, bool registerCopy)
{
    return CopyOf(*this, copyChildren, registerCopy);
}

void CImageAction::SetBaseURL(const CString& url)
{
    if (CAsset* component = GetRealAsset())
        component->SetBaseURL(url);
}

void CImageAction::ApplyMemento()
{
    HandBaseURLToComponent();
    CVAsset::ApplyMemento();
}

bool CImageAction::CompleteActivation()
{
    // The result is the base class's answer, taken before the reconnect; whether the picture has
    // arrived is asked through IsActivationComplete.
    const bool complete = CVAsset::CompleteActivation();
    if (CImage* image = GetImage()) {
        HandBaseURLToComponent();
        image->Reconnect();
    }
    return complete;
}

bool CImageAction::IsActivationComplete()
{
    CImage* image = GetImage();
    return image ? image->IsRemoteLoaded() : true;
}

CImage* CImageAction::GetImage()
{
    // The HasRealAsset test comes first so that a query never loads a component; without one,
    // IsActivationComplete simply reports true.
    return HasRealAsset() ? dynamic_cast<CImage*>(GetRealAssetHandle().Get()) : nullptr;
}

CVideoAction::CVideoAction(const CMementoPtr& memento, CPresentationData* host)
    : CImageAction(memento, host, DerivedKind{})
{
    Initialize();
}

CVideoAction::CVideoAction(const CVideoAction& other)
    : CImageAction(other, DerivedKind{}), m_Unclocked(other.m_Unclocked)
{
    Initialize();
}

CVAsset* CVideoAction::CreateCopy(bool copyChildren, bool registerCopy)
{
    return CopyOf(*this, copyChildren, registerCopy);
}

void CVideoAction::Initialize()
{
    CImageAction::Initialize();
    ListenForGlobalFreezeAndThaw();
}

// A command finds no action when the media action cannot be made.
std::unique_ptr<CAssetAction> CVideoAction::MakeAction()
{
    return std::unique_ptr<CAssetAction>(new (std::nothrow) CMediaAction<CVideo>(this));
}

CVideo* CVideoAction::GetVideo()
{
    return HasRealAsset() ? dynamic_cast<CVideo*>(GetRealAssetHandle().Get()) : nullptr;
}

bool CVideoAction::FollowsTimeline() const
{
    return m_Unclocked != 0 || IsClientModeSet();
}

void CVideoAction::SetUnclocked(bool unclocked)
{
    m_Unclocked = unclocked ? 1 : 0;
    if (CVideo* video = GetVideo())
        video->SetUnclocked(unclocked);
}

void CVideoAction::Sync(int32_t contextTime, int32_t contextDelta, int32_t clockDelta, bool /*first*/)
{
    CVideo* video = GetVideo();
    if (!video)
        return;
    if (!FollowsTimeline()) {
        video->Sync(contextTime, contextDelta, clockDelta);
        return;
    }
    // The time on the slide clock since the asset's current slide began.
    const CVAssetTimeContext* clock = GetTimeParentContext();
    const CVAssetNode* node = GetTreeNode();
    // With the clock at 7500 and the slide begun at 5000 the video is synced to 2500. A missing
    // clock or node counts as 0.
    const int32_t elapsed = (clock ? clock->GetTime() : 0) - (node ? node->GetCurrentStart() : 0);
    video->SyncToTimeline(elapsed);
}

void CVideoAction::ApplyMemento()
{
    // FollowsTimeline is passed rather than the stored flag, so client mode makes the component
    // unclocked even when m_Unclocked is 0.
    if (GetMemento())
        if (CVideo* video = GetVideo())
            video->SetUnclocked(FollowsTimeline());
    CImageAction::ApplyMemento();
}

bool CVideoAction::CompleteActivation()
{
    const bool complete = CImageAction::CompleteActivation();
    if (CVideo* video = GetVideo()) {
        HandBaseURLToComponent();
        video->Restart();
    }
    return complete;
}

bool CVideoAction::IsActivationComplete()
{
    CVideo* video = GetVideo();
    return video ? video->IsLoaded() : true;
}

bool CVideoAction::OnDeactivate()
{
    const bool result = CImageAction::OnDeactivate();
    if (CVideo* video = GetVideo())
        video->RemoveSink();
    return result;
}
