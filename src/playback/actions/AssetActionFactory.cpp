/*
 * Turns a type code into a newly allocated virtual asset through one switch, with the memento and
 * host passed unchanged to the constructor of the chosen class. The factory has no data members,
 * so the shared instance carries nothing from one call to the next. A new kind needs its own case
 * here, because a code without one yields null.
 */
#include "playback/actions/AssetActionFactory.h"

#include <new>

#include "foundation/values/ComponentTypes.h"
#include "playback/actions/AssetKindActions.h"
#include "playback/actions/ImageAction.h"
#include "playback/actions/MusicAction.h"
#include "playback/actions/NodeKindActions.h"
#include "playback/actions/SoundAction.h"

CVAsset* CAssetActionFactory::Create(int32_t typeCode, const CMementoPtr& memento, CPresentationData* host)
{
    // An unknown code and a failed allocation both give null, so a caller cannot tell them apart.
    // The nothrow form covers the allocation only: an exception thrown by an asset's constructor
    // still reaches the caller.
    switch (typeCode) {
        case kTypeScene:
            return new (std::nothrow) CSceneAction(memento, host);
        case kTypeMaterial:
            return new (std::nothrow) CMaterialAction(memento, host);
        case kTypeImage:
            return new (std::nothrow) CImageAction(memento, host);
        case kTypeMusic:
            return new (std::nothrow) CMusicAction(memento, host);
        case kTypeAnimationTrack:
            return new (std::nothrow) CAnimationTrackAction(memento, host);
        case kTypeBehavior:
            return new (std::nothrow) CBehaviorVAsset(memento, host);
        case kTypeVideo:
            return new (std::nothrow) CVideoAction(memento, host);
        case kTypeLayer:
            return new (std::nothrow) CLayerAction(memento, host);
        case kTypeGroup:
            return new (std::nothrow) CGroupAction(memento, host);
        case kTypeModel:
            return new (std::nothrow) CModelAction(memento, host);
        case kTypeLight:
            return new (std::nothrow) CLightAction(memento, host);
        case kTypeCamera:
            return new (std::nothrow) CCameraAction(memento, host);
        case kTypeSound:
            return new (std::nothrow) CSoundAction(memento, host);
        case kTypeText:
            return new (std::nothrow) CTextAction(memento, host);
        default:
            return nullptr;
    }
}

CAssetActionFactory& GetAssetActionFactory()
{
    static CAssetActionFactory factory;
    return factory;
}
