#pragma once

#include <cstdint>

// An 80-bit extended value as it lies in memory: the 64-bit mantissa with its
// explicit leading bit, then the sign (top bit) and the 15-bit biased exponent.
struct ExtendedBits {
    uint64_t mantissa;
    uint16_t signExponent;
};

inline constexpr int kExtendedBias = 16383;
inline constexpr uint16_t kExtendedExponentMask = 0x7FFF;
inline constexpr uint16_t kExtendedSignBit = 0x8000;

// What the bits say alike in every implementation.
inline bool IsNegative(ExtendedBits x) { return (x.signExponent & kExtendedSignBit) != 0; }

inline bool IsInfinite(ExtendedBits x)
{
    return (x.signExponent & kExtendedExponentMask) == kExtendedExponentMask && x.mantissa == 0x8000000000000000u;
}

// The top exponent with any other mantissa: a NaN, or a pattern that the
// x87 unit treats as an invalid operand, as it does a NaN.
inline bool IsNaN(ExtendedBits x)
{
    return (x.signExponent & kExtendedExponentMask) == kExtendedExponentMask && x.mantissa != 0x8000000000000000u;
}
