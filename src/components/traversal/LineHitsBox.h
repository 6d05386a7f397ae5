// Whether an unbounded line crosses an axis-aligned box: the quick test of a
// pick ray against node bounds.
#pragma once

class CBoundingBox;
class CVector3;

// True when the line through origin along direction meets the box; points
// behind the origin count. The faces are tried Z, then X, then Y; on each
// axis the maximum face (the minimum one for Z) takes its two other
// coordinates half-open (min <= value < max) and the opposite face closed,
// so a line through a shared edge is claimed once. An axis the line runs
// parallel to has no hit on its faces; an empty box is never hit. The flag
// is kept for callers and changes nothing.
bool LineHitsBox(const CVector3& origin, const CVector3& direction, const CBoundingBox& box, bool flag = false);
