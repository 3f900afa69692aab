#pragma once

// The extended arithmetic's rounded operations on the x87 unit: GCC's and
// Clang's long double on x86. Every operation is one x87 instruction, rounded
// under the control word that SetUpExtendedArithmetic() loads. extended.h
// builds the rest on them.

#if !defined(__i386__) && !defined(__x86_64__)
#error "the x87 unit is only there on x86: build with SPHERE_PORTABLE_EXTENDED"
#endif

#include <cstring>

#include "extended_bits.h"

namespace x87 {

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

inline Extended RoundedProduct(Extended a, Extended b) { return Extended{a.value * b.value}; }
inline Extended RoundedQuotient(Extended a, Extended b) { return Extended{a.value / b.value}; }
inline Extended RoundedSum(Extended a, Extended b) { return Extended{a.value + b.value}; }
inline Extended Widen(double d) { return Extended{d}; }
inline double RoundedToDouble(Extended x) { return static_cast<double>(x.value); }
inline bool Less(Extended a, Extended b) { return a.value < b.value; }

}  // namespace x87
