#pragma once

// Extended arithmetic on the x87 unit: GCC's and Clang's long double on x86.
// Every operation is one x87 instruction, rounded under the control word that
// SetUpExtendedArithmetic() loads.

#if !defined(__i386__) && !defined(__x86_64__)
#error "the x87 unit is only there on x86: build with SPHERE_PORTABLE_EXTENDED"
#endif

#include <cstring>

#include "extended_bits.h"
#include "failure.h"

struct Extended {
    long double value;
};

static_assert(sizeof(long double) >= 10, "long double must be the x87 format");

// Reset the unit; 64-bit mantissa, round to nearest, every exception masked.
// Overflow is found by testing results, so no trap can end the process.
inline void SetUpExtendedArithmetic()
{
    const unsigned short controlWord = 0x037F;
    __asm__ volatile("fninit\n\tfldcw %0" : : "m"(controlWord));
}

inline Extended FromBits(ExtendedBits bits)
{
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, &bits.mantissa, 8);
    std::memcpy(raw + 8, &bits.signExponent, 2);
    Extended x;
    std::memcpy(&x.value, raw, sizeof x.value);
    return x;
}

inline ExtendedBits ToBits(Extended x)
{
    unsigned char raw[sizeof(long double)];
    std::memcpy(raw, &x.value, sizeof raw);
    ExtendedBits bits;
    std::memcpy(&bits.mantissa, raw, 8);
    std::memcpy(&bits.signExponent, raw + 8, 2);
    return bits;
}

inline bool IsInfinite(Extended x) { return __builtin_isinf(x.value); }
inline bool IsNaN(Extended x) { return __builtin_isnan(x.value); }

// A finite operation whose result is infinite has overflowed.
inline Extended CheckOverflow(long double result, Extended a, Extended b)
{
    if (__builtin_expect(__builtin_isinf(result), 0) && !IsInfinite(a) && !IsInfinite(b))
        RaiseOverflow();
    return Extended{result};
}

inline Extended Multiply(Extended a, Extended b) { return CheckOverflow(a.value * b.value, a, b); }
inline Extended Divide(Extended a, Extended b) { return CheckOverflow(a.value / b.value, a, b); }
inline Extended Add(Extended a, Extended b) { return CheckOverflow(a.value + b.value, a, b); }
inline Extended Negate(Extended x) { return Extended{-x.value}; }
inline bool Less(Extended a, Extended b) { return a.value < b.value; }

inline Extended Widen(double d) { return Extended{d}; }

// Rounds to the nearest double, ties to even. A finite value at or beyond
// 2^1024 - 2^970 rounds to infinity: that is the overflow.
inline double StoreDouble(Extended x)
{
    const double stored = static_cast<double>(x.value);
    if (__builtin_expect(__builtin_isinf(stored), 0) && !IsInfinite(x))
        RaiseOverflow();
    return stored;
}
