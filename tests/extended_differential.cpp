// Both implementations of the extended arithmetic's rounded operations, the
// x87 unit and MPFR, on the same operands: every result must have the same 80
// bits (the same double, for the store). The overflow test is written once,
// on the bits (extended.h), so the same bits give the same verdict; the
// overflows are counted as that test finds them.
//
// usage: extended_differential [PAIRS_PER_OPERATION [SEED]]
// Prints per operation the cases tried, how many of them fell into the
// classes that matter (denormal, overflow, tie, ...) and the mismatches;
// exits 1 if there is any mismatch.

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "extended_mpfr.h"
#include "extended_x87.h"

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

// A mantissa with its leading bit set, in one of the shapes that make
// rounding interesting: full, short (exact results), near a power of two
// from either side, or short with its last bit set (halfway cases).
uint64_t Mantissa(Random& r)
{
    const int bits = r.Between(1, 64);
    const uint64_t shortMask = bits == 64 ? ~uint64_t{0} : ~(~uint64_t{0} >> bits);
    switch (r.Below(6)) {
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
    switch (r.Below(7)) {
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

Pair ScaledPair(Random& r, bool quotient)
{
    if (r.Percent(1))
        return SpecialPair(r);
    if (r.Percent(2))
        return {AnyValue(r), AnyValue(r)};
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
    const int kind = static_cast<int>(r.Below(10));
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
    switch (r.Below(8)) {
    case 0:
        return AnyValue(r);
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
    case 1:  // infinities and NaNs
        return DoubleOf(sign | 0x7FF0000000000000u | (r.Percent(20) ? 0 : r.Next() >> (12 + r.Below(52))));
    default:
        return DoubleOf(r.Next());
    }
}

// ---- comparing ----

bool Same(ExtendedBits a, ExtendedBits b) { return a.mantissa == b.mantissa && a.signExponent == b.signExponent; }

struct Tally {
    const char* name;
    uint64_t cases = 0;
    uint64_t mismatches = 0;
    uint64_t denormal = 0;
    uint64_t zero = 0;
    uint64_t overflow = 0;
    uint64_t nan = 0;
    uint64_t ties = 0;
    bool tiesCounted = false;  // where a tie is cheap to recognise
};

void Print(const ExtendedBits& x) { std::printf("%04X:%016" PRIX64, x.signExponent, x.mantissa); }

void Classify(Tally& t, ExtendedBits result, bool overflow)
{
    const int field = result.signExponent & kExtendedExponentMask;
    if (overflow)
        ++t.overflow;
    else if (field == kExtendedExponentMask && result.mantissa != kTop)
        ++t.nan;
    else if (field == 0 && result.mantissa != 0)
        ++t.denormal;
    else if (field == 0)
        ++t.zero;
}

template <typename X87, typename Portable>
void CompareBinary(Tally& t, Pair p, X87 x87Operation, Portable portableOperation)
{
    const ExtendedBits expected = x87::ToBits(x87Operation(x87::FromBits(p.a), x87::FromBits(p.b)));
    const ExtendedBits got =
        portable::ToBits(portableOperation(portable::FromBits(p.a), portable::FromBits(p.b)));
    const bool expectedOverflow = IsInfinite(expected) && !IsInfinite(p.a) && !IsInfinite(p.b);
    const bool gotOverflow = IsInfinite(got) && !IsInfinite(p.a) && !IsInfinite(p.b);
    ++t.cases;
    Classify(t, expected, expectedOverflow);
    if (Same(expected, got))
        return;
    if (++t.mismatches <= 5) {
        std::printf("  %s mismatch: ", t.name);
        Print(p.a);
        std::printf(" ");
        Print(p.b);
        std::printf(" -> x87 ");
        Print(expected);
        std::printf("%s, MPFR ", expectedOverflow ? " (overflow)" : "");
        Print(got);
        std::printf("%s\n", gotOverflow ? " (overflow)" : "");
    }
}

// The exact product of two normal operands lies halfway between two
// extended values when the bits below the 64 kept are exactly one half.
__extension__ typedef unsigned __int128 Wide;

bool ProductIsTie(Pair p)
{
    const int fa = p.a.signExponent & kExtendedExponentMask;
    const int fb = p.b.signExponent & kExtendedExponentMask;
    if (fa == 0 || fb == 0 || fa == kExtendedExponentMask || fb == kExtendedExponentMask)
        return false;
    const Wide product = static_cast<Wide>(p.a.mantissa) * p.b.mantissa;
    const int dropped = (product >> 127) ? 64 : 63;
    const Wide rest = product & ((static_cast<Wide>(1) << dropped) - 1);
    return rest == static_cast<Wide>(1) << (dropped - 1);
}

void CompareStore(Tally& t, ExtendedBits x)
{
    const uint64_t expected = BitsOf(x87::RoundedToDouble(x87::FromBits(x)));
    const uint64_t got = BitsOf(portable::RoundedToDouble(portable::FromBits(x)));
    const bool expectedOverflow = (expected << 1) == 0xFFE0000000000000u && !IsInfinite(x);
    const bool gotOverflow = (got << 1) == 0xFFE0000000000000u && !IsInfinite(x);
    ++t.cases;
    if (expectedOverflow)
        ++t.overflow;
    else if ((expected & 0x7FF0000000000000u) == 0 && (expected << 1) != 0)
        ++t.denormal;
    else if ((expected << 1) == 0)
        ++t.zero;
    else if ((expected & 0x7FF0000000000000u) == 0x7FF0000000000000u && (expected << 12) != 0)
        ++t.nan;
    const int field = x.signExponent & kExtendedExponentMask;
    if (field >= 1 && field < kExtendedExponentMask && field >= kExtendedBias - 1022 && (x.mantissa & 0x7FF) == 0x400)
        ++t.ties;
    if (expected == got)
        return;
    if (++t.mismatches <= 5) {
        std::printf("  store mismatch: ");
        Print(x);
        std::printf(" -> x87 %016" PRIX64 "%s, MPFR %016" PRIX64 "%s\n", expected,
                    expectedOverflow ? " (overflow)" : "", got, gotOverflow ? " (overflow)" : "");
    }
}

void CompareWiden(Tally& t, double d)
{
    const ExtendedBits expected = x87::ToBits(x87::Widen(d));
    const ExtendedBits got = portable::ToBits(portable::Widen(d));
    ++t.cases;
    Classify(t, expected, false);
    if (Same(expected, got))
        return;
    if (++t.mismatches <= 5) {
        std::printf("  widen mismatch: %016" PRIX64 " -> x87 ", BitsOf(d));
        Print(expected);
        std::printf(", MPFR ");
        Print(got);
        std::printf("\n");
    }
}

void CompareLess(Tally& t, Pair p)
{
    const bool expected = x87::Less(x87::FromBits(p.a), x87::FromBits(p.b));
    const bool got = portable::Less(portable::FromBits(p.a), portable::FromBits(p.b));
    ++t.cases;
    if (expected == got)
        return;
    if (++t.mismatches <= 5) {
        std::printf("  less mismatch: ");
        Print(p.a);
        std::printf(" ");
        Print(p.b);
        std::printf(" -> x87 %d, MPFR %d\n", expected, got);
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
    const uint64_t pairs = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10'000'000;
    const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 0)
                                   : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::printf("seed %" PRIu64 ", %" PRIu64 " cases per operation\n", seed, pairs);
    x87::SetUpExtendedArithmetic();
    portable::SetUpExtendedArithmetic();

    Random r{seed};
    Tally multiply{"multiply"}, divide{"divide"}, add{"add"}, store{"store"}, widen{"widen"}, less{"less"};
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t i = 0; i < pairs; ++i) {
        const Pair product = ScaledPair(r, false);
        if (ProductIsTie(product))
            ++multiply.ties;
        CompareBinary(multiply, product, x87::RoundedProduct, portable::RoundedProduct);
        CompareBinary(divide, ScaledPair(r, true), x87::RoundedQuotient, portable::RoundedQuotient);
        const Pair sum = SumPair(r);
        CompareBinary(add, sum, x87::RoundedSum, portable::RoundedSum);
        // A sum whose smaller operand is exactly half of the larger's last
        // place is a tie.
        const int fa = sum.a.signExponent & kExtendedExponentMask;
        const int fb = sum.b.signExponent & kExtendedExponentMask;
        if (fa > 64 && fa < kExtendedExponentMask && fb == fa - 64 && sum.b.mantissa == kTop)
            ++add.ties;
        CompareStore(store, StoreOperand(r));
        CompareWiden(widen, WidenOperand(r));
        CompareLess(less, ComparePair(r));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    uint64_t mismatches = 0;
    std::printf("%-9s %10s %10s %10s %10s %10s %10s %10s\n", "", "cases", "denormal", "zero", "overflow", "NaN",
                "ties", "mismatches");
    multiply.tiesCounted = add.tiesCounted = store.tiesCounted = true;
    for (const Tally* t : {&multiply, &divide, &add, &store, &widen, &less}) {
        char ties[24] = "-";
        if (t->tiesCounted)
            std::snprintf(ties, sizeof ties, "%" PRIu64, t->ties);
        std::printf("%-9s %10" PRIu64 " %10" PRIu64 " %10" PRIu64 " %10" PRIu64 " %10" PRIu64 " %10s %10" PRIu64 "\n",
                    t->name, t->cases, t->denormal, t->zero, t->overflow, t->nan, ties, t->mismatches);
        mismatches += t->mismatches;
    }
    std::printf("%.1f s\n", seconds);
    return mismatches == 0 ? 0 : 1;
}
