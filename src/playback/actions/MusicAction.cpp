/*
 * Gives a music stream its media commands and its place in the global freeze and thaw, which
 * Initialize joins after the base set-up. The base URL goes to the component ahead of the values,
 * and only when there is a memento to apply.
 */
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

// A command finds no action when the media action cannot be made.
std::unique_ptr<CAssetAction> CMusicAction::MakeAction()
{
    return std::unique_ptr<CAssetAction>(new (std::nothrow) CMediaAction<CMusic>(this));
}

void CMusicAction::ApplyMemento()
{
    if (GetMemento())
        HandBaseURLToComponent();
    CVAsset::ApplyMemento();
}

float CMusicAction::GetDuration() const
{
    // Read from the memento, so no component has to be loaded; 2.5 becomes 2500.
    return GetMemento()->GetFloat(kPropertyDuration) * 1000.0f;
}
