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

// The extended value nearest to a positive decimal text in the normal range,
// from a correctly rounding conversion of its own: the C library's strtold
// where long double is the x87 format, MPFR's where the build uses the
// portable arithmetic and found MPFR. kNearestExtendedFrom names it, or is
// null where there is none.
#if !SPHERE_PORTABLE_EXTENDED
#include <cstdlib>

inline constexpr const char* kNearestExtendedFrom = "strtold";
inline ExtendedBits NearestExtended(const char* text) { return ToBits(Extended{std::strtold(text, nullptr)}); }
#elif SPHERE_MPFR_ORACLE
#include "extended_mpfr_oracle.h"

inline constexpr const char* kNearestExtendedFrom = "MPFR";
using mpfr_oracle::NearestExtended;
#else
inline constexpr const char* kNearestExtendedFrom = nullptr;
inline ExtendedBits NearestExtended(const char*) { return {}; }
#endif
