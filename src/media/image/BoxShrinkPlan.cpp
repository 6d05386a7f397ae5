/*
 * Turns a shrink ratio into a list of weighted source samples for each output, then replays that
 * list over pixels or whole rows. The constructor fills m_Taps and m_Outputs, where an output
 * names a run of consecutive taps. The two shrink methods only read them, so one plan can serve
 * many lines. Both finish in Divide, whose sum must come from the taps of the output passed with
 * it.
 */
#include "media/image/BoxShrinkPlan.h"

#include <algorithm>

#include "foundation/math/FloatToInt.h"

namespace {

constexpr int64_t kUnit = 1024;
constexpr uint32_t kMagicShift = 55;
// Below this divisor, sum x magic stays under 2^64 and the product's top bits
// are the exact quotient for every sum up to 255 x divisor.
constexpr uint64_t kMagicDivisorLimit = uint64_t{1} << 23;

}  // namespace

CBoxShrinkPlan::CBoxShrinkPlan(int32_t from, int32_t to)
{
    // With from = 3 and to = 2 the step is 682. Output 0 takes sample 0 at 1024 and sample 1 at
    // 684 (divisor 1708); output 1 takes the other 340 of sample 1 and sample 2 at 1024 (divisor
    // 1364).
    const int64_t step = FloatToInt(double(to) * double(kUnit) / double(from));
    m_Outputs.reserve(size_t(to));
    m_Taps.reserve(size_t(from) + size_t(to));
    int64_t position = 0;
    Tap carry{0, 0};
    int32_t x = 0;
    while (x < from && m_Outputs.size() < size_t(to)) {
        Output output{uint32_t(m_Taps.size()), 0, 0, 0};
        if (carry.weight != 0)
            m_Taps.push_back(carry);
        while (position < kUnit && x < from) {
            m_Taps.push_back({uint32_t(x), uint32_t(kUnit)});
            position += step;
            ++x;
        }
        // position is below 2048 here, so the overshoot is at most 1023 and the last tap keeps a
        // weight of at least 1. After the final source sample it becomes 0, which leaves that
        // sample whole.
        position = x < from ? position - kUnit : 0;
        // The overshoot belongs to the next output, and only to it.
        m_Taps.back().weight -= uint32_t(position);
        carry = {uint32_t(x - 1), uint32_t(position)};
        output.tapCount = uint32_t(m_Taps.size()) - output.firstTap;
        for (uint32_t t = 0; t < output.tapCount; ++t)
            output.divisor += m_Taps[output.firstTap + t].weight;
        if (output.divisor < kMagicDivisorLimit)
            output.magic = ((uint64_t{1} << kMagicShift) / output.divisor) + 1;
        m_Outputs.push_back(output);
    }
    while (m_Outputs.size() < size_t(to))
        m_Outputs.push_back(m_Outputs.back());
}

uint8_t CBoxShrinkPlan::Divide(uint64_t sum, const Output& output)
{
    // magic is rounded up, so a sum that is an exact multiple of the divisor does not truncate to
    // one less.
    if (output.magic != 0)
        return uint8_t((sum * output.magic) >> kMagicShift);
    return uint8_t(sum / output.divisor);
}

void CBoxShrinkPlan::ShrinkPixels(const uint8_t* in, uint8_t* out) const
{
    for (const Output& output : m_Outputs) {
        uint64_t sums[4] = {};
        const Tap* taps = m_Taps.data() + output.firstTap;
        for (uint32_t t = 0; t < output.tapCount; ++t) {
            const uint8_t* pixel = in + size_t(taps[t].index) * 4;
            for (int c = 0; c < 4; ++c)
                sums[c] += uint64_t(taps[t].weight) * pixel[c];
        }
        for (int c = 0; c < 4; ++c)
            out[c] = Divide(sums[c], output);
        out += 4;
    }
}

void CBoxShrinkPlan::ShrinkRows(const uint8_t* in, uint8_t* out, size_t rowBytes) const
{
    std::vector<uint64_t> sums(rowBytes);
    for (const Output& output : m_Outputs) {
        const Tap* taps = m_Taps.data() + output.firstTap;
        std::fill(sums.begin(), sums.end(), 0);
        for (uint32_t t = 0; t < output.tapCount; ++t) {
            const uint8_t* row = in + size_t(taps[t].index) * rowBytes;
            const uint64_t weight = taps[t].weight;
            // Adding row after row reads memory in order, at the cost of one 64-bit sum per byte
            // of a row.
            for (size_t i = 0; i < rowBytes; ++i)
                sums[i] += weight * row[i];
        }
        for (size_t i = 0; i < rowBytes; ++i)
            out[i] = Divide(sums[i], output);
        out += rowBytes;
    }
}
