#pragma once

// The extended-precision value type that the conversions and the measures are
// written against, and the helpers that follow from its bits.

#include <cstdint>

#include "extended_bits.h"

// The build chooses the implementation: the x87 unit where the compiler
// targets x86, MPFR elsewhere or when SPHERE_PORTABLE_EXTENDED asks for it.
#if SPHERE_PORTABLE_EXTENDED
#include "extended_mpfr.h"
using portable::Add;
using portable::Divide;
using portable::Extended;
using portable::FromBits;
using portable::IsInfinite;
using portable::IsNaN;
using portable::Less;
using portable::Multiply;
using portable::Negate;
using portable::SetUpExtendedArithmetic;
using portable::StoreDouble;
using portable::ToBits;
using portable::Widen;
#else
#include "extended_x87.h"
#endif

inline bool IsNegative(Extended x) { return (ToBits(x).signExponent & kExtendedSignBit) != 0; }

inline Extended Magnitude(Extended x)
{
    ExtendedBits bits = ToBits(x);
    bits.signExponent &= kExtendedExponentMask;
    return FromBits(bits);
}

inline Extended PositiveZero() { return FromBits({0, 0}); }
inline Extended PositiveInfinity() { return FromBits({0x8000000000000000u, kExtendedExponentMask}); }

// The b with 2^b <= x < 2^(b+1), for a normal positive x.
inline int BinaryExponent(Extended x)
{
    return (ToBits(x).signExponent & kExtendedExponentMask) - kExtendedBias;
}

// Rounds a non-negative finite x below 2^64 to an integer, ties to even.
inline uint64_t RoundToInteger(Extended x)
{
    const ExtendedBits bits = ToBits(x);
    const int exponent = (bits.signExponent & kExtendedExponentMask) - kExtendedBias;
    if (exponent >= 63)
        return bits.mantissa << (exponent - 63);
    const int shift = 63 - exponent;  // x = mantissa / 2^shift
    if (shift > 64)
        return 0;  // below one half
    const uint64_t whole = shift == 64 ? 0 : bits.mantissa >> shift;
    const uint64_t rest = shift == 64 ? bits.mantissa : bits.mantissa & ((uint64_t{1} << shift) - 1);
    const uint64_t half = uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (whole & 1)))
        return whole + 1;
    return whole;
}
