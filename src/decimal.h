#pragma once

// Conversions between decimal text and extended values. Both ignore the
// locale: the point is always ".", digits are never grouped.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "extended.h"

// Multiplies (n > 0) or divides (n < 0) value by 10^n from the power tables,
// each step rounded on its own. n >= 5120 gives +infinity, n <= -5120 gives +0.
Extended ScaleByPowerOfTen(Extended value, int64_t n);

// Converts a whole token: [+-] digits [. digits] [(E|e) [+-] digits], with at
// least one character after the sign. Returns false for text outside that
// syntax. A scaling step beyond the extended range raises the overflow failure.
bool ParseDecimal(std::string_view token, Extended& value);

// FormatReal writes a finite value as 18 main digits, with a leading "1"
// before them when the scaled value is 10 or more.
inline constexpr int kMainDigitCount = 18;

// The largest decimal exponent of the first main digit (the powers of ten
// that the scaling took out) in the fixed form; a larger one, which every
// magnitude from 2^120 up has, takes the exponent form.
inline constexpr int kLargestFixedExponent = 35;

// The exponent form, " d.dddE+dddd", has 8 characters besides its digits. It
// shows as many digits as fill the width, at least 2 and at most the main
// digits.
inline constexpr int kExponentFormOtherChars = 8;
constexpr int ExponentFormDigits(int width)
{
    const int digits = width - kExponentFormOtherChars;
    return digits < 2 ? 2 : digits > kMainDigitCount ? kMainDigitCount : digits;
}

// The longest fixed form without its decimals: a "-", the leading "1", the
// main digits from the place 10^kLargestFixedExponent down to the units, and
// the point.
inline constexpr size_t kLongestFixedWithoutDecimals = 1 + 1 + (kLargestFixedExponent + 1) + 1;
static_assert(kExponentFormOtherChars + kMainDigitCount <= kLongestFixedWithoutDecimals,
              "the exponent form is never the longest");

// The most bytes FormatReal writes for a width and a number of decimals.
constexpr size_t FieldCapacity(int width, int decimals)
{
    const size_t longestFixed = kLongestFixedWithoutDecimals + static_cast<size_t>(decimals < 0 ? 0 : decimals);
    const size_t padded = static_cast<size_t>(width < 0 ? 0 : width);
    return padded > longestFixed ? padded : longestFixed;
}

// floor(e * log10(2)) for 0 <= e <= 680, by the binary fraction 19728 / 2^16
// of log10(2), which lies just below it. From there to 16383, the top of the
// extended range, it may come out one lower, never higher.
constexpr int FloorLog10OfPow2(int e) { return e * 19728 / 65536; }
inline constexpr int kFloorLog10OfPow2Exact = 680;

// Writes the number field of value, at least width characters with decimals
// digits after the point, into out (FieldCapacity bytes). Returns the length.
size_t FormatReal(Extended value, int width, int decimals, char* out);
