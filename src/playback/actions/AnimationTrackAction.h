// The virtual asset of an animation track. Keys flagged from-current start
// from wherever the animated channel is: the asset reads the channel's value
// from its tree parent's component and hands it to the track's animator when
// it connects (not in client mode, where the authoring host owns the state)
// and whenever its state is reset.
#pragma once

#include "playback/vasset/VAsset.h"

class CAnimationTrackAction : public CVAsset {
public:
    CAnimationTrackAction(const CMementoPtr& memento, CPresentationData* host) : CVAsset(memento, host)
    {
        Initialize();
    }
    CAnimationTrackAction(const CAnimationTrackAction& other) : CVAsset(other) { Initialize(); }

    CVAsset* CreateCopy(bool copyChildren, bool registerCopy) override
    {
        return CopyOf(*this, copyChildren, registerCopy);
    }
    // A track's clock follows its slide, so its keys play in slide time.
    bool FollowsSlideClock() const override { return true; }
    void Connect() override;
    void ResetState() override;

    // The from-current pass: nothing without a parent component, a binding
    // or a track component.
    void ApplyCurrentValue();

private:
    bool IsClientMode() const;
};
