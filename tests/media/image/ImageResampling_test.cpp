#include "media/image/ImageResampling.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

#include "foundation/ThrownCode.h"
#include "foundation/math/FloatToInt.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Scale(int32_t filter, const Bytes& pixels, int32_t width, int32_t height, int32_t toWidth, int32_t toHeight,
            int32_t bytesPerPixel)
{
    Bytes out;
    if (filter == kScaleFilterSmooth)
        ScaleImagePixelsAlloc(filter, {pixels, width, height}, out, toWidth, toHeight, bytesPerPixel);
    else
        ScaleImagePixels(filter, {pixels, width, height}, out, toWidth, toHeight, bytesPerPixel);
    return out;
}

// count pixels of 4 bytes: pixel i is (i, 10 + i, 20 + i, 30 + i) times scale.
Bytes Ramp(int32_t count, int32_t scale = 1)
{
    Bytes pixels;
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t c = 0; c < 4; ++c)
            pixels.push_back(uint8_t((i + 10 * c) * scale));
    }
    return pixels;
}

TEST(ImageResampling, PointSamplingRepeatsOrSkipsWholePixels)
{
    EXPECT_EQ(Scale(kScaleFilterPoint, {1, 2, 3, 4}, 4, 1, 8, 1, 1), (Bytes{1, 1, 2, 2, 3, 3, 4, 4}));

    Bytes grid(64);
    std::iota(grid.begin(), grid.end(), 0);
    EXPECT_EQ(Scale(kScaleFilterPoint, grid, 8, 8, 4, 4, 1),
              (Bytes{0, 2, 4, 6, 16, 18, 20, 22, 32, 34, 36, 38, 48, 50, 52, 54}));

    // Steps of sides from 32768 up pass 32 bits in 16.16 fixed point.
    Bytes wide(70000);
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = uint8_t(i % 251);
    const Bytes doubled = Scale(kScaleFilterPoint, wide, 70000, 1, 140000, 1, 1);
    ASSERT_EQ(doubled.size(), 140000u);
    for (size_t j : {size_t{1}, size_t{65537}, size_t{139999}})
        EXPECT_EQ(doubled[j], wide[j / 2]) << j;
}

TEST(ImageResampling, OverlapKeepsTheCommonCornerAndZeroesTheRest)
{
    Bytes grid(16);
    std::iota(grid.begin(), grid.end(), 1);
    Bytes expected(16);
    for (int y = 0; y < 4; ++y) {
        expected[size_t(y) * 2] = uint8_t(y * 4 + 1);
        expected[size_t(y) * 2 + 1] = uint8_t(y * 4 + 2);
    }
    EXPECT_EQ(Scale(kScaleFilterOverlap, grid, 4, 4, 2, 8, 1), expected);
    EXPECT_EQ(Scale(kScaleFilterOverlap, grid, 4, 4, 2, 8, 1), [&] {
        Bytes viaAlloc;
        ScaleImagePixelsAlloc(kScaleFilterOverlap, {grid, 4, 4}, viaAlloc, 2, 8, 1);
        return viaAlloc;
    }());
}

TEST(ImageResampling, BilinearStretchFollowsItsAccumulators)
{
    // Whole pixels at 2 to 4; the single row is never blended with a next one.
    EXPECT_EQ(Scale(kScaleFilterSmooth, Ramp(2), 2, 1, 4, 1, 4), (Bytes{0, 10, 20, 30, 0, 10, 20, 30,  //
                                                                        1, 11, 21, 31, 1, 11, 21, 31}));

    // 2 x 2 to 3 x 3: the corners are the sources, the middle takes a quarter
    // of each, the edge middles halves of two.
    const Bytes square{0, 100, 40, 200};
    const Bytes grown = Scale(kScaleFilterSmooth, square, 2, 2, 3, 3, 1);
    EXPECT_EQ(grown, (Bytes{0, 50, 100, 20, 85, 150, 40, 120, 200}));

    // Equal sizes copy; any bytes per pixel stretch.
    EXPECT_EQ(Scale(kScaleFilterSmooth, square, 2, 2, 2, 2, 1), square);
    Bytes sixCopies;
    for (int i = 0; i < 6; ++i)
        sixCopies.insert(sixCopies.end(), {7, 8, 9});
    EXPECT_EQ(Scale(kScaleFilterSmooth, {7, 8, 9}, 1, 1, 2, 3, 3), sixCopies);
}

TEST(ImageResampling, BoxShrinkAveragesAreasInEachDirection)
{
    // 4 to 2 averages pairs, per byte.
    const Bytes row{0, 0, 0, 0, 10, 20, 30, 40, 100, 100, 100, 100, 255, 255, 255, 255};
    EXPECT_EQ(Scale(kScaleFilterSmooth, row, 4, 1, 2, 1, 4), (Bytes{5, 10, 15, 20, 177, 177, 177, 177}));
    EXPECT_EQ(Scale(kScaleFilterSmooth, row, 1, 4, 1, 2, 4), (Bytes{5, 10, 15, 20, 177, 177, 177, 177}));

    // 3 to 2: step 682, so the middle pixel gives 684/1024 of itself to the
    // first output and 340/1024 to the second.
    const Bytes three{0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0};
    const uint8_t first = uint8_t(684 * 255 / (2048 - 340));
    const uint8_t second = uint8_t(340 * 255 / (340 + 1024));
    EXPECT_EQ(Scale(kScaleFilterSmooth, three, 3, 1, 2, 1, 4), (Bytes{first, first, first, first,  //
                                                                      second, second, second, second}));

    // Both axes: 4 x 4 to 2 x 2 averages each quarter.
    Bytes grid;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x)
            grid.insert(grid.end(), 4, uint8_t(x < 2 ? (y < 2 ? 8 : 40) : (y < 2 ? 80 : 200)));
    }
    EXPECT_EQ(Scale(kScaleFilterSmooth, grid, 4, 4, 2, 2, 4), (Bytes{8, 8, 8, 8, 80, 80, 80, 80,  //
                                                                     40, 40, 40, 40, 200, 200, 200, 200}));
}

TEST(ImageResampling, ShrinkingLongLinesFillsEveryOutput)
{
    // Flat colour stays flat at every ratio, the last outputs included (a
    // truncated step leaves 2500 to 2048 two outputs short of samples), and
    // in the mixed paths that shrink one axis and stretch the other.
    struct Case {
        int32_t width, height, toWidth, toHeight;
    };
    for (const Case& c : {Case{2500, 1, 2048, 1}, Case{1, 2500, 1, 2048}, Case{3000, 2, 2048, 3},
                          Case{2, 3000, 3, 2048}, Case{7, 5, 3, 2}}) {
        Bytes flat;
        for (int32_t i = 0; i < c.width * c.height; ++i)
            flat.insert(flat.end(), {12, 34, 56, 78});
        const Bytes out = Scale(kScaleFilterSmooth, flat, c.width, c.height, c.toWidth, c.toHeight, 4);
        ASSERT_EQ(out.size(), size_t(c.toWidth) * size_t(c.toHeight) * 4);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], flat[i % 4]) << c.width << "x" << c.height << " byte " << i;
    }
}

// One line of samples averaged by the box steps, written out plainly: sums in
// 1024ths, the last sample's overshoot carried to the next output only, and
// outputs past the last sample repeating it.
Bytes BoxLine(const Bytes& line, int32_t to)
{
    const int64_t from = int64_t(line.size());
    const int64_t step = FloatToInt(to * 1024.0 / double(from));
    int64_t sum = 0, weight = 0, position = 0;
    Bytes out;
    for (int64_t x = 0; x < from;) {
        while (position < 1024 && x < from) {
            sum += 1024 * line[size_t(x++)];
            position += step;
            weight += 1024;
        }
        position = x < from ? position - 1024 : 0;
        const int64_t last = line[size_t(x - 1)];
        out.push_back(uint8_t((sum - last * position) / (weight - position)));
        if (out.size() == size_t(to))
            break;
        sum = last * position;
        weight = position;
    }
    out.resize(size_t(to), out.back());
    return out;
}

TEST(ImageResampling, BoxShrinksMatchPlainSteps)
{
    // Ratios of every kind: halving, whole and uneven ratios, rows whose
    // bytes do not fill whole blocks, lines of more outputs than are worked
    // out at a time, and divisors past single precision and past 2^23.
    struct Case {
        int32_t from, to;
    };
    uint32_t seed = 7;
    for (const Case& c :
         {Case{2, 1}, Case{3, 2}, Case{4, 2}, Case{5, 3}, Case{9, 4}, Case{16, 8}, Case{17, 5}, Case{33, 16},
          Case{64, 3}, Case{100, 99}, Case{258, 129}, Case{9001, 8999}, Case{20000, 3}, Case{70000, 1}}) {
        const int32_t across = 5;  // the other side
        Bytes pixels(size_t(c.from) * across * 4);
        for (uint8_t& byte : pixels) {
            seed = seed * 1103515245u + 12345u;
            byte = uint8_t(seed >> 24);
        }
        // A flat line and a flat column: sums that are exact multiples of
        // their divisors must not come out one short.
        for (int32_t x = 0; x < c.from; ++x) {
            for (int32_t channel = 0; channel < 4; ++channel) {
                pixels[size_t(x) * 4 + size_t(channel)] = 255;
                pixels[(size_t(x) * across + 1) * 4 + size_t(channel)] = 131;
            }
        }
        Bytes rows(size_t(c.to) * across * 4);
        ShrinkRowsBox({pixels, c.from, across}, rows, c.to);
        Bytes columns(size_t(c.to) * across * 4);
        ShrinkColumnsBox({pixels, across, c.from}, columns, c.to);
        for (int32_t line = 0; line < across; ++line) {
            for (int32_t channel = 0; channel < 4; ++channel) {
                Bytes alongRow, alongColumn;
                for (int32_t x = 0; x < c.from; ++x) {
                    alongRow.push_back(pixels[(size_t(line) * c.from + x) * 4 + channel]);
                    alongColumn.push_back(pixels[(size_t(x) * across + line) * 4 + channel]);
                }
                const Bytes rowWant = BoxLine(alongRow, c.to);
                const Bytes columnWant = BoxLine(alongColumn, c.to);
                for (int32_t k = 0; k < c.to; ++k) {
                    ASSERT_EQ(rows[(size_t(line) * c.to + k) * 4 + channel], rowWant[size_t(k)])
                        << c.from << " to " << c.to << ", row " << line << ", output " << k;
                    ASSERT_EQ(columns[(size_t(k) * across + line) * 4 + channel], columnWant[size_t(k)])
                        << c.from << " to " << c.to << ", column " << line << ", output " << k;
                }
            }
        }
    }
}

TEST(ImageResampling, EveryPathStaysInsideItsBlocks)
{
    // Run under the sanitizers: one-pixel sides and every mix of small sizes,
    // with source and destination blocks exactly as large as their shapes.
    for (int32_t width = 1; width <= 5; ++width) {
        for (int32_t height = 1; height <= 5; ++height) {
            const Bytes source = Ramp(width * height, 7);
            for (int32_t toWidth = 1; toWidth <= 9; toWidth += 2) {
                for (int32_t toHeight = 1; toHeight <= 9; toHeight += 2) {
                    for (int32_t filter : {-1, 0, 1}) {
                        const Bytes out = Scale(filter, source, width, height, toWidth, toHeight, 4);
                        EXPECT_EQ(out.size(), size_t(toWidth) * size_t(toHeight) * 4);
                    }
                }
            }
        }
    }
}

TEST(ImageResampling, ZeroSidesDoNothingAndShortBlocksFail)
{
    const Bytes four(16, 9);
    for (auto [width, height, toWidth, toHeight] :
         {std::array{0, 4, 2, 2}, std::array{4, 0, 2, 2}, std::array{2, 2, 0, 2}, std::array{2, 2, 2, -1}}) {
        for (int32_t filter : {-1, 0, 1}) {
            Bytes out{1, 2, 3};
            if (filter == kScaleFilterSmooth)
                ScaleImagePixelsAlloc(filter, {four, width, height}, out, toWidth, toHeight, 4);
            else
                ScaleImagePixels(filter, {four, width, height}, out, toWidth, toHeight, 4);
            EXPECT_EQ(out, (Bytes{1, 2, 3}));
        }
    }
    // Unknown filters leave the block alone.
    Bytes out{1};
    ScaleImagePixels(1, {four, 2, 2}, out, 4, 4, 4);
    ScaleImagePixelsAlloc(0, {four, 2, 2}, out, 4, 4, 4);
    EXPECT_EQ(out, Bytes{1});

    Bytes small(8);
    EXPECT_EQ(ThrownFailure([&] {
                  ScaleImageSmooth({four, 3, 2}, small, 2, 2, 4);
              }),
              "0x80004005: a source block smaller than its shape");
    EXPECT_EQ(ThrownFailure([&] {
                  ScaleImageSmooth({four, 2, 2}, small, 2, 2, 4);
              }),
              "0x80004005: a destination block smaller than its shape");
    Bytes room(16);
    EXPECT_EQ(ThrownFailure([&] {
                  ScaleImageSmooth({four, 4, 4}, room, 2, 2, 1);
              }),
              "0x80004005: box shrinking of other than 4 bytes per pixel");
    EXPECT_EQ(ThrownFailure([&] {
                  StretchBilinear({four, 2, 2}, room, 1, 4, 4);
              }),
              "0x80004005: a bilinear stretch to a smaller block");
    EXPECT_EQ(ThrownFailure([&] {
                  ScaleImagePixels(0, {four, 2, 2}, out, 70000, 70000, 4);
              }),
              "0x80004005: a resampled block beyond the image cap");
}

}  // namespace
