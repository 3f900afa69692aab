#pragma once

// The extended-precision arithmetic that the conversions and the measures are
// written against: the value type, its operations with their overflow test,
// and the helpers that follow from its bits.

#include <cstdint>

#include "extended_bits.h"

// The build chooses the implementation of the operations: the x87 unit where
// the compiler targets x86, the portable one (64-bit integers) elsewhere or
// when SPHERE_PORTABLE_EXTENDED asks for it. Each gives the same names in its own namespace, which are the
// names here: the value type Extended, SetUpExtendedArithmetic, the bit
// conversions FromBits and ToBits, Widen and Less, and the rounded
// operations RoundedProduct, RoundedQuotient, RoundedSum and RoundedToDouble,
// which the checked operations below build on. Everything else is written
// here once, for both; an implementation lacking a name fails to compile.
#if SPHERE_PORTABLE_EXTENDED
#include "extended_portable.h"
namespace backend = portable;
#else
#include "extended_x87.h"
namespace backend = x87;
#endif

#include "failure.h"

using backend::Extended;
using backend::FromBits;
using backend::Less;
using backend::SetUpExtendedArithmetic;
using backend::ToBits;
using backend::Widen;

inline bool IsNegative(Extended x) { return IsNegative(ToBits(x)); }
inline bool IsInfinite(Extended x) { return IsInfinite(ToBits(x)); }
inline bool IsNaN(Extended x) { return IsNaN(ToBits(x)); }

// The operations that can overflow take the failing place of their caller's
// statement, which an overflow is positioned at.

// A finite operation whose result is infinite has overflowed.
inline Extended CheckedResult(Extended result, Extended a, Extended b, const FailingPlace& place)
{
    if (__builtin_expect(IsInfinite(result), 0) && !IsInfinite(a) && !IsInfinite(b))
        RaiseOverflow(place);
    return result;
}

inline Extended Multiply(Extended a, Extended b, const FailingPlace& place)
{
    return CheckedResult(backend::RoundedProduct(a, b), a, b, place);
}

inline Extended Divide(Extended a, Extended b, const FailingPlace& place)
{
    return CheckedResult(backend::RoundedQuotient(a, b), a, b, place);
}

inline Extended Add(Extended a, Extended b, const FailingPlace& place)
{
    return CheckedResult(backend::RoundedSum(a, b), a, b, place);
}

// Rounds to the nearest double, ties to even. A finite value at or beyond
// 2^1024 - 2^970 rounds to infinity: that is the overflow.
inline double StoreDouble(Extended x, const FailingPlace& place)
{
    const double stored = backend::RoundedToDouble(x);
    if (__builtin_expect(__builtin_isinf(stored), 0) && !IsInfinite(x))
        RaiseOverflow(place);
    return stored;
}

// The sign bit changes and nothing else, as on the x87 unit.
inline Extended Negate(Extended x)
{
    ExtendedBits bits = ToBits(x);
    bits.signExponent ^= kExtendedSignBit;
    return FromBits(bits);
}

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
