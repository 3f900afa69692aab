// The portable extended arithmetic against the others on the same operands:
// the x87 unit, which is the truth, where the build has it, and MPFR where
// it was found. Every result must have the same 80 bits (the same double,
// for the store; the same answer, for the comparison). The operands are
// chosen to reach every class of operand and result that the operations
// treat apart, and the run fails where one was never reached.
//
// usage: extended_differential REFERENCES OPERATIONS [SEED]
// REFERENCES: x87, mpfr or x87,mpfr. Prints "N operations compared", and
// before it the seed, each mismatch (the first few of each operation) and
// each class never reached, if any; exits 1 then. A reference that this
// build lacks is skipped with a line saying so, and the run exits 77 (the
// test's "skipped") unless something failed.

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "extended_portable.h"
#if SPHERE_DIFFERENTIAL_X87
#include "extended_x87.h"
#endif
#if SPHERE_MPFR_ORACLE
#include "extended_mpfr_oracle.h"
#endif

namespace {

// splitmix64: fast, and each run's seed reproduces it.
struct Random {
    uint64_t state;
    uint64_t Next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    uint64_t Below(uint64_t n) { return Next() % n; }
    int Between(int low, int high) { return low + static_cast<int>(Below(static_cast<uint64_t>(high - low + 1))); }
    bool Percent(int p) { return Below(100) < static_cast<uint64_t>(p); }
};

constexpr int kMinExponent = -16382;  // of the smallest normal
constexpr int kMaxExponent = 16383;   // of the largest finite
constexpr int kDenormalBits = 63;     // binades below the smallest normal
constexpr uint64_t kTop = 0x8000000000000000u;

// The tests' own exact products and quotients of 128 bits, as two halves:
// 32-bit CPUs have no wider integer.
struct Wide {
    uint64_t high;
    uint64_t low;
};

Wide WideProduct(uint64_t a, uint64_t b)
{
    const uint64_t mask = 0xFFFFFFFFu;
    const uint64_t lowLow = (a & mask) * (b & mask);
    const uint64_t lowHigh = (a & mask) * (b >> 32);
    const uint64_t highLow = (a >> 32) * (b & mask);
    const uint64_t middle = (lowLow >> 32) + (lowHigh & mask) + (highLow & mask);
    return {(a >> 32) * (b >> 32) + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
            (lowLow & mask) | (middle << 32)};
}

// ceil(h * 2^64 / a) for h < a, a bit a step.
uint64_t CeilingQuotient(uint64_t h, uint64_t a)
{
    uint64_t remainder = h;
    uint64_t quotient = 0;
    for (int bit = 0; bit < 64; ++bit) {
        const bool carry = (remainder & kTop) != 0;
        remainder <<= 1;
        quotient <<= 1;
        if (carry || remainder >= a) {
            remainder -= a;
            quotient |= 1;
        }
    }
    return quotient + (remainder != 0);
}

// A mantissa with few bits set, or its complement: exact products and sums
// whose bits far below the kept ones decide the rounding.
uint64_t SparseMantissa(Random& r)
{
    uint64_t m = kTop;
    for (int i = r.Between(0, 3); i > 0; --i)
        m |= uint64_t{1} << r.Below(63);
    return r.Percent(25) ? ~(m & ~kTop) : m;
}

// A mantissa with its leading bit set, in one of the shapes that make
// rounding interesting: full, short (exact results), near a power of two
// from either side, short with its last bit set (halfway cases), or sparse.
uint64_t Mantissa(Random& r)
{
    const int bits = r.Between(1, 64);
    const uint64_t shortMask = bits == 64 ? ~uint64_t{0} : ~(~uint64_t{0} >> bits);
    switch (r.Below(8)) {
    case 6:
    case 7:
        return SparseMantissa(r);
    case 0:
    case 1:
        return r.Next() | kTop;
    case 2:
        return (r.Next() & shortMask) | kTop;
    case 3:
        return ~uint64_t{0} - r.Below(4096);
    case 4:
        return kTop + r.Below(4096);
    default:
        return (r.Next() & shortMask) | kTop | (uint64_t{1} << (64 - bits));
    }
}

// The value mantissa * 2^(exponent - 63), with exponents below the normal
// range giving denormals (the bits shifted out are dropped) or zero, and
// those above giving infinity.
ExtendedBits Make(bool negative, int exponent, uint64_t mantissa)
{
    const uint16_t sign = negative ? kExtendedSignBit : 0;
    if (exponent > kMaxExponent)
        return {kTop, static_cast<uint16_t>(sign | kExtendedExponentMask)};
    if (exponent < kMinExponent) {
        const int shift = kMinExponent - exponent;
        return {shift >= 64 ? 0 : mantissa >> shift, sign};
    }
    return {mantissa, static_cast<uint16_t>(sign | (exponent + kExtendedBias))};
}

ExtendedBits Special(Random& r)
{
    const bool negative = r.Percent(50);
    const uint16_t sign = negative ? kExtendedSignBit : 0;
    switch (r.Below(11)) {
    case 0:
        return {0, sign};
    case 1:
        return {kTop, static_cast<uint16_t>(sign | kExtendedExponentMask)};
    case 2:  // quiet NaN
        return {0xC000000000000000u | (r.Next() >> 2), static_cast<uint16_t>(sign | kExtendedExponentMask)};
    case 3:  // signalling NaN
        return {kTop | (r.Next() >> 2) | 1, static_cast<uint16_t>(sign | kExtendedExponentMask)};
    case 4:
        return {1, sign};  // the smallest denormal
    case 5:
        return {~uint64_t{0}, static_cast<uint16_t>(sign | 0x7FFE)};  // the largest finite
    case 6:  // a pseudo-denormal: the integer bit set below the normals
        return {kTop | (r.Next() >> 1), sign};
    case 7:  // an unnormal: the integer bit clear above them
        return {r.Next() >> 1, static_cast<uint16_t>(sign | r.Between(1, 0x7FFE))};
    case 8:  // a pseudo-infinity or a pseudo-NaN
        return {r.Percent(30) ? 0 : r.Next() >> 1, static_cast<uint16_t>(sign | kExtendedExponentMask)};
    case 9:  // a denormal
        return {r.Next() >> r.Between(1, 63), sign};
    default:
        return {kTop, static_cast<uint16_t>(sign | 1)};  // the smallest normal
    }
}

int AnyExponent(Random& r) { return r.Between(kMinExponent - kDenormalBits, kMaxExponent); }

ExtendedBits AnyValue(Random& r)
{
    if (r.Percent(2))
        return Special(r);
    return Make(r.Percent(50), AnyExponent(r), Mantissa(r));
}

// The binade that a result should land in: anywhere, or near the top of the
// range, or around and below the denormals.
int ResultExponent(Random& r)
{
    switch (r.Below(4)) {
    case 0:
        return r.Between(kMaxExponent - 3, kMaxExponent + 2);
    case 1:
        return r.Between(kMinExponent - kDenormalBits - 3, kMinExponent + 2);
    default:
        return r.Between(kMinExponent - kDenormalBits - 3, kMaxExponent + 2);
    }
}

struct Pair {
    ExtendedBits a;
    ExtendedBits b;
};

// a * b or a / b near 2^target, with both operands representable.
// Zeros, infinities and NaNs against each other; now and then a value and its
// negation, so that two NaNs differ in their sign alone.
Pair SpecialPair(Random& r)
{
    const ExtendedBits a = Special(r);
    if (r.Percent(25))
        return {a, {a.mantissa, static_cast<uint16_t>(a.signExponent ^ kExtendedSignBit)}};
    return {a, Special(r)};
}

// A product that lands among the denormals at a tie of the denormal it
// rounds to, or next to one, with chosen bits below; c is the shift into
// the denormals. Either b's odd part is a's inverse modulo 2^64 times a small
// odd m, so that the exact product ends in m's bits, 2^64 below the rest
// (a * b = 2^shift * (2^64 * q + m)); or the product's first 64 bits are
// chosen, h, at the tie or one above it, and b = ceil(h * 2^64 / a) leaves
// below them whatever a's multiple gives.
Pair DenormalTieProduct(Random& r)
{
    const int ea = r.Between(-16000, -100);
    if (r.Percent(50)) {
        const int c = r.Between(1, 64);
        const uint64_t lowMask = c == 64 ? ~uint64_t{0} : (uint64_t{1} << c) - 1;
        const uint64_t h = ((r.Next() | kTop) & ~lowMask) | (uint64_t{1} << (c - 1)) | r.Below(2);
        uint64_t a = r.Next() | kTop;
        while (a <= h)
            a = r.Next() | kTop;
        const uint64_t b = CeilingQuotient(h, a);
        // a * b is in [h * 2^64, (h + 1) * 2^64): at exponent ea + eb + 1.
        return {Make(r.Percent(50), ea, a), Make(r.Percent(50), kMinExponent - 1 - c - ea, b)};
    }
    for (;;) {
        const int shift = r.Between(1, 62);
        const uint64_t a = ((r.Next() | kTop) >> shift) | 1;  // odd, 64 - shift bits
        uint64_t inverse = a;                                  // a * a = 1 modulo 8
        for (int i = 0; i < 5; ++i)
            inverse *= 2 - a * inverse;  // Newton's step doubles the bits right
        const uint64_t b = inverse * (2 * r.Below(4) + 1);
        const Wide product = WideProduct(a, b);
        if (!(b & kTop) || (product.high & 1) == 0)
            continue;
        // The result's binade, and so its shift into the denormals, is that
        // of a << shift at exponent ea times b at eb: the shift is shift + 1.
        const int top = (product.high >> (63 - shift)) & 1;
        return {Make(r.Percent(50), ea, a << shift), Make(r.Percent(50), kMinExponent - 1 - shift - ea - top, b)};
    }
}

// A product that rounds up out of its significand: (2^63 + d) * (2^64 - 2d)
// is 2^127 - 2d^2, whose first 64 bits are all ones and whose rest is above
// half, so it rounds up to a power of two, one binade above its own. That
// binade is anywhere, or often the lowest normal one, whose carry is the
// one that leaves it for the next.
Pair CarryProduct(Random& r)
{
    const uint64_t d = 1 + r.Below(uint64_t{1} << 20);
    const int binade = r.Percent(30) ? kMinExponent : ResultExponent(r);
    const int ea = binade / 2 + r.Between(-100, 100);
    return {Make(r.Percent(50), ea, kTop + d), Make(r.Percent(50), binade - ea, ~uint64_t{0} - 2 * d + 1)};
}

Pair ScaledPair(Random& r, bool quotient)
{
    if (!quotient && r.Percent(1))
        return DenormalTieProduct(r);
    if (!quotient && r.Percent(1))
        return CarryProduct(r);
    if (r.Percent(1))
        return SpecialPair(r);
    if (r.Percent(2))
        return {AnyValue(r), AnyValue(r)};
    if (r.Percent(1)) {  // at the largest finite value, or a step above or below it
        const int e = r.Between(0, 200);
        const uint64_t top = ~uint64_t{0} - r.Below(2);
        return {Make(r.Percent(50), kMaxExponent - e, top),
                Make(r.Percent(50), quotient ? -e : e, kTop + (r.Percent(50) ? 0 : r.Below(3)))};
    }
    for (;;) {
        const int target = ResultExponent(r);
        const int ea = AnyExponent(r);
        const int eb = quotient ? ea - target : target - ea;
        if (eb < kMinExponent - kDenormalBits || eb > kMaxExponent)
            continue;
        return {Make(r.Percent(50), ea, Mantissa(r)), Make(r.Percent(50), eb, Mantissa(r))};
    }
}

Pair SumPair(Random& r)
{
    if (r.Percent(1))
        return SpecialPair(r);
    const int kind = static_cast<int>(r.Below(11));
    if (kind < 3)  // independent operands, huge differences mostly
        return {AnyValue(r), AnyValue(r)};
    int ea = AnyExponent(r);
    if (kind == 3)
        ea = r.Between(kMaxExponent - 2, kMaxExponent);  // sums that overflow
    if (kind == 4)
        ea = r.Between(kMinExponent - kDenormalBits, kMinExponent + 3);  // among denormals
    const bool negative = r.Percent(50);
    if (kind == 5) {  // b is exactly half a unit in a's last place
        const uint64_t m = Mantissa(r);
        return {Make(negative, ea, m), Make(r.Percent(50) ? negative : !negative, ea - 64, kTop)};
    }
    if (kind == 6) {  // b far below a's last place, a near a power of two
        const uint64_t m = r.Percent(50) ? kTop + r.Below(2) : ~uint64_t{0} - r.Below(2);
        const uint64_t small = r.Percent(50) ? SparseMantissa(r) : kTop + r.Below(8);
        return {Make(negative, ea, m), Make(r.Percent(50), ea - r.Between(62, 130), small)};
    }
    // Close exponents: cancellation when the signs differ, carries when not.
    const int eb = ea - r.Between(0, 70);
    if (eb < kMinExponent - kDenormalBits)
        return {Make(negative, ea, Mantissa(r)), Special(r)};
    return {Make(negative, ea, Mantissa(r)), Make(r.Percent(50), eb, Mantissa(r))};
}

// Extended values for the store to double: across the range, around the
// double's overflow limit 2^1024 - 2^970 and around its smallest denormal.
ExtendedBits StoreOperand(Random& r)
{
    const bool negative = r.Percent(50);
    switch (r.Below(10)) {
    case 0:
        return AnyValue(r);
    case 8:
    case 9: {  // around half of a denormal double's last place: its bit k
        const int k = r.Between(12, 63);
        const uint64_t half = uint64_t{1} << (k - 1);
        const uint64_t m = (r.Next() & ~(half | (half - 1))) | kTop | half;
        return Make(negative, -1011 - k, m + r.Below(3) - 1);
    }
    case 1:  // the limit is mantissa 0xFFFFFFFFFFFFF800 at exponent 1023
        return Make(negative, 1023, 0xFFFFFFFFFFFFF800u + r.Below(4096) - 2048);
    case 2:
        return Make(negative, r.Between(1020, 1025), Mantissa(r));
    case 3:  // half the smallest denormal 2^-1074, and around it
        return Make(negative, r.Between(-1077, -1073), r.Percent(50) ? Mantissa(r) : kTop + r.Below(16));
    case 4:
        return Make(negative, r.Between(-1077, -1073), ~uint64_t{0} - r.Below(16));
    case 5:  // denormal doubles
        return Make(negative, r.Between(-1074, -1020), Mantissa(r));
    case 6: {  // halfway between two normal doubles
        const uint64_t m = (r.Next() & ~uint64_t{0x7FF}) | kTop | 0x400;
        return Make(negative, r.Between(-1022, 1023), m);
    }
    default:
        return Make(negative, r.Between(-1100, 1100), Mantissa(r));
    }
}

double DoubleOf(uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

uint64_t BitsOf(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

double WidenOperand(Random& r)
{
    const uint64_t sign = r.Next() & kTop;
    switch (r.Below(4)) {
    case 0:  // denormal doubles
        return DoubleOf(sign | (r.Next() >> (12 + r.Below(52))));
    case 1:  // infinities and NaNs, quiet and signalling
        return DoubleOf(sign | 0x7FF0000000000000u | (r.Percent(20) ? 0 : r.Next() >> (12 + r.Below(52))));
    default:
        return r.Percent(1) ? DoubleOf(sign) : DoubleOf(r.Next());
    }
}

// ---- comparing ----

bool Same(ExtendedBits a, ExtendedBits b) { return a.mantissa == b.mantissa && a.signExponent == b.signExponent; }

// An arithmetic to compare with: its name and its operations on bit patterns.
struct Reference {
    const char* name;
    ExtendedBits (*product)(ExtendedBits, ExtendedBits);
    ExtendedBits (*quotient)(ExtendedBits, ExtendedBits);
    ExtendedBits (*sum)(ExtendedBits, ExtendedBits);
    uint64_t (*store)(ExtendedBits);
    ExtendedBits (*widen)(double);
    bool (*less)(ExtendedBits, ExtendedBits);
};

// The operations of one namespace (x87, mpfr_oracle, portable) on patterns.
#define SPHERE_REFERENCE(label, ns)                                                                           \
    Reference                                                                                                 \
    {                                                                                                         \
        label, [](ExtendedBits a, ExtendedBits b) { return ns::ToBits(ns::RoundedProduct(ns::FromBits(a), ns::FromBits(b))); }, \
            [](ExtendedBits a, ExtendedBits b) { return ns::ToBits(ns::RoundedQuotient(ns::FromBits(a), ns::FromBits(b))); }, \
            [](ExtendedBits a, ExtendedBits b) { return ns::ToBits(ns::RoundedSum(ns::FromBits(a), ns::FromBits(b))); },      \
            [](ExtendedBits a) { return BitsOf(ns::RoundedToDouble(ns::FromBits(a))); },                         \
            [](double d) { return ns::ToBits(ns::Widen(d)); },                                                   \
            [](ExtendedBits a, ExtendedBits b) { return ns::Less(ns::FromBits(a), ns::FromBits(b)); }           \
    }

const Reference kPortable = SPHERE_REFERENCE("portable", portable);

// The classes a run must reach, by operation: each is counted where an
// operand or a result falls into it.
enum Class {
    kZeroOperand,
    kDenormalOperand,
    kPseudoDenormalOperand,
    kUnnormalOperand,
    kInfiniteOperand,
    kQuietNaNOperand,
    kSignallingNaNOperand,
    kPseudoInfinityOrNaNOperand,
    kTopBinadeOperand,
    kBottomNormalBinadeOperand,
    kDenormalResult,
    kZeroFromNonzero,
    kSmallestDenormalResult,
    kLargestFiniteResult,
    kOverflow,
    kTie,
    kCarryOutOfSignificand,
    kDenormalTie,
    kEqualOperands,
    kClassCount
};

const char* const kClassNames[kClassCount] = {
    "zero operand", "denormal operand", "pseudo-denormal operand", "unnormal operand", "infinite operand",
    "quiet NaN operand", "signalling NaN operand", "pseudo-infinity or pseudo-NaN operand",
    "operand in the top binade", "operand in the lowest normal binade", "denormal result",
    "zero from nonzero operands", "smallest denormal result", "largest finite result",
    "overflow", "tie", "carry out of the significand", "tie among the denormals", "equal operands"};

struct Tally {
    const char* name;
    std::vector<int> wanted;  // the classes this operation must reach
    uint64_t reached[kClassCount] = {};
    uint64_t mismatches = 0;
};

int Field(ExtendedBits x) { return x.signExponent & kExtendedExponentMask; }

void CountOperand(Tally& t, ExtendedBits x)
{
    const int field = Field(x);
    const bool integerBit = (x.mantissa & kTop) != 0;
    if (field == 0)
        ++t.reached[x.mantissa == 0 ? kZeroOperand : integerBit ? kPseudoDenormalOperand : kDenormalOperand];
    else if (!integerBit)
        ++t.reached[field == kExtendedExponentMask ? kPseudoInfinityOrNaNOperand : kUnnormalOperand];
    else if (field == kExtendedExponentMask)
        ++t.reached[x.mantissa == kTop ? kInfiniteOperand
                    : (x.mantissa & 0x4000000000000000u) ? kQuietNaNOperand : kSignallingNaNOperand];
    else if (field == 0x7FFE)
        ++t.reached[kTopBinadeOperand];
    else if (field == 1)
        ++t.reached[kBottomNormalBinadeOperand];
}

bool IsFiniteNonzero(ExtendedBits x)
{
    return Field(x) != kExtendedExponentMask && x.mantissa != 0 && (Field(x) == 0 || (x.mantissa & kTop));
}

// The classes of an extended result of finite operands a and b.
void CountResult(Tally& t, ExtendedBits result, ExtendedBits a, ExtendedBits b)
{
    if (!IsFiniteNonzero(a) || !IsFiniteNonzero(b))
        return;
    const int field = Field(result);
    if (field == kExtendedExponentMask && result.mantissa == kTop)
        ++t.reached[kOverflow];
    else if (field == 0x7FFE && result.mantissa == ~uint64_t{0})
        ++t.reached[kLargestFiniteResult];
    else if (field == 0 && result.mantissa == 0)
        ++t.reached[kZeroFromNonzero];
    else if (field == 0 && result.mantissa == 1)
        ++t.reached[kSmallestDenormalResult];
    if (field == 0 && result.mantissa != 0)
        ++t.reached[kDenormalResult];
}

uint64_t seed;
bool seedPrinted = false;

// One mismatch: the first few of each operation are shown, with the seed
// that reproduces them.
void Mismatch(Tally& t, const char* reference, const std::string& operands, const std::string& expected,
              const std::string& got)
{
    if (!seedPrinted) {
        std::printf("seed %" PRIu64 "\n", seed);
        seedPrinted = true;
    }
    if (++t.mismatches <= 5)
        std::printf("%s mismatch: %s -> %s %s, portable %s\n", t.name, operands.c_str(), reference, expected.c_str(),
                    got.c_str());
}

std::string Text(ExtendedBits x)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04X:%016" PRIX64, x.signExponent, x.mantissa);
    return text;
}

std::string Text(uint64_t bits)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016" PRIX64, bits);
    return text;
}

using Binary = ExtendedBits (*)(ExtendedBits, ExtendedBits);

void CompareBinary(Tally& t, Pair p, Binary Reference::*operation, const std::vector<Reference>& references)
{
    const ExtendedBits got = (kPortable.*operation)(p.a, p.b);
    CountOperand(t, p.a);
    CountOperand(t, p.b);
    CountResult(t, got, p.a, p.b);
    for (const Reference& reference : references) {
        const ExtendedBits expected = (reference.*operation)(p.a, p.b);
        if (!Same(expected, got))
            Mismatch(t, reference.name, Text(p.a) + " " + Text(p.b), Text(expected), Text(got));
    }
}

// The exact product of two normal operands lies halfway between two
// extended values when the bits below the 64 kept are exactly one half.

bool ProductIsTie(Pair p)
{
    const int fa = Field(p.a);
    const int fb = Field(p.b);
    if (fa == 0 || fb == 0 || fa == kExtendedExponentMask || fb == kExtendedExponentMask ||
        !(p.a.mantissa & p.b.mantissa & kTop))
        return false;
    const Wide product = WideProduct(p.a.mantissa, p.b.mantissa);
    if (product.high & kTop)  // the 64 bits below the kept ones
        return product.low == kTop;
    return (product.low & ~kTop) == kTop >> 1;  // the 63 below
}

// A product of two normal operands, neither a power of two, that comes out
// a power of two has carried out of the significand when rounding up.
bool ProductCarried(Pair p, ExtendedBits product)
{
    const bool normal = Field(p.a) != 0 && Field(p.b) != 0 && (p.a.mantissa & p.b.mantissa & kTop);
    return normal && p.a.mantissa != kTop && p.b.mantissa != kTop && product.mantissa == kTop &&
           Field(product) != 0 && Field(product) != kExtendedExponentMask;
}

// A sum whose smaller operand is exactly half of the larger's last place is
// a tie.
bool SumIsTie(Pair p)
{
    const int fa = Field(p.a);
    const int fb = Field(p.b);
    return fa > 64 && fa < kExtendedExponentMask && (p.a.mantissa & kTop) && fb == fa - 64 && p.b.mantissa == kTop;
}

void CompareStore(Tally& t, ExtendedBits x, const std::vector<Reference>& references)
{
    const uint64_t got = kPortable.store(x);
    CountOperand(t, x);
    if (IsFiniteNonzero(x)) {
        const uint64_t magnitude = got & ~kTop;
        if (magnitude == 0x7FF0000000000000u)
            ++t.reached[kOverflow];
        else if (magnitude == 0x7FEFFFFFFFFFFFFFu)
            ++t.reached[kLargestFiniteResult];
        else if (magnitude == 0)
            ++t.reached[kZeroFromNonzero];
        else if (magnitude == 1)
            ++t.reached[kSmallestDenormalResult];
        if (magnitude != 0 && magnitude < 0x0010000000000000u)
            ++t.reached[kDenormalResult];
        const int exponent = Field(x) - kExtendedBias;
        if (Field(x) != 0 && exponent >= -1022 && exponent <= 1023 && (x.mantissa & 0x7FF) == 0x400)
            ++t.reached[kTie];
        // Below the normal doubles the last place kept is 2^-1074, bit k of
        // the mantissa.
        const int k = -1011 - exponent;
        if (Field(x) != 0 && k >= 12 && k <= 63 && (x.mantissa & ((uint64_t{1} << k) - 1)) == uint64_t{1} << (k - 1))
            ++t.reached[kDenormalTie];
        // Rounded up into the next binade: a double that is a power of two,
        // from a value that is none.
        if (exponent >= -1022 && exponent < 1023 && (magnitude & 0x000FFFFFFFFFFFFFu) == 0 && x.mantissa != kTop &&
            magnitude != 0 && magnitude < 0x7FF0000000000000u)
            ++t.reached[kCarryOutOfSignificand];
    }
    for (const Reference& reference : references) {
        const uint64_t expected = reference.store(x);
        if (expected != got)
            Mismatch(t, reference.name, Text(x), Text(expected), Text(got));
    }
}

void CompareWiden(Tally& t, double d, const std::vector<Reference>& references)
{
    const ExtendedBits got = kPortable.widen(d);
    const uint64_t bits = BitsOf(d) & ~kTop;
    if (bits == 0)
        ++t.reached[kZeroOperand];
    else if (bits < 0x0010000000000000u)
        ++t.reached[kDenormalOperand];
    else if (bits == 0x7FF0000000000000u)
        ++t.reached[kInfiniteOperand];
    else if (bits > 0x7FF0000000000000u)
        ++t.reached[(bits & 0x0008000000000000u) ? kQuietNaNOperand : kSignallingNaNOperand];
    for (const Reference& reference : references) {
        const ExtendedBits expected = reference.widen(d);
        if (!Same(expected, got))
            Mismatch(t, reference.name, Text(BitsOf(d)), Text(expected), Text(got));
    }
}

void CompareLess(Tally& t, Pair p, const std::vector<Reference>& references)
{
    const bool got = kPortable.less(p.a, p.b);
    CountOperand(t, p.a);
    CountOperand(t, p.b);
    if (Same(p.a, p.b))
        ++t.reached[kEqualOperands];
    for (const Reference& reference : references) {
        const bool expected = reference.less(p.a, p.b);
        if (expected != got)
            Mismatch(t, reference.name, Text(p.a) + " " + Text(p.b), expected ? "less" : "not less",
                     got ? "less" : "not less");
    }
}

// Operands that are equal, or one step apart, or differ only in sign.
Pair ComparePair(Random& r)
{
    Pair p = SumPair(r);
    switch (r.Below(4)) {
    case 0:
        p.b = p.a;
        break;
    case 1:
        p.b = {p.a.mantissa + 1, p.a.signExponent};
        if (p.b.mantissa == 0)
            p.b = p.a;
        break;
    case 2:
        p.b = {p.a.mantissa, static_cast<uint16_t>(p.a.signExponent ^ kExtendedSignBit)};
        break;
    default:
        break;
    }
    return p;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: extended_differential x87|mpfr|x87,mpfr OPERATIONS [SEED]\n");
        return 2;
    }
    const std::string asked = std::string(",") + argv[1] + ",";
    const uint64_t operations = std::strtoull(argv[2], nullptr, 10);
    seed = argc > 3 ? std::strtoull(argv[3], nullptr, 0)
                    : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());

    std::vector<Reference> references;
    std::vector<std::string> skipped;
    if (asked.find(",x87,") != std::string::npos) {
#if SPHERE_DIFFERENTIAL_X87
        x87::SetUpExtendedArithmetic();
        references.push_back(SPHERE_REFERENCE("x87", x87));
#else
        skipped.push_back("portable against the x87 unit skipped: this build is not for an x87 unit");
#endif
    }
    if (asked.find(",mpfr,") != std::string::npos) {
#if SPHERE_MPFR_ORACLE
        references.push_back(SPHERE_REFERENCE("MPFR", mpfr_oracle));
#else
        skipped.push_back("portable against MPFR skipped: MPFR (libmpfr-dev) was not found when this test was built");
#endif
    }
    if (references.empty() && skipped.empty()) {
        std::fprintf(stderr, "extended_differential: no reference named in %s (x87, mpfr)\n", argv[1]);
        return 2;
    }
    for (const std::string& line : skipped)
        std::printf("%s\n", line.c_str());
    if (references.empty())
        return 77;

    const std::vector<int> binary = {kZeroOperand, kDenormalOperand, kPseudoDenormalOperand, kUnnormalOperand,
                                     kInfiniteOperand, kQuietNaNOperand, kSignallingNaNOperand,
                                     kPseudoInfinityOrNaNOperand, kTopBinadeOperand, kBottomNormalBinadeOperand,
                                     kDenormalResult, kZeroFromNonzero, kSmallestDenormalResult, kOverflow};
    Tally multiply{"multiply", binary}, divide{"divide", binary}, add{"add", binary};
    multiply.wanted.insert(multiply.wanted.end(), {kTie, kCarryOutOfSignificand, kLargestFiniteResult});
    divide.wanted.push_back(kLargestFiniteResult);
    add.wanted.insert(add.wanted.end(), {kTie, kLargestFiniteResult});
    Tally store{"store", binary};
    store.wanted.insert(store.wanted.end(), {kTie, kDenormalTie, kCarryOutOfSignificand, kLargestFiniteResult});
    Tally widen{"widen", {kZeroOperand, kDenormalOperand, kInfiniteOperand, kQuietNaNOperand, kSignallingNaNOperand}};
    Tally less{"less", {kZeroOperand, kDenormalOperand, kPseudoDenormalOperand, kUnnormalOperand, kInfiniteOperand,
                        kQuietNaNOperand, kSignallingNaNOperand, kPseudoInfinityOrNaNOperand, kEqualOperands}};

    Random r{seed};
    uint64_t compared = 0;
    while (compared < operations) {
        const Pair product = ScaledPair(r, false);
        if (ProductIsTie(product))
            ++multiply.reached[kTie];
        if (ProductCarried(product, kPortable.product(product.a, product.b)))
            ++multiply.reached[kCarryOutOfSignificand];
        CompareBinary(multiply, product, &Reference::product, references);
        CompareBinary(divide, ScaledPair(r, true), &Reference::quotient, references);
        const Pair sum = SumPair(r);
        if (SumIsTie(sum))
            ++add.reached[kTie];
        CompareBinary(add, sum, &Reference::sum, references);
        CompareStore(store, StoreOperand(r), references);
        CompareWiden(widen, WidenOperand(r), references);
        CompareLess(less, ComparePair(r), references);
        compared += 6;
    }

    bool failed = false;
    for (const Tally* t : {&multiply, &divide, &add, &store, &widen, &less}) {
        failed = failed || t->mismatches != 0;
        if (t->mismatches > 5)
            std::printf("%s: %" PRIu64 " mismatches in all\n", t->name, t->mismatches);
        for (int c : t->wanted) {
            if (t->reached[c] != 0)
                continue;
            if (!seedPrinted) {
                std::printf("seed %" PRIu64 "\n", seed);
                seedPrinted = true;
            }
            std::printf("%s: no %s in %" PRIu64 " operations\n", t->name, kClassNames[c], compared);
            failed = true;
        }
    }
    std::printf("%" PRIu64 " operations compared\n", compared);
    if (failed)
        return 1;
    return skipped.empty() ? 0 : 77;
}
