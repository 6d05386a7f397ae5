// Area averaging of 4-byte pixels along rows or along columns, the box
// shrink of the smooth filter.
//
// Each output covers 1024 units of output space; a source sample advances the
// position by step = truncate(to x 1024 / from) and brings 1024 units of
// weight. When an output fills, the last sample's overshoot p goes to the next
// output: the output keeps 1024 - p of it, the next one p. The output byte is
// the weighted sum divided by the sum of the weights, truncated. Truncated
// steps can leave the last outputs of a long line without samples; they
// repeat the last output that has some.
//
// The weights are worked out once per call, a bounded run of outputs at a
// time, and applied to every row or column. Halving (from = 2 x to) gives
// every output two whole samples, so the quotient is their average rounded
// down; it has a path of its own. On x86-64 the bytes are worked in SSE2
// registers, with the same results as the plain code.
#pragma once

#include <cstddef>
#include <cstdint>

// rows rows of from pixels (4 bytes each, tightly packed) into rows rows of to
// pixels; 1 <= to <= from.
void BoxShrinkAlongRows(const uint8_t* in, int32_t from, int32_t rows, uint8_t* out, int32_t to);
// from rows of rowBytes bytes into to rows: each byte averaged with the
// bytes above and below it; 1 <= to <= from.
void BoxShrinkAlongColumns(const uint8_t* in, size_t rowBytes, int32_t from, uint8_t* out, int32_t to);
