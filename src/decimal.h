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

// The most bytes FormatReal writes for a width and a number of decimals.
constexpr size_t FieldCapacity(int width, int decimals)
{
    const size_t longestFixed = 40 + static_cast<size_t>(decimals < 0 ? 0 : decimals);
    const size_t padded = static_cast<size_t>(width < 0 ? 0 : width);
    return padded > longestFixed ? padded : longestFixed;
}

// Writes the number field of value, at least width characters with decimals
// digits after the point, into out (FieldCapacity bytes). Returns the length.
size_t FormatReal(Extended value, int width, int decimals, char* out);
