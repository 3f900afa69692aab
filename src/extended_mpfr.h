#pragma once

// The extended arithmetic's rounded operations without the x87 unit: each
// value keeps its 80-bit pattern, and each operation is done by GNU MPFR at
// 64 bits of precision in the extended exponent range, denormals included,
// so that every result has the bits that the x87 unit gives. extended.h
// builds the rest on them.

#include "extended_bits.h"

namespace portable {

struct Extended {
    ExtendedBits bits;
};

// Nothing to set up: every operation rounds as it must by itself.
inline void SetUpExtendedArithmetic() {}

inline Extended FromBits(ExtendedBits bits) { return Extended{bits}; }
inline ExtendedBits ToBits(Extended x) { return x.bits; }

// The results rounded to nearest, ties to even (extended_mpfr.cpp): infinite
// where they overflow, and NaN as the x87 unit forms it where an operand is
// NaN or the operation is invalid.
Extended RoundedProduct(Extended a, Extended b);
Extended RoundedQuotient(Extended a, Extended b);
Extended RoundedSum(Extended a, Extended b);
Extended Widen(double d);
double RoundedToDouble(Extended x);
bool Less(Extended a, Extended b);

}  // namespace portable
