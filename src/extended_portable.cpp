// The rounded results of the portable extended arithmetic, in 64-bit
// integers.
//
// An operand is classified by its pattern as the x87 unit classifies it. A
// finite one is unpacked into a sign, an exponent and a 64-bit significand
// with its top bit set (denormals and pseudo-denormals are normalised). The
// operation forms the exact result, or the result's first 128 bits with
// every lower bit folded into the last one (the sticky bit), which is
// enough to round as the exact result rounds. The result is then rounded
// once, to nearest with ties to even, into the extended format: to 64 bits,
// or to fewer where it is a denormal; past the largest finite value it is
// infinite.

#include <cstdint>
#include <cstring>

#include "extended_portable.h"

namespace portable {
namespace {

constexpr uint64_t kIntegerBit = 0x8000000000000000u;
constexpr uint64_t kQuietBit = 0x4000000000000000u;
constexpr int kInfiniteField = kExtendedExponentMask;

// The x87 unit's answer to an invalid operation: negative, quiet, no payload.
constexpr ExtendedBits kDefaultNaN = {0xC000000000000000u, 0xFFFF};

// What the x87 unit makes of a pattern. Unsupported: an exponent above zero
// without the integer bit (an unnormal, a pseudo-infinity or a pseudo-NaN),
// which the unit refuses as an invalid operand.
enum class Kind { kZero, kFinite, kInfinite, kNaN, kUnsupported };

Kind KindOf(ExtendedBits x)
{
    const int field = x.signExponent & kExtendedExponentMask;
    const bool integerBit = (x.mantissa & kIntegerBit) != 0;
    if (field == 0)
        return x.mantissa == 0 ? Kind::kZero : Kind::kFinite;  // a denormal or pseudo-denormal if finite
    if (!integerBit)
        return Kind::kUnsupported;
    if (field == kInfiniteField)
        return x.mantissa == kIntegerBit ? Kind::kInfinite : Kind::kNaN;
    return Kind::kFinite;
}

bool IsSignalling(ExtendedBits x) { return (x.mantissa & kQuietBit) == 0; }

// An operand NaN comes out quiet; of two, the quiet one, or else the one
// with the larger mantissa, or else the positive one.
ExtendedBits PropagatedNaN(ExtendedBits a, ExtendedBits b)
{
    ExtendedBits chosen = a;
    if (KindOf(a) == Kind::kNaN && KindOf(b) == Kind::kNaN) {
        if (IsSignalling(a) != IsSignalling(b))
            chosen = IsSignalling(a) ? b : a;
        else if (a.mantissa != b.mantissa)
            chosen = b.mantissa > a.mantissa ? b : a;
        else
            chosen = IsNegative(a) ? b : a;
    } else if (KindOf(b) == Kind::kNaN) {
        chosen = b;
    }
    chosen.mantissa |= kQuietBit;
    return chosen;
}

// The NaN of an operation with a NaN or an unsupported operand: an
// unsupported operand makes it invalid, whatever the other one is.
ExtendedBits NaNResult(ExtendedBits a, ExtendedBits b)
{
    if (KindOf(a) == Kind::kUnsupported || KindOf(b) == Kind::kUnsupported)
        return kDefaultNaN;
    return PropagatedNaN(a, b);
}

bool IsNaNOperand(Kind kind) { return kind == Kind::kNaN || kind == Kind::kUnsupported; }

ExtendedBits Zero(bool negative) { return {0, static_cast<uint16_t>(negative ? kExtendedSignBit : 0)}; }

ExtendedBits Infinity(bool negative)
{
    return {kIntegerBit, static_cast<uint16_t>((negative ? kExtendedSignBit : 0) | kInfiniteField)};
}

// The zero bits above the top one of a nonzero x.
int LeadingZeros(uint64_t x)
{
    int count = 0;
    for (int step = 32; step > 0; step /= 2) {
        if ((x >> (64 - step)) == 0) {
            x <<= step;
            count += step;
        }
    }
    return count;
}

// A finite nonzero value: significand * 2^(exponent - 63), the
// significand's top bit set.
struct Unpacked {
    bool negative;
    int exponent;
    uint64_t significand;
};

Unpacked Unpack(ExtendedBits x)
{
    const int field = x.signExponent & kExtendedExponentMask;
    const int shift = LeadingZeros(x.mantissa);
    // A denormal's exponent field 0 stands for the exponent of field 1.
    const int exponent = (field == 0 ? 1 : field) - kExtendedBias - shift;
    return {IsNegative(x), exponent, x.mantissa << shift};
}

// The 128 bits high:low shifted right by count, every bit shifted out of
// low folded into its last bit.
void ShiftRightSticky(uint64_t& high, uint64_t& low, int count)
{
    if (count == 0)
        return;
    if (count < 64) {
        low = (high << (64 - count)) | (low >> count) | ((low << (64 - count)) != 0);
        high >>= count;
    } else if (count == 64) {
        low = high | (low != 0);
        high = 0;
    } else if (count < 128) {
        low = (high >> (count - 64)) | (((high << (128 - count)) | low) != 0);
        high = 0;
    } else {
        low = (high | low) != 0;
        high = 0;
    }
}

// Rounds sign * (high + low / 2^64) * 2^(exponent - 63), where high's top
// bit is set, to an extended value.
ExtendedBits RoundPack(bool negative, int exponent, uint64_t high, uint64_t low)
{
    int field = exponent + kExtendedBias;
    if (field >= kInfiniteField)
        return Infinity(negative);
    if (field <= 0) {
        // A denormal keeps the bits above 2^(1 - bias - 63).
        ShiftRightSticky(high, low, 1 - field);
        field = 0;
    }
    constexpr uint64_t kHalf = kIntegerBit;
    if (low > kHalf || (low == kHalf && (high & 1) != 0)) {
        ++high;
        if (high == 0) {  // carried out of the significand
            high = kIntegerBit;
            ++field;
            if (field == kInfiniteField)
                return Infinity(negative);
        }
    }
    if (field == 0 && (high & kIntegerBit) != 0)
        field = 1;  // a denormal rounded up to the smallest normal value
    const uint16_t sign = negative ? kExtendedSignBit : 0;
    return {high, static_cast<uint16_t>(sign | field)};
}

// The exact 128-bit product of two 64-bit numbers, from 32-bit halves.
void MultiplyWide(uint64_t a, uint64_t b, uint64_t& high, uint64_t& low)
{
    const uint64_t aLow = a & 0xFFFFFFFFu;
    const uint64_t aHigh = a >> 32;
    const uint64_t bLow = b & 0xFFFFFFFFu;
    const uint64_t bHigh = b >> 32;
    const uint64_t lowLow = aLow * bLow;
    const uint64_t lowHigh = aLow * bHigh;
    const uint64_t highLow = aHigh * bLow;
    const uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFFFFFFu) + (highLow & 0xFFFFFFFFu);
    low = (lowLow & 0xFFFFFFFFu) | (middle << 32);
    high = aHigh * bHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32);
}

ExtendedBits Product(ExtendedBits a, ExtendedBits b)
{
    const Kind kindA = KindOf(a);
    const Kind kindB = KindOf(b);
    if (IsNaNOperand(kindA) || IsNaNOperand(kindB))
        return NaNResult(a, b);
    const bool negative = IsNegative(a) != IsNegative(b);
    if (kindA == Kind::kInfinite || kindB == Kind::kInfinite) {
        if (kindA == Kind::kZero || kindB == Kind::kZero)
            return kDefaultNaN;
        return Infinity(negative);
    }
    if (kindA == Kind::kZero || kindB == Kind::kZero)
        return Zero(negative);
    const Unpacked x = Unpack(a);
    const Unpacked y = Unpack(b);
    uint64_t high;
    uint64_t low;
    MultiplyWide(x.significand, y.significand, high, low);
    // The product of two significands in [2^63, 2^64) is in [2^126, 2^128).
    int exponent = x.exponent + y.exponent + 1;
    if ((high & kIntegerBit) == 0) {
        high = (high << 1) | (low >> 63);
        low <<= 1;
        --exponent;
    }
    return RoundPack(negative, exponent, high, low);
}

ExtendedBits Quotient(ExtendedBits a, ExtendedBits b)
{
    const Kind kindA = KindOf(a);
    const Kind kindB = KindOf(b);
    if (IsNaNOperand(kindA) || IsNaNOperand(kindB))
        return NaNResult(a, b);
    const bool negative = IsNegative(a) != IsNegative(b);
    if (kindA == Kind::kInfinite)
        return kindB == Kind::kInfinite ? kDefaultNaN : Infinity(negative);
    if (kindB == Kind::kInfinite)
        return Zero(negative);
    if (kindB == Kind::kZero)
        return kindA == Kind::kZero ? kDefaultNaN : Infinity(negative);
    if (kindA == Kind::kZero)
        return Zero(negative);
    const Unpacked x = Unpack(a);
    const Unpacked y = Unpack(b);
    // Long division, a quotient bit a step. The remainder stays below twice
    // the divisor, so it needs one bit more than 64: carry holds it.
    int exponent = x.exponent - y.exponent;
    uint64_t remainder = x.significand;
    bool carry = false;
    if (x.significand < y.significand) {  // so that the first quotient bit is 1
        carry = (remainder & kIntegerBit) != 0;
        remainder <<= 1;
        --exponent;
    }
    uint64_t quotient = 0;
    for (int bit = 0; bit < 64; ++bit) {
        quotient <<= 1;
        if (carry || remainder >= y.significand) {
            remainder -= y.significand;
            quotient |= 1;
        }
        carry = (remainder & kIntegerBit) != 0;
        remainder <<= 1;
    }
    // The next quotient bit, then whether anything remains below it.
    uint64_t rest = 0;
    if (carry || remainder >= y.significand) {
        remainder -= y.significand;
        rest = kIntegerBit;
    }
    rest |= remainder != 0;
    return RoundPack(negative, exponent, quotient, rest);
}

ExtendedBits Sum(ExtendedBits a, ExtendedBits b)
{
    const Kind kindA = KindOf(a);
    const Kind kindB = KindOf(b);
    if (IsNaNOperand(kindA) || IsNaNOperand(kindB))
        return NaNResult(a, b);
    if (kindA == Kind::kInfinite || kindB == Kind::kInfinite) {
        if (kindA == kindB && IsNegative(a) != IsNegative(b))
            return kDefaultNaN;
        return kindA == Kind::kInfinite ? a : b;
    }
    if (kindA == Kind::kZero && kindB == Kind::kZero)
        return Zero(IsNegative(a) && IsNegative(b));
    if (kindB == Kind::kZero) {
        const Unpacked x = Unpack(a);
        return RoundPack(x.negative, x.exponent, x.significand, 0);
    }
    if (kindA == Kind::kZero) {
        const Unpacked y = Unpack(b);
        return RoundPack(y.negative, y.exponent, y.significand, 0);
    }
    Unpacked larger = Unpack(a);
    Unpacked smaller = Unpack(b);
    if (smaller.exponent > larger.exponent ||
        (smaller.exponent == larger.exponent && smaller.significand > larger.significand)) {
        const Unpacked swapped = larger;
        larger = smaller;
        smaller = swapped;
    }
    uint64_t high = smaller.significand;
    uint64_t low = 0;
    ShiftRightSticky(high, low, larger.exponent - smaller.exponent);
    int exponent = larger.exponent;
    if (larger.negative == smaller.negative) {
        const uint64_t sum = larger.significand + high;
        if (sum < high) {  // carried out of the significand: one place right
            low = (sum << 63) | (low >> 1) | (low & 1);
            high = kIntegerBit | (sum >> 1);
            ++exponent;
        } else {
            high = sum;
        }
        return RoundPack(larger.negative, exponent, high, low);
    }
    const uint64_t borrow = low != 0;
    low = 0 - low;
    high = larger.significand - high - borrow;
    if (high == 0 && low == 0)
        return Zero(false);  // an exact cancellation is +0 when rounding to nearest
    if (high == 0) {
        high = low;
        low = 0;
        exponent -= 64;
    }
    const int shift = LeadingZeros(high);
    if (shift != 0) {
        high = (high << shift) | (low >> (64 - shift));
        low <<= shift;
        exponent -= shift;
    }
    return RoundPack(larger.negative, exponent, high, low);
}

bool IsZero(Kind kind) { return kind == Kind::kZero; }

// -1, 0 or 1 as |a| is below, equal to or above |b|, neither a NaN.
int CompareMagnitudes(ExtendedBits a, ExtendedBits b)
{
    const Kind kindA = KindOf(a);
    const Kind kindB = KindOf(b);
    const auto rank = [](Kind kind) { return kind == Kind::kZero ? 0 : kind == Kind::kFinite ? 1 : 2; };
    if (rank(kindA) != rank(kindB))
        return rank(kindA) < rank(kindB) ? -1 : 1;
    if (kindA != Kind::kFinite)
        return 0;
    const Unpacked x = Unpack(a);
    const Unpacked y = Unpack(b);
    if (x.exponent != y.exponent)
        return x.exponent < y.exponent ? -1 : 1;
    if (x.significand != y.significand)
        return x.significand < y.significand ? -1 : 1;
    return 0;
}

constexpr int kDoubleFractionBits = 52;
constexpr int kDoubleBias = 1023;
constexpr uint64_t kDoubleSignBit = uint64_t{1} << 63;
constexpr uint64_t kDoubleFractionMask = (uint64_t{1} << kDoubleFractionBits) - 1;
constexpr uint64_t kDoubleInfinity = uint64_t{0x7FF} << kDoubleFractionBits;
constexpr uint64_t kDoubleQuietBit = uint64_t{1} << (kDoubleFractionBits - 1);
// The mantissa bits below a double's.
constexpr int kDroppedBits = 63 - kDoubleFractionBits;

// significand / 2^count rounded to an integer, to nearest with ties to even.
uint64_t RoundedShift(uint64_t significand, int count)
{
    if (count > 64)
        return 0;  // below one half
    uint64_t high = significand;
    uint64_t low = 0;
    ShiftRightSticky(high, low, count);
    const uint64_t half = kIntegerBit;
    if (low > half || (low == half && (high & 1) != 0))
        ++high;
    return high;
}

uint64_t DoubleBits(ExtendedBits x)
{
    const uint64_t sign = IsNegative(x) ? kDoubleSignBit : 0;
    switch (KindOf(x)) {
    case Kind::kUnsupported:
        return kDoubleSignBit | kDoubleInfinity | kDoubleQuietBit;
    case Kind::kNaN:  // the payload's top bits stay, the NaN becomes quiet
        return sign | kDoubleInfinity | kDoubleQuietBit | ((x.mantissa >> kDroppedBits) & kDoubleFractionMask);
    case Kind::kInfinite:
        return sign | kDoubleInfinity;
    case Kind::kZero:
        return sign;
    case Kind::kFinite:
        break;
    }
    const Unpacked value = Unpack(x);
    constexpr int kMinExponent = 1 - kDoubleBias;
    if (value.exponent < kMinExponent) {
        // A denormal double: its fraction's last bit stands for 2^-1074. A
        // fraction rounded up to 2^52 is the smallest normal double's pattern.
        return sign | RoundedShift(value.significand, kDroppedBits + kMinExponent - value.exponent);
    }
    uint64_t significand = RoundedShift(value.significand, kDroppedBits);
    int exponent = value.exponent;
    if (significand >> (kDoubleFractionBits + 1)) {  // rounded up to 2^53
        significand >>= 1;
        ++exponent;
    }
    if (exponent > kDoubleBias)
        return sign | kDoubleInfinity;
    return sign | (uint64_t(exponent + kDoubleBias) << kDoubleFractionBits) | (significand & kDoubleFractionMask);
}

ExtendedBits WidenedBits(uint64_t raw)
{
    const bool negative = (raw & kDoubleSignBit) != 0;
    const int field = static_cast<int>((raw >> kDoubleFractionBits) & 0x7FF);
    const uint64_t fraction = raw & kDoubleFractionMask;
    if (field == 0x7FF) {
        if (fraction == 0)
            return Infinity(negative);
        // A NaN: the payload moves up, the NaN becomes quiet.
        const uint16_t sign = negative ? kExtendedSignBit : 0;
        return {kIntegerBit | kQuietBit | (fraction << kDroppedBits), static_cast<uint16_t>(sign | kInfiniteField)};
    }
    if (field == 0 && fraction == 0)
        return Zero(negative);
    // fraction * 2^-1074 for a denormal, (2^52 + fraction) * 2^(field - 1075)
    // otherwise: exact in 64 bits.
    const uint64_t significand = field == 0 ? fraction : (uint64_t{1} << kDoubleFractionBits) | fraction;
    const int shift = LeadingZeros(significand);
    const int exponent = (field == 0 ? 1 : field) - kDoubleBias - (shift - kDroppedBits);
    return RoundPack(negative, exponent, significand << shift, 0);
}

}  // namespace

Extended RoundedProduct(Extended a, Extended b) { return {Product(a.bits, b.bits)}; }
Extended RoundedQuotient(Extended a, Extended b) { return {Quotient(a.bits, b.bits)}; }
Extended RoundedSum(Extended a, Extended b) { return {Sum(a.bits, b.bits)}; }

Extended Widen(double d)
{
    uint64_t raw;
    std::memcpy(&raw, &d, sizeof raw);
    return {WidenedBits(raw)};
}

double RoundedToDouble(Extended x)
{
    const uint64_t raw = DoubleBits(x.bits);
    double d;
    std::memcpy(&d, &raw, sizeof d);
    return d;
}

bool Less(Extended a, Extended b)
{
    const Kind kindA = KindOf(a.bits);
    const Kind kindB = KindOf(b.bits);
    if (IsNaNOperand(kindA) || IsNaNOperand(kindB))
        return false;
    if (IsZero(kindA) && IsZero(kindB))
        return false;
    const bool negativeA = IsNegative(a.bits);
    const bool negativeB = IsNegative(b.bits);
    if (negativeA != negativeB)
        return negativeA;
    const int order = CompareMagnitudes(a.bits, b.bits);
    return negativeA ? order > 0 : order < 0;
}

}  // namespace portable
