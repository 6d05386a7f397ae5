/*
 * Gives a positioned sound its media commands and enters it for the global freeze and thaw once
 * the node's own initialisation has run. Both constructors call Initialize, so a copy is entered
 * in its own right.
 */
#include "playback/actions/SoundAction.h"

#include <new>

#include "components/media/Sound.h"
#include "playback/actions/MediaAction.h"
#include "properties/ids/PropertyTable.h"

CSoundAction::CSoundAction(const CMementoPtr& memento, CPresentationData* host) : CNodeAction(memento, host)
{
    Initialize();
}

CSoundAction::CSoundAction(const CSoundAction& other) : CNodeAction(other)
{
    Initialize();
}

CVAsset* CSoundAction::CreateCopy(bool copyChildren, bool registerCopy)
{
    return CopyOf(*this, copyChildren, registerCopy);
}

void CSoundAction::Initialize()
{
    CNodeAction::Initialize();
    ListenForGlobalFreezeAndThaw();
}

// A command finds no action when the media action cannot be made.
std::unique_ptr<CAssetAction> CSoundAction::MakeAction()
{
    return std::unique_ptr<CAssetAction>(new (std::nothrow) CMediaAction<CSound>(this));
}

float CSoundAction::GetDuration() const
{
    // The value comes from the memento, not the component: 0.5 gives 500.
    return GetMemento()->GetFloat(kPropertyDuration) * 1000.0f;
}
