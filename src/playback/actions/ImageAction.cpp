#include "playback/actions/ImageAction.h"

#include <new>

#include "components/asset/Asset.h"
#include "components/media/Video.h"
#include "playback/actions/MediaAction.h"

CImageAction::CImageAction(const CMementoPtr& memento, CPresentationData* host) : CVAsset(memento, host)
{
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

// An asset whose media action cannot be made has no action at all.
void CVideoAction::CreateActionHandler()
{
    SetActionHandler(new (std::nothrow) CMediaAction<CVideo>(this));
}

void CVideoAction::SetUnclocked(bool unclocked)
{
    m_Unclocked = unclocked ? 1 : 0;
    if (auto* video = HasRealAsset() ? dynamic_cast<CVideo*>(GetRealAsset()) : nullptr)
        video->SetUnclocked(unclocked);
}
