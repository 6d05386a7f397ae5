// The virtual asset of a sound: media commands for its component, and the
// component stops and resumes with the whole presentation.
#pragma once

#include <memory>

#include "playback/actions/NodeAction.h"

class CSoundAction : public CNodeAction {
public:
    CSoundAction(const CMementoPtr& memento, CPresentationData* host);
    CSoundAction(const CSoundAction& other);

    CVAsset* CreateCopy(bool copyChildren, bool registerCopy) override;
    void Initialize() override;
    std::unique_ptr<CAssetAction> MakeAction() override;
    // Duration (151, seconds) in milliseconds.
    float GetDuration() const override;
};
