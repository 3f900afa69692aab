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

// The pattern of a whole report, its class and message given as patterns, of
// a program named module (any name without blanks unless given), at any
// position. It reads the same as a POSIX extended and as an ECMAScript
// regular expression: a death test's and std::regex's.
inline std::string ReportPattern(const std::string& kind, const std::string& message,
                                 const std::string& module = "[^ ]+")
{
    return "Exception " + kind + " in module " + module + " at [0-9A-F]{8}\\.\r\n" + message + "\\.\r\n\r\n";
}

inline const std::string kOverflowReport = ReportPattern("EOverflow", "Floating point overflow");

// The extended value nearest to a positive decimal text in the normal range:
// from the C library's strtold where long double is the x87 format, from
// MPFR where the build uses MPFR.
#if SPHERE_PORTABLE_EXTENDED
#include <mpfr.h>

inline ExtendedBits NearestExtended(const char* text)
{
    mpfr_t x;
    mpfr_init2(x, 64);
    mpfr_strtofr(x, text, nullptr, 10, MPFR_RNDN);
    const long field = mpfr_get_exp(x) - 1 + kExtendedBias;  // x = 0.1b... * 2^e
    mpfr_set_exp(x, 64);
    const uint64_t mantissa = mpfr_get_uj(x, MPFR_RNDN);
    mpfr_clear(x);
    return {mantissa, static_cast<uint16_t>(field)};
}
#else
#include <cstdlib>

inline ExtendedBits NearestExtended(const char* text) { return ToBits(Extended{std::strtold(text, nullptr)}); }
#endif
