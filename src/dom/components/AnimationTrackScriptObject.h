// The script class "AnimationTrack": a track hung under the component it
// animates, reached through that component's "tracks" collection. Scripts
// read and write the name of the animated property; the editing methods
// exist for old scripts and do nothing. Scripts cannot create tracks.
#pragma once

#include "foundation/values/ComponentTypes.h"
#include "script/asset/ComponentScriptClass.h"

class CAnimationTrackScriptObject : public CComponentScriptClass<CAnimationTrackScriptObject, CAssetScriptObject> {
public:
    static constexpr const char* ClassName = "AnimationTrack";
    static constexpr int32_t ClassId = kTypeAnimationTrack;

    static void AddOwnProperties(CScriptPropertyBuilder<CAnimationTrackScriptObject>& builder);
    static void AddOwnMethods(ScriptMethodList& methods);

    // Every track answers one key, bound or not.
    int32_t GetNumKeys(int32_t tinyId);
};
