#pragma once

// Conversions between decimal text and extended values. Both ignore the
// locale: the point is always ".", digits are never grouped.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "extended.h"

// Multiplies (n > 0) or divides (n < 0) value by 10^n from the power tables,
// each step rounded on its own. n >= 5120 gives +infinity, n <= -5120 gives +0.
// An overflow is positioned at the caller's place.
Extended ScaleByPowerOfTen(Extended value, int64_t n, const FailingPlace& place);

// Converts a whole token:
//     [+-] digit* [. digit*] [(E|e) [+-] digit+]
// with at least one character after the sign. Either run of digits around the
// point may be empty, and empty runs are zero: ".", "-.", "e5" and ".e5" all
// read as zero; the exponent needs a digit. Returns false for text outside
// that syntax. A scaling step beyond the extended range raises the overflow
// failure.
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
// extended range, it may come out one lower, never higher. Both ranges are
// proven below, at compile time.
constexpr int FloorLog10OfPow2(int e) { return e * 19728 / 65536; }
inline constexpr int kFloorLog10OfPow2Exact = 680;
inline constexpr int kFloorLog10OfPow2Top = 16383;

namespace floor_log10_proof {

// log10(2) lies between kLow / 2^48 and (kLow + 1) / 2^48. Where both bounds
// give the same floor of e times them, that is floor(e * log10(2)).
inline constexpr uint64_t kLow = 84732411018727;  // floor(log10(2) * 2^48)

constexpr int Exact(int e) { return static_cast<int>(static_cast<uint64_t>(e) * kLow >> 48); }
constexpr bool Bracketed(int e) { return Exact(e) == static_cast<int>(static_cast<uint64_t>(e) * (kLow + 1) >> 48); }

constexpr bool Holds()
{
    for (int e = 0; e <= kFloorLog10OfPow2Top; ++e) {
        if (!Bracketed(e))
            return false;
        const int low = Exact(e) - FloorLog10OfPow2(e);
        if (low != 0 && (e <= kFloorLog10OfPow2Exact || low != 1))
            return false;
    }
    return FloorLog10OfPow2(kFloorLog10OfPow2Exact + 1) != Exact(kFloorLog10OfPow2Exact + 1);
}

static_assert(Holds(), "FloorLog10OfPow2: exact up to kFloorLog10OfPow2Exact, at most one low up to the top");

}  // namespace floor_log10_proof

// Writes the number field of value, at least width characters with decimals
// digits after the point, into out (FieldCapacity bytes). Returns the length.
size_t FormatReal(Extended value, int width, int decimals, char* out);
