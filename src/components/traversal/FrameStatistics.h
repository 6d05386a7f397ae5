// The counters of one frame that the scene walk and the time manager keep;
// the player hands the current record to its presentation each frame.
#pragma once

#include <cstdint>

struct CFrameStatistics {
    // Components whose walk reached its end (PostTraverse) this frame.
    int32_t VisitedComponents = 0;
    // Positioned components among them.
    int32_t VisitedNodes = 0;
    int32_t VisitedLayers = 0;
    int32_t VisitedMaterials = 0;
    int32_t VisitedModels = 0;
    // The time contexts' own counts; the time manager zeroes both at every update.
    int32_t TimeChildrenVisited = 0;
    int32_t TimeSyncChildren = 0;
};
