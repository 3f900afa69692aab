// The rounded results of the extended arithmetic, computed by MPFR.
//
// An operand's 80-bit pattern becomes an MPFR number exactly; the operation
// rounds to 64 bits; mpfr_subnormalize then rounds a result in the denormal
// range once more, to the bits a denormal keeps, using the first rounding's
// direction so that the two roundings give the one correct rounding; the
// result goes back into 80 bits exactly. NaNs are formed as on the x87 unit,
// since MPFR has a single NaN without sign or payload, and so is the answer
// to an operand the unit refuses: an unnormal, a pseudo-infinity or a
// pseudo-NaN (a pattern whose exponent field is not zero but whose integer
// bit is clear).

#define MPFR_USE_INTMAX_T 1

#include <cstdint>

#include <mpfr.h>

#include "extended_mpfr_oracle.h"

namespace mpfr_oracle {
namespace {

constexpr mpfr_prec_t kPrecision = 64;

// MPFR writes a number as 0.1b... * 2^e. The largest finite extended value is
// just below 2^16384; the smallest denormal is 2^-16445 = 0.1b * 2^-16444.
constexpr mpfr_exp_t kExtendedEmax = 16384;
constexpr mpfr_exp_t kExtendedEmin = -16444;

// The same for doubles: below 2^1024, and 2^-1074 = 0.1b * 2^-1073.
constexpr mpfr_prec_t kDoublePrecision = 53;
constexpr mpfr_exp_t kDoubleEmax = 1024;
constexpr mpfr_exp_t kDoubleEmin = -1073;

constexpr uint64_t kIntegerBit = 0x8000000000000000u;
constexpr uint64_t kQuietBit = 0x4000000000000000u;

// The x87 unit's answer to an invalid operation: negative, quiet, no payload.
constexpr ExtendedBits kDefaultNaN = {0xC000000000000000u, 0xFFFF};

// Scratch numbers, made once per thread, in the extended exponent range.
struct Registers {
    mpfr_t a;
    mpfr_t b;
    mpfr_t result;
    mpfr_t stored;  // a double's precision

    Registers()
    {
        mpfr_inits2(kPrecision, a, b, result, static_cast<mpfr_ptr>(nullptr));
        mpfr_init2(stored, kDoublePrecision);
        UseExtendedRange();
    }
    ~Registers() { mpfr_clears(a, b, result, stored, static_cast<mpfr_ptr>(nullptr)); }

    static void UseExtendedRange()
    {
        mpfr_set_emin(kExtendedEmin);
        mpfr_set_emax(kExtendedEmax);
    }
};

Registers& Scratch()
{
    thread_local Registers registers;
    return registers;
}

// A pattern that the x87 unit takes for no number at all.
bool IsUnsupported(ExtendedBits x)
{
    return (x.signExponent & kExtendedExponentMask) != 0 && (x.mantissa & kIntegerBit) == 0;
}

// An operand NaN comes out quiet; of two, the quiet one, or else the one
// with the larger mantissa, or else the positive one.
ExtendedBits PropagatedNaN(ExtendedBits a, ExtendedBits b)
{
    ExtendedBits chosen = a;
    if (IsNaN(a) && IsNaN(b)) {
        const bool aQuiet = (a.mantissa & kQuietBit) != 0;
        const bool bQuiet = (b.mantissa & kQuietBit) != 0;
        if (aQuiet != bQuiet)
            chosen = aQuiet ? a : b;
        else if (a.mantissa != b.mantissa)
            chosen = b.mantissa > a.mantissa ? b : a;
        else
            chosen = IsNegative(a) ? b : a;
    } else if (IsNaN(b)) {
        chosen = b;
    }
    chosen.mantissa |= kQuietBit;
    return chosen;
}

// The exact value of a pattern that is not NaN.
void Load(mpfr_ptr x, ExtendedBits bits)
{
    const int sign = IsNegative(bits) ? -1 : 1;
    const int field = bits.signExponent & kExtendedExponentMask;
    if (field == kExtendedExponentMask) {
        mpfr_set_inf(x, sign);
        return;
    }
    if (bits.mantissa == 0) {
        mpfr_set_zero(x, sign);
        return;
    }
    // mantissa * 2^(exponent - 63), where a denormal's exponent field 0
    // stands for the exponent of field 1.
    const long exponent = (field == 0 ? 1 : field) - kExtendedBias;
    mpfr_set_uj_2exp(x, bits.mantissa, exponent - 63, MPFR_RNDN);
    if (sign < 0)
        mpfr_neg(x, x, MPFR_RNDN);
}

// The pattern of a number that fits the extended format exactly. Takes x.
ExtendedBits Store(mpfr_ptr x)
{
    if (mpfr_nan_p(x))
        return kDefaultNaN;
    const uint16_t sign = mpfr_signbit(x) ? kExtendedSignBit : 0;
    if (mpfr_inf_p(x))
        return {kIntegerBit, static_cast<uint16_t>(sign | kExtendedExponentMask)};
    if (mpfr_zero_p(x))
        return {0, sign};
    const long field = mpfr_get_exp(x) - 1 + kExtendedBias;
    mpfr_abs(x, x, MPFR_RNDN);
    mpfr_set_exp(x, 64);  // the mantissa as an integer in [2^63, 2^64)
    const uint64_t mantissa = mpfr_get_uj(x, MPFR_RNDN);
    if (field <= 0)
        return {mantissa >> (1 - field), sign};
    return {mantissa, static_cast<uint16_t>(sign | field)};
}

using Operation = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

ExtendedBits Rounded(Operation operation, ExtendedBits a, ExtendedBits b)
{
    if (IsUnsupported(a) || IsUnsupported(b))
        return kDefaultNaN;
    if (IsNaN(a) || IsNaN(b))
        return PropagatedNaN(a, b);
    Registers& r = Scratch();
    Load(r.a, a);
    Load(r.b, b);
    const int direction = operation(r.result, r.a, r.b, MPFR_RNDN);
    mpfr_subnormalize(r.result, direction, MPFR_RNDN);
    return Store(r.result);
}

}  // namespace

Extended RoundedProduct(Extended a, Extended b) { return {Rounded(mpfr_mul, a.bits, b.bits)}; }
Extended RoundedQuotient(Extended a, Extended b) { return {Rounded(mpfr_div, a.bits, b.bits)}; }
Extended RoundedSum(Extended a, Extended b) { return {Rounded(mpfr_add, a.bits, b.bits)}; }

Extended Widen(double d)
{
    if (d != d) {  // NaN: the payload moves up, the NaN becomes quiet
        uint64_t raw;
        __builtin_memcpy(&raw, &d, sizeof raw);
        const uint16_t sign = (raw >> 63) ? kExtendedSignBit : 0;
        const uint64_t fraction = raw & 0x000FFFFFFFFFFFFFu;
        return {{kIntegerBit | kQuietBit | (fraction << 11), static_cast<uint16_t>(sign | kExtendedExponentMask)}};
    }
    Registers& r = Scratch();
    mpfr_set_d(r.result, d, MPFR_RNDN);  // exact: a double has fewer bits
    return {Store(r.result)};
}

double RoundedToDouble(Extended value)
{
    ExtendedBits x = value.bits;
    if (IsUnsupported(x))
        x = kDefaultNaN;
    if (IsNaN(x)) {  // the payload's top bits stay, the NaN becomes quiet
        const uint64_t raw = (IsNegative(x) ? uint64_t{1} << 63 : 0) | 0x7FF8000000000000u |
                             ((x.mantissa >> 11) & 0x000FFFFFFFFFFFFFu);
        double d;
        __builtin_memcpy(&d, &raw, sizeof d);
        return d;
    }
    Registers& r = Scratch();
    Load(r.a, x);
    // Rounded to 53 bits first, then brought into the double exponent range
    // with that rounding's direction: overflow, denormal and underflow then
    // round as one step from the extended value.
    int direction = mpfr_set(r.stored, r.a, MPFR_RNDN);
    mpfr_set_emin(kDoubleEmin);
    mpfr_set_emax(kDoubleEmax);
    direction = mpfr_check_range(r.stored, direction, MPFR_RNDN);
    mpfr_subnormalize(r.stored, direction, MPFR_RNDN);
    const double stored = mpfr_get_d(r.stored, MPFR_RNDN);
    Registers::UseExtendedRange();
    return stored;
}

bool Less(Extended a, Extended b)
{
    if (IsNaN(a.bits) || IsNaN(b.bits) || IsUnsupported(a.bits) || IsUnsupported(b.bits))
        return false;
    Registers& r = Scratch();
    Load(r.a, a.bits);
    Load(r.b, b.bits);
    return mpfr_less_p(r.a, r.b) != 0;
}

ExtendedBits NearestExtended(const char* text)
{
    Registers& r = Scratch();
    mpfr_strtofr(r.result, text, nullptr, 10, MPFR_RNDN);
    return Store(r.result);
}

}  // namespace mpfr_oracle
