#pragma once

// The extended arithmetic's rounded operations computed a second way, by GNU
// MPFR, for the tests to hold the portable ones against where there is no
// x87 unit to do so: each value keeps its 80-bit pattern, each operation is
// done at 64 bits of precision in the extended exponent range, denormals
// included, and the patterns that the x87 unit refuses as operands give
// what the unit gives for them.

#include "extended_bits.h"

namespace mpfr_oracle {

struct Extended {
    ExtendedBits bits;
};

inline void SetUpExtendedArithmetic() {}

inline Extended FromBits(ExtendedBits bits) { return Extended{bits}; }
inline ExtendedBits ToBits(Extended x) { return x.bits; }

Extended RoundedProduct(Extended a, Extended b);
Extended RoundedQuotient(Extended a, Extended b);
Extended RoundedSum(Extended a, Extended b);
Extended Widen(double d);
double RoundedToDouble(Extended x);
bool Less(Extended a, Extended b);

// The extended value nearest to a positive decimal text in the normal range.
ExtendedBits NearestExtended(const char* text);

}  // namespace mpfr_oracle
