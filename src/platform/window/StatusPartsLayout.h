// How the parts of a frame's status bar share its width. The frame gives the
// right edges it wants; the texts decide where they cannot be kept:
// - when every text fits the bar, every part shows it whole: a part too
//   narrow for its text takes the room from parts wider than theirs, the
//   first part first (its idle text is short and says least);
// - otherwise a part without text takes no room, every part with text keeps
//   at least room for its first letter and an ellipsis, and the rest goes to
//   whole texts, the last part's (the frame-rate figures) first, then the
//   others from right to left.
// No part is ever left empty while another is cut.
#pragma once

#include <cstdint>
#include <vector>

struct CStatusPartRoom {
    int32_t whole = 0;  // the width its whole text takes; 0 without text
    int32_t least = 0;  // the narrowest it still shows its text shortened
};

// The width of each part in a bar total pixels wide. The edges are in pixels
// from the bar's left (one left of it is at its start), -1 for the bar's end
// (the parts after it get none); one room for each edge.
std::vector<int32_t> LayOutStatusParts(int32_t total, const std::vector<int32_t>& rightEdges,
                                       const std::vector<CStatusPartRoom>& rooms);
