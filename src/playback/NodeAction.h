// The base of the virtual assets of positioned components (layer, group,
// model, light, camera, sound, text).
#pragma once

#include "playback/VAsset.h"

class CNodeAction : public CVAsset {
public:
    // Milliseconds the node's media lasts; 0 for kinds without any.
    virtual float GetDuration() const { return 0.0f; }

protected:
    CNodeAction(const CMementoPtr& memento, CPresentationData* host) : CVAsset(memento, host) {}
    CNodeAction(const CNodeAction& other) = default;
};
