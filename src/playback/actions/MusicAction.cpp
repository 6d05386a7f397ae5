#include "playback/actions/MusicAction.h"

#include <new>

#include "components/media/Music.h"
#include "playback/actions/MediaAction.h"
#include "properties/ids/PropertyTable.h"

CMusicAction::CMusicAction(const CMementoPtr& memento, CPresentationData* host) : CVAsset(memento, host)
{
    Initialize();
}

CMusicAction::CMusicAction(const CMusicAction& other) : CVAsset(other)
{
    Initialize();
}

CVAsset* CMusicAction::CreateCopy(bool copyChildren, bool registerCopy)
{
    return CopyOf(*this, copyChildren, registerCopy);
}

void CMusicAction::Initialize()
{
    CVAsset::Initialize();
    ListenForGlobalFreezeAndThaw();
}

// An asset whose media action cannot be made has no action at all.
void CMusicAction::CreateActionHandler()
{
    SetActionHandler(new (std::nothrow) CMediaAction<CMusic>(this));
}

float CMusicAction::GetDuration() const
{
    return GetMemento()->GetFloat(kPropertyDuration) * 1000.0f;
}
