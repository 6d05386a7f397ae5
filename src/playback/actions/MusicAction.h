// The virtual asset of a music stream: media commands for its component, and
// the component stops and resumes with the whole presentation.
#pragma once

#include <memory>

#include "playback/vasset/VAsset.h"

class CMusicAction : public CVAsset {
public:
    CMusicAction(const CMementoPtr& memento, CPresentationData* host);
    CMusicAction(const CMusicAction& other);

    CVAsset* CreateCopy(bool copyChildren, bool registerCopy) override;
    void Initialize() override;
    std::unique_ptr<CAssetAction> MakeAction() override;
    // The component takes the mediator's base URL before the values: a
    // relative RemoteSource of the file's own music resolves against the
    // presentation's address.
    void ApplyMemento() override;
    // Duration (151, seconds) in milliseconds.
    virtual float GetDuration() const;
};
