#pragma once

#include <cstdint>
#include <vector>

#include "playback/vasset/VAsset.h"

// Copies the graph children below `source` depth first, without recursion, so
// any depth is safe. `copyOf(child)` makes one copy, `attach(parentCopy, copy)`
// links it; each copy made is appended to `made` before it is attached, so a
// caller that catches a failure can take back every copy.
template <typename CopyOf, typename Attach>
void CopyGraphChildren(CVAsset* source, CVAsset* sourceCopy, std::vector<CVAsset*>& made, CopyOf copyOf, Attach attach)
{
    // Each frame stands for one recursive call: copy the next child, link it,
    // then copy its children before its next sibling.
    struct Frame {
        CVAsset* source;
        CVAsset* copy;
        int32_t next = 0;
    };
    std::vector<Frame> frames{{source, sourceCopy}};
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.next >= frame.source->GetChildCount()) {
            frames.pop_back();
            continue;
        }
        CVAsset* child = frame.source->GetGraphChild(frame.next++);
        if (!child)
            continue;
        CVAsset* copy = copyOf(child);
        made.push_back(copy);
        attach(frame.copy, copy);
        frames.push_back({child, copy});  // frame is not used after this
    }
}
