#pragma once

// Extended arithmetic without the x87 unit: each value keeps its 80-bit
// pattern, and each operation is done by GNU MPFR at 64 bits of precision in
// the extended exponent range, denormals included, so that every result has
// the bits that the x87 unit gives.
//
// The rounded results come from extended_mpfr.cpp; the overflow test stays
// here, inline, so that a failure is positioned at the operation's caller as
// it is on the x87 unit.

#include "extended_bits.h"
#include "failure.h"

namespace portable {

struct Extended {
    ExtendedBits bits;
};

// The results rounded to nearest, ties to even: infinite where they overflow,
// and NaN as the x87 unit forms it where an operand is NaN or the operation
// is invalid.
ExtendedBits RoundedProduct(ExtendedBits a, ExtendedBits b);
ExtendedBits RoundedQuotient(ExtendedBits a, ExtendedBits b);
ExtendedBits RoundedSum(ExtendedBits a, ExtendedBits b);
ExtendedBits Widened(double d);
double RoundedToDouble(ExtendedBits x);
bool Below(ExtendedBits a, ExtendedBits b);

// Nothing to set up: every operation rounds as it must by itself.
inline void SetUpExtendedArithmetic() {}

inline Extended FromBits(ExtendedBits bits) { return Extended{bits}; }
inline ExtendedBits ToBits(Extended x) { return x.bits; }

inline bool IsInfinite(Extended x)
{
    return (x.bits.signExponent & kExtendedExponentMask) == kExtendedExponentMask &&
           x.bits.mantissa == 0x8000000000000000u;
}

inline bool IsNaN(Extended x)
{
    return (x.bits.signExponent & kExtendedExponentMask) == kExtendedExponentMask &&
           x.bits.mantissa != 0x8000000000000000u;
}

// A finite operation whose result is infinite has overflowed.
inline Extended CheckOverflow(ExtendedBits result, Extended a, Extended b)
{
    const Extended r{result};
    if (__builtin_expect(IsInfinite(r), 0) && !IsInfinite(a) && !IsInfinite(b))
        RaiseOverflow();
    return r;
}

inline Extended Multiply(Extended a, Extended b) { return CheckOverflow(RoundedProduct(a.bits, b.bits), a, b); }
inline Extended Divide(Extended a, Extended b) { return CheckOverflow(RoundedQuotient(a.bits, b.bits), a, b); }
inline Extended Add(Extended a, Extended b) { return CheckOverflow(RoundedSum(a.bits, b.bits), a, b); }

// The sign bit changes and nothing else, as on the x87 unit.
inline Extended Negate(Extended x)
{
    return Extended{{x.bits.mantissa, static_cast<uint16_t>(x.bits.signExponent ^ kExtendedSignBit)}};
}

inline bool Less(Extended a, Extended b) { return Below(a.bits, b.bits); }
inline Extended Widen(double d) { return Extended{Widened(d)}; }

// Rounds to the nearest double, ties to even. A finite value at or beyond
// 2^1024 - 2^970 rounds to infinity: that is the overflow.
inline double StoreDouble(Extended x)
{
    const double stored = RoundedToDouble(x.bits);
    if (__builtin_expect(__builtin_isinf(stored), 0) && !IsInfinite(x))
        RaiseOverflow();
    return stored;
}

}  // namespace portable
