// The context of one frame's render pass, handed from the scene through its
// layers to every positioned component. A layer's camera fills the frustum,
// its orientation and the view matrix before the layer's subtree renders.
#pragma once

#include <cstdint>

#include "components/traversal/FrameStatistics.h"
#include "components/traversal/RenderItem.h"
#include "foundation/math/Matrix44.h"

class CFrustum;

struct CRenderPass {
    explicit CRenderPass(IRenderItemSink& sink, CFrameStatistics* statistics = nullptr)
        : Sink(sink), Statistics(statistics)
    {
    }

    void Submit(const RenderItem& item) { Sink.Submit(item); }

    IRenderItemSink& Sink;
    CFrameStatistics* Statistics;
    // Null: nothing is culled.
    const CFrustum* Frustum = nullptr;
    // The camera's world matrix; billboards face along it.
    CMatrix44 CameraOrientation;
    // World to camera space, for the depths.
    CMatrix44 View;
    // The asset id of the node whose subtree lies wholly inside the frustum
    // (0: none), so that its descendants skip the test.
    int32_t FullyInsideId = 0;
};
