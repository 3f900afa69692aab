#include "decimal.h"

#include <cstring>

#include "powers.h"

namespace {

// Exponent digits beyond this value cannot change a result; reading stops
// growing there so that an exponent of any length keeps its effect.
constexpr int64_t kExponentCeiling = 1'000'000'000'000'000;

// 10^kMainDigitCount: a digit count at or above it takes the leading "1".
constexpr uint64_t kMainDigitsBound = 1'000'000'000'000'000'000u;

// The parts of a token that matched the number syntax.
struct DecimalText {
    bool negative = false;
    std::string_view integerDigits;
    std::string_view fractionDigits;
    int64_t exponent = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSign(char c) { return c == '+' || c == '-'; }

size_t SkipDigits(std::string_view text, size_t i)
{
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    return i;
}

// Matches the whole token against the syntax; nothing here rounds.
bool ScanDecimal(std::string_view text, DecimalText& out)
{
    size_t i = 0;
    if (i < text.size() && IsSign(text[i]))
        out.negative = text[i++] == '-';
    if (i == text.size())
        return false;

    // Slices made without substr: its range check, never failing here, would
    // bring the C++ runtime's exception support into the program.
    size_t start = i;
    i = SkipDigits(text, i);
    out.integerDigits = std::string_view(text.data() + start, i - start);

    if (i < text.size() && text[i] == '.') {
        start = ++i;
        i = SkipDigits(text, i);
        out.fractionDigits = std::string_view(text.data() + start, i - start);
    }

    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && IsSign(text[i]))
            negativeExponent = text[i++] == '-';
        if (i == text.size() || !IsDigit(text[i]))
            return false;
        int64_t exponent = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i) {
            if (exponent < kExponentCeiling)
                exponent = exponent * 10 + (text[i] - '0');
        }
        out.exponent = negativeExponent ? -exponent : exponent;
    }
    return i == text.size();
}

Extended Ten() { return FromBits(kPowersUnits[1]); }

// value * 10 + digit for every digit, each step rounded to extended.
Extended AccumulateDigits(Extended value, std::string_view digits)
{
    for (char c : digits) {
        const Extended tens = Multiply(value, Ten(), FAILING_PLACE);
        value = Add(tens, Widen(c - '0'), FAILING_PLACE);
    }
    return value;
}

// Adds one to digits[last], carrying to the left. Returns the carry out of
// digits[0].
bool IncrementDigit(char* digits, int last)
{
    for (int i = last; i >= 0; --i) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    return true;
}

size_t PadLeft(char* out, size_t length, int width)
{
    if (width <= 0 || length >= static_cast<size_t>(width))
        return length;
    const size_t blanks = static_cast<size_t>(width) - length;
    std::memmove(out + blanks, out, length);
    std::memset(out, ' ', blanks);
    return static_cast<size_t>(width);
}

size_t WriteWord(const char* word, int width, char* out)
{
    const size_t length = std::strlen(word);
    std::memcpy(out, word, length);
    return PadLeft(out, length, width);
}

// The main digits of a value scaled into [1, 16) (or below 10 unscaled),
// and the leading "1" that stands before them when the value reached 10.
struct DigitString {
    int leading;  // 0 or 1
    char main[kMainDigitCount];
};

DigitString DigitsOf(Extended scaled)
{
    uint64_t n = RoundToInteger(Multiply(scaled, FromBits(kPowersUnits[kMainDigitCount - 1]), FAILING_PLACE));
    DigitString digits{0, {}};
    if (n >= kMainDigitsBound) {
        digits.leading = 1;
        n -= kMainDigitsBound;
    }
    for (int i = kMainDigitCount - 1; i >= 0; --i) {
        digits.main[i] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    return digits;
}

size_t WriteFixed(bool negative, DigitString digits, int exponent, int decimals, char* out)
{
    const int shown = exponent + 1 + decimals;  // main digits up to the last decimal
    if (shown < kMainDigitCount && digits.main[shown] >= '5' && IncrementDigit(digits.main, shown - 1))
        digits.leading += 1;
    auto digitAt = [&](int i) { return i < shown && i < kMainDigitCount ? digits.main[i] : '0'; };

    size_t length = 0;
    if (negative)
        out[length++] = '-';
    if (digits.leading)
        out[length++] = static_cast<char>('0' + digits.leading);
    for (int i = 0; i <= exponent; ++i)
        out[length++] = digitAt(i);
    out[length++] = '.';
    for (int i = exponent + 1; i < shown; ++i)
        out[length++] = digitAt(i);
    return length;
}

size_t WriteExponentForm(bool negative, DigitString digits, int exponent, int width, char* out)
{
    const int significant = ExponentFormDigits(width);
    char string[1 + kMainDigitCount];
    int count = 0;
    if (digits.leading) {
        string[count++] = '1';
        exponent += 1;
    }
    std::memcpy(string + count, digits.main, kMainDigitCount);
    count += kMainDigitCount;
    if (significant < count && string[significant] >= '5' && IncrementDigit(string, significant - 1)) {
        string[0] = '1';
        std::memset(string + 1, '0', static_cast<size_t>(significant - 1));
        exponent += 1;
    }

    size_t length = 0;
    out[length++] = negative ? '-' : ' ';
    out[length++] = string[0];
    out[length++] = '.';
    for (int i = 1; i < significant; ++i)
        out[length++] = string[i];
    out[length++] = 'E';
    out[length++] = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    for (int divisor = 1000; divisor > 0; divisor /= 10)
        out[length++] = static_cast<char>('0' + magnitude / divisor % 10);
    return PadLeft(out, length, width);
}

}  // namespace

Extended ScaleByPowerOfTen(Extended value, int64_t n, const FailingPlace& place)
{
    if (n == 0)
        return value;
    if (n >= kPowerLimit)
        return PositiveInfinity();
    if (n <= -kPowerLimit)
        return PositiveZero();

    const PowerSplit split = SplitPower(n < 0 ? -n : n);
    const auto scale = [n, &place](Extended x, ExtendedBits power) {
        return n > 0 ? Multiply(x, FromBits(power), place) : Divide(x, FromBits(power), place);
    };
    value = scale(value, kPowersUnits[split.units]);
    if (split.thirtyTwos)
        value = scale(value, kPowersThirtyTwos[split.thirtyTwos - 1]);
    if (split.fiveTwelves)
        value = scale(value, kPowersFiveTwelves[split.fiveTwelves - 1]);
    return value;
}

bool ParseDecimal(std::string_view token, Extended& value)
{
    DecimalText text;
    if (!ScanDecimal(token, text))
        return false;
    value = AccumulateDigits(PositiveZero(), text.integerDigits);
    value = AccumulateDigits(value, text.fractionDigits);
    const int64_t n = text.exponent - static_cast<int64_t>(text.fractionDigits.size());
    value = ScaleByPowerOfTen(value, n, FAILING_PLACE);  // tests/failing_places.py: conversion
    if (text.negative)
        value = Negate(value);
    return true;
}

size_t FormatReal(Extended value, int width, int decimals, char* out)
{
    const bool negative = IsNegative(value);
    if (IsNaN(value))
        return WriteWord("Nan", width, out);
    if (IsInfinite(value))
        return WriteWord(negative ? "-Inf" : "+Inf", width, out);
    if (decimals < 0)
        decimals = 0;

    // Scale into [1, 16), counting the powers of ten taken out. No step takes
    // out more than v holds, so v stays at 1 or more; a step that takes out
    // one too few leaves it for the next.
    Extended v = Magnitude(value);
    int exponent = 0;
    if (!Less(v, Ten())) {
        for (;;) {
            const int k = FloorLog10OfPow2(BinaryExponent(v));
            if (k == 0)
                break;
            exponent += k;
            v = ScaleByPowerOfTen(v, -k, FAILING_PLACE);
        }
    }

    const DigitString digits = DigitsOf(v);
    if (exponent > kLargestFixedExponent)
        return WriteExponentForm(negative, digits, exponent, width, out);
    return PadLeft(out, WriteFixed(negative, digits, exponent, decimals, out), width);
}
