#include "media/image/BoxShrink.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/math/FloatToInt.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int64_t kUnit = 1024;
// Outputs whose weights are worked out at a time: the memory of a call stays
// small whatever the sides.
constexpr size_t kRunLength = 4096;
constexpr uint32_t kMagicShift = 55;
// Below this divisor, sum x magic stays under 2^64 and the product's top bits
// are the exact quotient for every sum up to 255 x divisor.
constexpr uint64_t kMagicDivisorLimit = uint64_t{1} << 23;
// Below this divisor, (sum + 0.5) x (1 / divisor) in single precision is
// within 255.5 x 2^-23 of the true quotient, which lies at least 0.5 / divisor
// (more than that) from the next integer: truncation is exact. Sums stay
// below 2^22, exact as floats and as signed 32-bit lanes.
constexpr uint64_t kFloatDivisorLimit = 16384;

// One output: the samples first .. first + count - 1, weighing firstWeight,
// 1024 each, lastWeight (a single sample weighs lastWeight).
struct BoxOutput {
    uint32_t first;
    uint32_t count;
    uint32_t firstWeight;
    uint32_t lastWeight;
    uint64_t divisor;  // the sum of the weights
    float reciprocal;  // 1 / divisor while divisor < kFloatDivisorLimit
    uint64_t magic;    // floor(2^55 / divisor) + 1 while divisor < kMagicDivisorLimit
};

uint32_t WeightOf(const BoxOutput& output, uint32_t t)
{
    if (t + 1 == output.count)
        return output.lastWeight;
    return t == 0 ? output.firstWeight : uint32_t(kUnit);
}

// The box steps over a line, handed out a run of outputs at a time.
class CBoxSteps {
public:
    CBoxSteps(int32_t from, int32_t to)
        : m_From(from), m_To(to), m_Step(FloatToInt(double(to) * double(kUnit) / double(from)))
    {
    }

    // Fills up to capacity outputs; 0 when the line is done. small tells
    // whether every divisor handed out so far is below kFloatDivisorLimit.
    size_t Next(BoxOutput* outputs, size_t capacity, bool& small)
    {
        size_t made = 0;
        small = true;
        while (made < capacity && m_Made < m_To) {
            BoxOutput& output = outputs[made];
            if (m_X < m_From)
                output = TakeSamples();
            else
                output = m_Last;  // no samples left: repeat the last output
            m_Last = output;
            small = small && output.divisor < kFloatDivisorLimit;
            ++made;
            ++m_Made;
        }
        return made;
    }

private:
    BoxOutput TakeSamples()
    {
        BoxOutput output{};
        const bool carried = m_Carry != 0;
        output.first = uint32_t(carried ? m_X - 1 : m_X);
        output.firstWeight = carried ? uint32_t(m_Carry) : uint32_t(kUnit);
        output.count = carried ? 1 : 0;
        while (m_Position < kUnit && m_X < m_From) {
            ++output.count;
            m_Position += m_Step;
            ++m_X;
        }
        m_Position = m_X < m_From ? m_Position - kUnit : 0;
        // The overshoot belongs to the next output, and only to it.
        output.lastWeight = uint32_t(kUnit - m_Position);
        if (output.count == 1)
            output.firstWeight = output.lastWeight;
        m_Carry = m_Position;
        output.divisor = output.count == 1
                             ? output.lastWeight
                             : uint64_t{output.firstWeight} + output.lastWeight + uint64_t(kUnit) * (output.count - 2);
        if (output.divisor < kFloatDivisorLimit)
            output.reciprocal = 1.0f / static_cast<float>(output.divisor);
        if (output.divisor < kMagicDivisorLimit)
            output.magic = ((uint64_t{1} << kMagicShift) / output.divisor) + 1;
        return output;
    }

    const int64_t m_From;
    const int64_t m_To;
    const int64_t m_Step;
    int64_t m_X = 0;
    int64_t m_Position = 0;
    int64_t m_Carry = 0;
    int64_t m_Made = 0;
    BoxOutput m_Last{};
};

uint8_t DivideSmall(uint32_t sum, float reciprocal)
{
    return static_cast<uint8_t>(static_cast<int32_t>((static_cast<float>(sum) + 0.5f) * reciprocal));
}

// floor(sum / divisor) for a sum of at most 255 x divisor.
uint8_t Divide(uint64_t sum, const BoxOutput& output)
{
    if (output.divisor < kFloatDivisorLimit)
        return DivideSmall(static_cast<uint32_t>(sum), output.reciprocal);
    if (output.magic != 0)
        return uint8_t((sum * output.magic) >> kMagicShift);
    return uint8_t(sum / output.divisor);
}

uint8_t Average(uint8_t a, uint8_t b)
{
    return uint8_t((uint32_t{a} + b) >> 1);
}

void PixelsPlain(const BoxOutput* outputs, size_t count, const uint8_t* in, uint8_t* out)
{
    for (size_t k = 0; k < count; ++k, out += 4) {
        const BoxOutput& output = outputs[k];
        uint64_t sums[4] = {};
        const uint8_t* pixel = in + size_t(output.first) * 4;
        for (uint32_t t = 0; t < output.count; ++t, pixel += 4) {
            const uint64_t weight = WeightOf(output, t);
            for (int c = 0; c < 4; ++c)
                sums[c] += weight * pixel[c];
        }
        for (int c = 0; c < 4; ++c)
            out[c] = Divide(sums[c], output);
    }
}

void ColumnsPlain(const BoxOutput& output, const uint8_t* in, size_t rowBytes, size_t from, size_t to, uint8_t* out)
{
    const uint8_t* first = in + size_t(output.first) * rowBytes;
    for (size_t i = from; i < to; ++i) {
        uint64_t sum = 0;
        for (uint32_t t = 0; t < output.count; ++t)
            sum += uint64_t{WeightOf(output, t)} * first[size_t(t) * rowBytes + i];
        out[i] = Divide(sum, output);
    }
}

#if defined(__SSE2__)

__m128i LoadPixel(const uint8_t* at)
{
    int32_t value = 0;
    std::memcpy(&value, at, 4);
    return _mm_cvtsi32_si128(value);
}

// Two 16-bit weights side by side in every 32-bit lane, for _mm_madd_epi16.
__m128i WeightPair(uint32_t first, uint32_t second)
{
    return _mm_set1_epi32(static_cast<int32_t>(first | (second << 16)));
}

// Four 32-bit sums divided as DivideSmall does.
__m128i DivideLanes(__m128i sums, __m128 reciprocal)
{
    const __m128 value = _mm_add_ps(_mm_cvtepi32_ps(sums), _mm_set1_ps(0.5f));
    return _mm_cvttps_epi32(_mm_mul_ps(value, reciprocal));
}

// floor((a + b) / 2) per byte: the rounded-up average less the lost half.
__m128i AverageDown(__m128i a, __m128i b)
{
    const __m128i odd = _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1));
    return _mm_sub_epi8(_mm_avg_epu8(a, b), odd);
}

void PixelsWide(const BoxOutput* outputs, size_t count, const uint8_t* in, uint8_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    for (size_t k = 0; k < count; ++k, out += 4) {
        const BoxOutput& output = outputs[k];
        const uint8_t* pixel = in + size_t(output.first) * 4;
        __m128i sums = zero;
        uint32_t t = 0;
        // Two pixels at a time: their bytes interleaved as 16-bit pairs, each
        // pair times its two weights and added in one step.
        for (; t + 1 < output.count; t += 2, pixel += 8) {
            const __m128i pairs = _mm_unpacklo_epi8(_mm_unpacklo_epi8(LoadPixel(pixel), LoadPixel(pixel + 4)), zero);
            const __m128i weights = WeightPair(WeightOf(output, t), WeightOf(output, t + 1));
            sums = _mm_add_epi32(sums, _mm_madd_epi16(pairs, weights));
        }
        if (t < output.count) {
            const __m128i lone = _mm_unpacklo_epi8(_mm_unpacklo_epi8(LoadPixel(pixel), zero), zero);
            sums = _mm_add_epi32(sums, _mm_madd_epi16(lone, WeightPair(WeightOf(output, t), 0)));
        }
        __m128i bytes = DivideLanes(sums, _mm_set1_ps(output.reciprocal));
        bytes = _mm_packus_epi16(_mm_packs_epi32(bytes, bytes), zero);
        const int32_t packed = _mm_cvtsi128_si32(bytes);
        std::memcpy(out, &packed, 4);
    }
}

// Bytes from .. of one output row, 16 at a time; answers where it stopped.
size_t ColumnsWide(const BoxOutput& output, const uint8_t* in, size_t rowBytes, uint8_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128 reciprocal = _mm_set1_ps(output.reciprocal);
    const uint8_t* first = in + size_t(output.first) * rowBytes;
    size_t i = 0;
    for (; i + 16 <= rowBytes; i += 16) {
        // Sums of bytes 0-3, 4-7, 8-11 and 12-15 of the block.
        __m128i sums[4] = {zero, zero, zero, zero};
        for (uint32_t t = 0; t < output.count; t += 2) {
            const bool lone = t + 1 == output.count;
            const uint8_t* row = first + size_t(t) * rowBytes + i;
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
            const __m128i b = lone ? zero : _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + rowBytes));
            const __m128i weights = WeightPair(WeightOf(output, t), lone ? 0 : WeightOf(output, t + 1));
            const __m128i low = _mm_unpacklo_epi8(a, b);
            const __m128i high = _mm_unpackhi_epi8(a, b);
            sums[0] = _mm_add_epi32(sums[0], _mm_madd_epi16(_mm_unpacklo_epi8(low, zero), weights));
            sums[1] = _mm_add_epi32(sums[1], _mm_madd_epi16(_mm_unpackhi_epi8(low, zero), weights));
            sums[2] = _mm_add_epi32(sums[2], _mm_madd_epi16(_mm_unpacklo_epi8(high, zero), weights));
            sums[3] = _mm_add_epi32(sums[3], _mm_madd_epi16(_mm_unpackhi_epi8(high, zero), weights));
        }
        const __m128i firstHalf = _mm_packs_epi32(DivideLanes(sums[0], reciprocal), DivideLanes(sums[1], reciprocal));
        const __m128i secondHalf = _mm_packs_epi32(DivideLanes(sums[2], reciprocal), DivideLanes(sums[3], reciprocal));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(firstHalf, secondHalf));
    }
    return i;
}

#endif

void HalveAlongRows(const uint8_t* in, size_t count, uint8_t* out)
{
    size_t k = 0;
#if defined(__SSE2__)
    // Eight pixels in, four out: even and odd pixels averaged.
    for (; k + 4 <= count; k += 4) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k * 8));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k * 8 + 16));
        const __m128i firstSorted = _mm_shuffle_epi32(first, _MM_SHUFFLE(3, 1, 2, 0));
        const __m128i secondSorted = _mm_shuffle_epi32(second, _MM_SHUFFLE(3, 1, 2, 0));
        const __m128i even = _mm_unpacklo_epi64(firstSorted, secondSorted);
        const __m128i odd = _mm_unpackhi_epi64(firstSorted, secondSorted);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k * 4), AverageDown(even, odd));
    }
#endif
    for (; k < count; ++k) {
        for (size_t c = 0; c < 4; ++c)
            out[k * 4 + c] = Average(in[k * 8 + c], in[k * 8 + 4 + c]);
    }
}

void HalveAlongColumns(const uint8_t* top, const uint8_t* next, size_t rowBytes, uint8_t* out)
{
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= rowBytes; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), AverageDown(a, b));
    }
#endif
    for (; i < rowBytes; ++i)
        out[i] = Average(top[i], next[i]);
}

}  // namespace

void BoxShrinkAlongRows(const uint8_t* in, int32_t from, int32_t rows, uint8_t* out, int32_t to)
{
    const size_t inPitch = size_t(from) * 4;
    const size_t outPitch = size_t(to) * 4;
    if (from == 2 * int64_t{to}) {
        for (int32_t y = 0; y < rows; ++y)
            HalveAlongRows(in + size_t(y) * inPitch, size_t(to), out + size_t(y) * outPitch);
        return;
    }
    CBoxSteps steps(from, to);
    std::vector<BoxOutput> run(std::min(kRunLength, size_t(to)));
    size_t done = 0;
    bool small = true;
    while (const size_t count = steps.Next(run.data(), run.size(), small)) {
        for (int32_t y = 0; y < rows; ++y) {
            const uint8_t* line = in + size_t(y) * inPitch;
            uint8_t* target = out + size_t(y) * outPitch + done * 4;
#if defined(__SSE2__)
            if (small) {
                PixelsWide(run.data(), count, line, target);
                continue;
            }
#endif
            PixelsPlain(run.data(), count, line, target);
        }
        done += count;
    }
}

void BoxShrinkAlongColumns(const uint8_t* in, size_t rowBytes, int32_t from, uint8_t* out, int32_t to)
{
    if (from == 2 * int64_t{to}) {
        for (int32_t k = 0; k < to; ++k, out += rowBytes)
            HalveAlongColumns(in + 2 * size_t(k) * rowBytes, in + (2 * size_t(k) + 1) * rowBytes, rowBytes, out);
        return;
    }
    CBoxSteps steps(from, to);
    std::vector<BoxOutput> run(std::min(kRunLength, size_t(to)));
    bool small = true;
    while (const size_t count = steps.Next(run.data(), run.size(), small)) {
        for (size_t k = 0; k < count; ++k, out += rowBytes) {
            size_t done = 0;
#if defined(__SSE2__)
            if (run[k].divisor < kFloatDivisorLimit)
                done = ColumnsWide(run[k], in, rowBytes, out);
#endif
            ColumnsPlain(run[k], in, rowBytes, done, rowBytes, out);
        }
    }
}
