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
