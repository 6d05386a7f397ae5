// The virtual asset of a scene: it answers the pick pass by handing the query
// to its scene component, loaded on first use.
#pragma once

#include "playback/vasset/VAsset.h"

struct CPickRequest;

class CSceneAction : public CVAsset {
public:
    CSceneAction(const CMementoPtr& memento, CPresentationData* host) : CVAsset(memento, host) { Initialize(); }
    CSceneAction(const CSceneAction& other) : CVAsset(other) { Initialize(); }

    CVAsset* CreateCopy(bool copyChildren, bool registerCopy) override
    {
        return CopyOf(*this, copyChildren, registerCopy);
    }
    // The scene's pick pass; false when no scene component can be had.
    virtual bool Pick(CPickRequest& query);
};
