// Float-to-integer conversion with the processor's truncating semantics.
//
// Stored values and texts were produced by code that converted with the x86
// truncating instruction: toward zero, and the "integer indefinite" value
// INT32_MIN for NaN and anything outside the 32-bit range. A plain cast is
// undefined behaviour out of range, so every float-to-int conversion of the
// system goes through here.
#pragma once

#include <cstdint>

// Truncates toward zero; NaN and values outside int32 give INT32_MIN.
constexpr int32_t FloatToInt(double value)
{
    // Both bounds are exact doubles; NaN fails the test and falls through.
    if (value > -2147483649.0 && value < 2147483648.0)
        return static_cast<int32_t>(value);
    return INT32_MIN;
}

// The same in 64 bits (times in 100-ns units): NaN and values outside int64
// give INT64_MIN.
constexpr int64_t FloatToInt64(double value)
{
    if (value >= -9223372036854775808.0 && value < 9223372036854775808.0)
        return static_cast<int64_t>(value);
    return INT64_MIN;
}

// The low byte of the truncated value, as a byte store of the converted
// integer keeps it (1.5 x 255 = 382 gives 126).
constexpr uint8_t FloatToByte(double value)
{
    return static_cast<uint8_t>(static_cast<uint32_t>(FloatToInt(value)) & 0xFFu);
}

// The integer part of value + 0.5 (rounding half up for positive values).
constexpr int32_t FloatToIntRounded(double value)
{
    return FloatToInt(value + 0.5);
}
