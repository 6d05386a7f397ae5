// The weights of an area-averaging shrink of a line of samples (a row of
// pixels, or a column of rows), worked out once and applied to every line.
//
// Each output covers 1024 units of output space; a source sample advances the
// position by step = truncate(to x 1024 / from) and brings 1024 units of
// weight. When an output fills, the last sample's overshoot p goes to the next
// output: the output keeps 1024 - p of it, the next one p. The output byte is
// the weighted sum divided by the sum of the weights, truncated. Truncated
// steps can leave the last outputs of a long line without samples; they
// repeat the last output that has some.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CBoxShrinkPlan {
public:
    // 1 <= to <= from.
    CBoxShrinkPlan(int32_t from, int32_t to);

    // One row of from 4-byte pixels into to pixels.
    void ShrinkPixels(const uint8_t* in, uint8_t* out) const;
    // from rows of rowBytes bytes into to rows: every byte with the bytes of
    // its column.
    void ShrinkRows(const uint8_t* in, uint8_t* out, size_t rowBytes) const;

private:
    struct Tap {
        uint32_t index;
        uint32_t weight;
    };
    struct Output {
        uint32_t firstTap;
        uint32_t tapCount;
        uint64_t divisor;  // the sum of the tap weights
        uint64_t magic;    // floor(2^55 / divisor) + 1, or 0 to divide plainly
    };

    // floor(sum / divisor) for a sum of at most 255 x divisor.
    static uint8_t Divide(uint64_t sum, const Output& output);

    std::vector<Tap> m_Taps;
    std::vector<Output> m_Outputs;
};
