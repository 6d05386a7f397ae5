#include "render/LayerBatch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A NaN depth would break the ordering the sort relies on: it sorts as the
// farthest depth.
float SortDepth(float depth)
{
    return std::isnan(depth) ? std::numeric_limits<float>::infinity() : depth;
}

}  // namespace

LayerBatch::LayerBatch(const RenderItem& layerItem) : layer(layerItem)
{
    items.reserve(kReservedItems);
}

bool LayerBatch::DrawsBefore(const RenderItem& x, const RenderItem& y)
{
    if (x.translucent != y.translucent)
        return !x.translucent;
    if (x.translucent)
        return SortDepth(x.depth) > SortDepth(y.depth);
    return SortDepth(x.depth) < SortDepth(y.depth);
}

const std::vector<RenderItem>& LayerBatch::GetSortedItems()
{
    if (!sorted) {
        // Stable, so that items of equal depth keep their submission order
        // and a frame looks the same as the one before.
        std::stable_sort(items.begin(), items.end(), DrawsBefore);
        sorted = true;
    }
    return items;
}
