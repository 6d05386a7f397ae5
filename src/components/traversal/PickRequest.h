// The context of one pick pass: the point under the mouse, the ray that a
// layer builds through it, and the nearest hit found so far. The scene tries
// its layers from the top; nodes search the subtrees of pick candidates.
// When the request ends, the hover tracker it was given learns what was hit
// (null for nothing) and how deep in the tree.
#pragma once

#include <cfloat>
#include <cstdint>

#include "components/traversal/HoverTracker.h"
#include "foundation/math/Vector3.h"

class CAsset;

struct CPickRequest {
    // At the point (pixels of the view); the presentation passes its
    // client-mode flag as visitAll.
    CPickRequest(int32_t x, int32_t y, bool visitAll, CHoverTracker* tracker = nullptr)
        : MouseX(x), MouseY(y), VisitAll(visitAll), Tracker(tracker)
    {
    }
    ~CPickRequest()
    {
        if (Tracker)
            Tracker->SetHitTarget(HitAsset, HitDepth);
    }
    // One request, one hand-over.
    CPickRequest(const CPickRequest&) = delete;
    CPickRequest& operator=(const CPickRequest&) = delete;

    // The best distance starts at the largest float, which means no hit.
    bool HasHit() const { return BestDistance != FLT_MAX; }

    int32_t MouseX;
    int32_t MouseY;
    // Search below nodes that are not pick candidates too.
    bool VisitAll;
    bool AcceptCulled = false;
    // Set by the layer.
    CVector3 RayOrigin;
    CVector3 RayDirection;
    // The subset of the model hit, -1 for none.
    int32_t HitIndex = -1;
    // Squared distance of the nearest hit.
    float BestDistance = FLT_MAX;
    CVector3 HitPoint;
    // What was hit (a model's material, say) and the component that receives
    // the mouse events for it.
    CAsset* HitObject = nullptr;
    CAsset* HitAsset = nullptr;
    // How deep the pass is in the tree, and the depth of the hit asset.
    int32_t Depth = 0;
    int32_t HitDepth = 0;
    CHoverTracker* Tracker;
};
