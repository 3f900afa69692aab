#pragma once

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>

#include "extended.h"

inline bool operator==(ExtendedBits a, ExtendedBits b)
{
    return a.mantissa == b.mantissa && a.signExponent == b.signExponent;
}

inline std::ostream& operator<<(std::ostream& out, ExtendedBits bits)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04X:%016llX", bits.signExponent,
                  static_cast<unsigned long long>(bits.mantissa));
    return out << text;
}

inline uint64_t DoubleBits(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

inline double DoubleFromBits(uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

inline Extended ExtendedOf(double d) { return Widen(d); }
