/*
 * Turns a component type code into a newly allocated object of the matching class. Each case
 * passes the same memento and host to the constructor, so the code alone decides which class is
 * made.
 */
#include "playback/AssetActionFactory.h"

#include "foundation/values/ComponentTypes.h"
#include "playback/AssetKindActions.h"
#include "playback/ImageAction.h"
#include "playback/MusicAction.h"
#include "playback/NodeKindActions.h"
#include "playback/SoundAction.h"

CVAsset* CAssetActionFactory::Create(int32_t typeCode, const CMementoPtr& memento, CPresentationData* host)
{
    // A new kind needs its own case here, or its code falls through to the default and no asset is
    // made.
    switch (typeCode) {
        case kTypeScene:
            return new CSceneAction(memento, host);
        case kTypeMaterial:
            return new CMaterialAction(memento, host);
        case kTypeImage:
            return new CImageAction(memento, host);
        case kTypeMusic:
            return new CMusicAction(memento, host);
        case kTypeAnimationTrack:
            return new CAnimationTrackAction(memento, host);
        case kTypeBehavior:
            return new CBehaviorVAsset(memento, host);
        case kTypeVideo:
            return new CVideoAction(memento, host);
        case kTypeLayer:
            return new CLayerAction(memento, host);
        case kTypeGroup:
            return new CGroupAction(memento, host);
        case kTypeModel:
            return new CModelAction(memento, host);
        case kTypeLight:
            return new CLightAction(memento, host);
        case kTypeCamera:
            return new CCameraAction(memento, host);
        case kTypeSound:
            return new CSoundAction(memento, host);
        case kTypeText:
            return new CTextAction(memento, host);
        // Nothing is allocated for an unknown code, so callers must check for null before they use
        // the result.
        default:
            return nullptr;
    }
}
