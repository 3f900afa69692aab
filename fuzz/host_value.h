#pragma once

// An extended value as this x86 host's long double, for the fuzz targets'
// checks against the C library: the same 80 bits, whichever arithmetic the
// build uses (the x87 unit or the portable one).

#include <cstring>

#include "extended.h"

inline long double HostValue(Extended x)
{
    const ExtendedBits bits = ToBits(x);
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, &bits.mantissa, 8);
    std::memcpy(raw + 8, &bits.signExponent, 2);
    long double value;
    std::memcpy(&value, raw, sizeof value);
    return value;
}
