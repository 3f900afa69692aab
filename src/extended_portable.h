#pragma once

// The extended arithmetic's rounded operations without the x87 unit: each
// value keeps its 80-bit pattern, and each operation computes on it with
// 64-bit integers, rounding as the x87 unit does with a 64-bit mantissa:
// to nearest, ties to even, denormals kept, overflow to infinity, and NaN
// formed as the unit forms it. extended.h builds the rest on them.

#include "extended_bits.h"

namespace portable {

struct Extended {
    ExtendedBits bits;
};

// Nothing to set up: every operation rounds as it must by itself.
inline void SetUpExtendedArithmetic() {}

inline Extended FromBits(ExtendedBits bits) { return Extended{bits}; }
inline ExtendedBits ToBits(Extended x) { return x.bits; }

Extended RoundedProduct(Extended a, Extended b);
Extended RoundedQuotient(Extended a, Extended b);
Extended RoundedSum(Extended a, Extended b);
Extended Widen(double d);
double RoundedToDouble(Extended x);
bool Less(Extended a, Extended b);

}  // namespace portable
