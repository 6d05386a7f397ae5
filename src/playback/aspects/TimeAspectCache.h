// Snapshots of an asset's own clock (node type 8): one entry per slide
// (node type 14) with the slide clock's settings, labels and actions.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "playback/aspects/ActionAspectCache.h"
#include "playback/timeline/TimeLabel.h"
#include "properties/containers/PropertyContainer.h"

class CVAssetTimeContext;
class TimeContext;

class TimeContextAspectCache : public CCacheAspect {
public:
    // Reads a type-14 node; a label time that is no number raises the
    // canonical-form exception.
    explicit TimeContextAspectCache(const CCFNode& node);

    void OnChildNode(const CCFNode& child, int32_t nodeType) override;

    // The saved settings over the clock's own, the labels added (names made
    // unique, events scheduled) and the actions added.
    void ApplyTo(TimeContext& clock) const;
    void RemapIds(const std::map<CGUID, CGUID>& ids);
    int32_t GetMemorySize() const;

    CPropertyContainer settings;
    std::vector<TimeLabel> labels;
    std::vector<ActionAspectCache> actions;
};

class TimeAspectCache : public CCacheAspect {
public:
    TimeAspectCache() = default;
    // Reads a type-8 node; the aspect is then captured.
    explicit TimeAspectCache(const CCFNode& node);

    void OnChildNode(const CCFNode& child, int32_t nodeType) override;

    // Each saved slide from the second on first gets a new last slide; each
    // is then applied to the clock's last slide.
    void ApplyTo(CVAssetTimeContext& clock) const;
    void RemapIds(const std::map<CGUID, CGUID>& ids);
    int32_t GetMemorySize() const;
    bool IsCaptured() const { return m_Captured; }

    std::vector<TimeContextAspectCache> slides;

private:
    bool m_Captured = false;
};

// Type 8 with one type-14 child per slide; the option flag leaves out the first.
std::unique_ptr<CCFNode> BuildTimeAspectNode(const CVAssetTimeContext& clock, const CCFSnapshotContext& context);
// Type 14: the settings, one type-19 child per label, one type-18 per action.
std::unique_ptr<CCFNode> BuildTimeContextNode(const TimeContext& clock, const CCFSnapshotContext& context);
