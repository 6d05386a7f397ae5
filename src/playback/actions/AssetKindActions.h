// The virtual assets of the kinds that are not positioned and play nothing:
// scene, material, behaviour and animation track (the scene, the behaviour
// and the track in headers of their own).
#pragma once

#include "playback/actions/AnimationTrackAction.h"
#include "playback/actions/SceneAction.h"
#include "playback/vasset/BehaviorVAsset.h"
#include "playback/vasset/VAsset.h"

#define ZM_ASSET_KIND_ACTION(Name, FollowsSlide)                                                             \
    class Name : public CVAsset {                                                                            \
    public:                                                                                                  \
        Name(const CMementoPtr& memento, CPresentationData* host) : CVAsset(memento, host) { Initialize(); } \
        Name(const Name& other) : CVAsset(other) { Initialize(); }                                           \
        CVAsset* CreateCopy(bool copyChildren, bool registerCopy) override                                   \
        {                                                                                                    \
            return CopyOf(*this, copyChildren, registerCopy);                                                \
        }                                                                                                    \
        bool FollowsSlideClock() const override { return FollowsSlide; }                                     \
    };

ZM_ASSET_KIND_ACTION(CMaterialAction, false)

#undef ZM_ASSET_KIND_ACTION
