#include "platform/window/StatusPartsLayout.h"

#include <algorithm>

std::vector<int32_t> LayOutStatusParts(int32_t total, const std::vector<int32_t>& rightEdges,
                                       const std::vector<CStatusPartRoom>& rooms)
{
    const size_t count = std::min(rightEdges.size(), rooms.size());
    total = std::max(total, 0);
    std::vector<int32_t> widths(rightEdges.size(), 0);
    // The edges as given, within the bar (an edge left of it is at its start);
    // the parts up to the one that reaches its end show.
    size_t shown = count;
    int32_t left = 0;
    for (size_t i = 0; i < count; ++i) {
        const bool last = i + 1 == count || rightEdges[i] == -1;
        const int32_t right = last ? total : std::clamp(rightEdges[i], left, total);
        widths[i] = right - left;
        left = right;
        if (last) {
            shown = i + 1;
            break;
        }
    }

    int64_t wanted = 0;
    for (size_t i = 0; i < shown; ++i)
        wanted += rooms[i].whole;
    if (wanted <= total) {
        int32_t lacking = 0;
        for (size_t i = 0; i < shown; ++i)
            if (widths[i] < rooms[i].whole) {
                lacking += rooms[i].whole - widths[i];
                widths[i] = rooms[i].whole;
            }
        for (size_t i = 0; i < shown && lacking > 0; ++i) {
            const int32_t spare = std::min(lacking, widths[i] - rooms[i].whole);
            if (spare > 0) {
                widths[i] -= spare;
                lacking -= spare;
            }
        }
        return widths;
    }

    // Not every text fits: the least room for each text first, then whole
    // texts from the right.
    int32_t remaining = total;
    for (size_t i = shown; i-- > 0;) {
        widths[i] = std::min({rooms[i].least, rooms[i].whole, remaining});
        remaining -= widths[i];
    }
    for (size_t i = shown; i-- > 0;) {
        const int32_t more = std::clamp(rooms[i].whole - widths[i], 0, remaining);
        widths[i] += more;
        remaining -= more;
    }
    return widths;
}
