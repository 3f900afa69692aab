// ParseDecimal on arbitrary bytes. Checked for every input:
// - the token is accepted exactly when a separate matcher of the number
//   syntax (a transition table, written apart from the scanner) accepts it;
// - a token with a leading "-" converts to the exact negation of the same
//   token without it, a leading "+" to the very same value, and both raise
//   the overflow failure together;
// - a token of at most 19 significant digits whose value lies in the normal
//   extended range lies within kUlpBound units in the last place of strtold
//   on the same text; the overflow failure comes only when strtold finds the
//   value beyond the extended range as well.

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "decimal.h"
#include "host_value.h"
#include "memory_console.h"
#include "powers.h"

namespace {

// Three roundings of the scaling, each with a factor that is itself rounded,
// stay within 6 units in the last place; strtold adds half a unit.
constexpr long double kUlpBound = 7;

void Require(bool condition, const char* what, const std::string& token)
{
    if (condition)
        return;
    std::fprintf(stderr, "property failed: %s\ntoken (%zu bytes): \"", what, token.size());
    for (unsigned char c : token)
        std::fprintf(stderr, c >= 32 && c < 127 && c != '"' && c != '\\' ? "%c" : "\\x%02X", c);
    std::fprintf(stderr, "\"\n");
    std::abort();
}

// ---- the matcher ----

enum Class { kDigit, kSign, kPoint, kLetter, kOther };

Class ClassOf(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return kDigit;
    if (c == '+' || c == '-')
        return kSign;
    if (c == '.')
        return kPoint;
    if (c == 'e' || c == 'E')
        return kLetter;
    return kOther;
}

// States: 0 start, 1 after the sign, 2 integer digits, 3 after the point or
// in the fraction, 4 after the exponent letter, 5 after the exponent's sign,
// 6 exponent digits. -1 rejects.
constexpr int kNext[7][5] = {
    // digit sign point letter other
    {2, 1, 3, 4, -1},
    {2, -1, 3, 4, -1},
    {2, -1, 3, 4, -1},
    {3, -1, -1, 4, -1},
    {6, 5, -1, -1, -1},
    {6, -1, -1, -1, -1},
    {6, -1, -1, -1, -1},
};
constexpr bool kAccepting[7] = {false, false, true, true, false, false, true};

bool MatchesNumberSyntax(const std::string& token)
{
    int state = 0;
    for (unsigned char c : token) {
        state = kNext[state][ClassOf(c)];
        if (state < 0)
            return false;
    }
    return kAccepting[state];
}

// ---- the conversion under test ----

struct Outcome {
    bool accepted = false;
    bool overflowed = false;
    Extended value = PositiveZero();
};

Outcome Parse(const std::string& token)
{
    console = MemoryConsole{};
    Outcome outcome;
    try {
        outcome.accepted = ParseDecimal(token, outcome.value);
    } catch (const ProcessEnd& end) {
        Require(end.status == 1, "an overflow ends with status 1", token);
        Require(console.error.find("EOverflow") != std::string::npos, "the report names EOverflow", token);
        outcome.accepted = true;
        outcome.overflowed = true;
    }
    return outcome;
}

bool SameBits(Extended a, Extended b)
{
    const ExtendedBits x = ToBits(a), y = ToBits(b);
    return x.mantissa == y.mantissa && x.signExponent == y.signExponent;
}

// ---- comparison with strtold ----

struct Digits {
    size_t significant = 0;  // digits from the first non-zero one on
    bool zero = true;
    long long power = 0;     // the decimal exponent of the last digit, capped
};

Digits DigitsOf(const std::string& token)
{
    Digits d;
    size_t i = token[0] == '+' || token[0] == '-' ? 1 : 0;
    long long fraction = 0;
    bool inFraction = false;
    for (; i < token.size() && token[i] != 'e' && token[i] != 'E'; ++i) {
        if (token[i] == '.') {
            inFraction = true;
            continue;
        }
        if (inFraction)
            ++fraction;
        if (token[i] != '0')
            d.zero = false;
        if (!d.zero)
            ++d.significant;
    }
    long long exponent = 0;
    if (i < token.size()) {
        ++i;
        const bool negative = token[i] == '-';
        if (token[i] == '+' || token[i] == '-')
            ++i;
        for (; i < token.size(); ++i)
            exponent = std::min(exponent * 10 + (token[i] - '0'), 1'000'000'000LL);
        if (negative)
            exponent = -exponent;
    }
    d.power = exponent - fraction;
    return d;
}

void CompareWithStrtold(const std::string& token, const Outcome& outcome)
{
    const Digits d = DigitsOf(token);
    if (d.significant > 19)
        return;
    const bool negative = token[0] == '-';
    if (d.power >= kPowerLimit) {
        Require(IsInfinite(outcome.value) && IsNegative(outcome.value) == negative, "10^5120 and more: infinity",
                token);
        return;
    }
    if (d.zero || d.power <= -kPowerLimit) {
        Require(!outcome.overflowed && HostValue(outcome.value) == 0 && IsNegative(outcome.value) == negative,
                "a zero keeps the token's sign", token);
        return;
    }
    errno = 0;
    const long double reference = std::strtold(token.c_str(), nullptr);
    const long double magnitude = std::fabs(reference);
    const long double nearLimit = LDBL_MAX * (1 - 0x1p-58L);
    if (outcome.overflowed) {
        Require(magnitude >= nearLimit, "overflow only beyond the extended range", token);
        return;
    }
    const long double value = HostValue(outcome.value);
    if (std::isinf(reference)) {
        Require(std::fabs(value) >= nearLimit, "strtold's overflow is near the limit here too", token);
        return;
    }
    if (magnitude < LDBL_MIN || magnitude >= nearLimit)
        return;
    const long double ulp = std::ldexp(1.0L, std::ilogb(reference) - 63);
    Require(std::signbit(value) == std::signbit(reference), "the sign agrees with strtold", token);
    Require(std::fabs(value - reference) <= kUlpBound * ulp, "within a few ulps of strtold", token);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string token(reinterpret_cast<const char*>(data), size);
    const Outcome outcome = Parse(token);
    Require(outcome.accepted == MatchesNumberSyntax(token), "accepted exactly when the syntax matches", token);
    if (!outcome.accepted)
        return 0;

    if (token[0] == '-' || token[0] == '+') {
        const Outcome twin = Parse(token.substr(1));
        Require(twin.accepted, "the unsigned twin is accepted", token);
        Require(twin.overflowed == outcome.overflowed, "the twin overflows alike", token);
        if (!outcome.overflowed) {
            const Extended expected = token[0] == '-' ? Negate(twin.value) : twin.value;
            Require(SameBits(outcome.value, expected), "a signed token is its twin, negated for -", token);
        }
    }
    CompareWithStrtold(token, outcome);
    return 0;
}
