// The clock of one slide of an asset's clock holder (CVAssetTimeContext). It
// drives the slide states placed on its slide (starting and stopping them as
// its time passes) and keeps the running ones that follow it frame by frame.
// It carries event actions of its own, like a slide state.
//
// Only the lists of driven and following states are kept yet; running the
// clock comes later. The operations are virtual so that a test clock can note
// what the states ask of it.
#pragma once

#include <vector>

#include "playback/ActionHolder.h"

class CVAssetSlideState;
class CVAssetTimeContext;

class TimeContext : public CActionHolder {
public:
    // Registers its actions in the registry of the holder's owner's presentation.
    explicit TimeContext(CVAssetTimeContext* holder);
    ~TimeContext() override = default;

    CVAssetTimeContext* GetHolder() const { return m_Holder; }
    // The holder's owner.
    CVAsset* GetOwnerAsset() const override;

    // The states this clock drives, each once.
    virtual void AddChild(CVAssetSlideState* state);
    virtual void RemoveChild(CVAssetSlideState* state);
    const std::vector<CVAssetSlideState*>& GetChildren() const { return m_Children; }

    // Running states that follow the clock frame by frame, each once.
    virtual void AddSyncChild(CVAssetSlideState* state);
    virtual void RemoveSyncChild(CVAssetSlideState* state);
    bool HasSyncChild(const CVAssetSlideState* state) const;

private:
    CVAssetTimeContext* m_Holder;
    std::vector<CVAssetSlideState*> m_Children;
    std::vector<CVAssetSlideState*> m_SyncChildren;
};
