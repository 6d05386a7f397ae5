// One layer of a frame as the render context collects it: the layer's item,
// its camera, its lights and everything else it draws. Batches are built by
// Submit and live until the end of the Render that draws them.
#pragma once

#include <cstddef>
#include <vector>

#include "components/traversal/RenderItem.h"

struct LayerBatch {
    // Room made for the draw list up front, so that a frame's pushes rarely
    // reallocate.
    static constexpr size_t kReservedItems = 1000;

    explicit LayerBatch(const RenderItem& layerItem);

    // The draw list in drawing order, sorting it first when needed.
    const std::vector<RenderItem>& GetSortedItems();

    // Whether x is drawn before y: opaque items first, nearest first; then
    // translucent items, farthest first.
    static bool DrawsBefore(const RenderItem& x, const RenderItem& y);

    RenderItem layer;
    // Null object: the layer submitted no camera, and only the layer is drawn.
    RenderItem camera;
    // In submission order; never sorted.
    std::vector<RenderItem> lights;
    // In submission order until sorted.
    std::vector<RenderItem> items;
    // items is in drawing order.
    bool sorted = false;
};
