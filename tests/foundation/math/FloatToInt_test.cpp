/*
 * Tests conversions from floating point to integers that have a defined result for every input
 * tried here, where a plain C++ cast of an out-of-range value or NaN would be undefined behaviour.
 */
#include "foundation/math/FloatToInt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(FloatToInt, TruncatesTowardZeroAndGivesIntMinOutOfRange)
{
    struct Case {
        double in;
        int32_t out;
    };
    const Case cases[] = {
        {0.0, 0},
        {1.9, 1},
        {-1.9, -1},
        {-0.5, 0},
        {2147483647.0, INT32_MAX},
        {2147483647.9, INT32_MAX},
        {-2147483648.0, INT32_MIN},
        {-2147483648.9, INT32_MIN},
        {2147483648.0, INT32_MIN},  // just past the top: "integer indefinite"
        {1e20, INT32_MIN},
        {-1e20, INT32_MIN},
        {std::numeric_limits<double>::infinity(), INT32_MIN},
        {-std::numeric_limits<double>::infinity(), INT32_MIN},
        {std::nan(""), INT32_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToInt(c.in), c.out) << c.in;
    // Compiles only if the conversion can run at compile time.
    static_assert(FloatToInt(3.7f) == 3);
}

TEST(FloatToInt, ByteKeepsTheLowByteAndRoundedAddsAHalf)
{
    EXPECT_EQ(FloatToByte(127.5), 127);
    // 382.5 truncates to 382, which is 256 + 126, so the low byte is 126.
    EXPECT_EQ(FloatToByte(382.5), 126);  // 1.5 x 255
    EXPECT_EQ(FloatToByte(-1.0), 255);
    // NaN converts to INT32_MIN, whose low byte is 0.
    EXPECT_EQ(FloatToByte(std::nan("")), 0);
    EXPECT_EQ(FloatToIntRounded(127.5), 128);
    EXPECT_EQ(FloatToIntRounded(127.4), 127);
}

}  // namespace

namespace {

TEST(FloatToInt, SixtyFourBitsTruncateAndGiveInt64MinOutOfRange)
{
    EXPECT_EQ(FloatToInt64(1.9 * 10000000.0), 19000000);
    EXPECT_EQ(FloatToInt64(-3e9), -3000000000);
    // The lowest value is itself in range, so this result alone does not tell a caller whether the
    // conversion failed.
    EXPECT_EQ(FloatToInt64(-9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(FloatToInt64(9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(FloatToInt64(std::nan("")), INT64_MIN);
}

}  // namespace
