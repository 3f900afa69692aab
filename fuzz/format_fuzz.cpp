// FormatReal on arbitrary doubles (widened) and normal extended values, with
// arbitrary widths and numbers of decimals. Checked for every input: the text
// has at least the width, blanks only on the left and only up to the width,
// the shape of its form (fixed below 2^120, exponent form from there on) with
// the sign of the value, and it reads back close to the value: the fixed form
// within half a unit of its last decimal plus the cut after 18 significant
// digits, the exponent form within half a unit of its last digit.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "decimal.h"
#include "host_value.h"
#include "memory_console.h"

namespace {

struct Case {
    Extended value;
    int width;
    int decimals;
};

[[noreturn]] void Fail(const char* what, const Case& c, const std::string& text)
{
    const ExtendedBits bits = ToBits(c.value);
    std::fprintf(stderr, "property failed: %s\nvalue %04X:%016llX (%.21Lg) width %d decimals %d\ntext \"%s\"\n", what,
                 bits.signExponent, static_cast<unsigned long long>(bits.mantissa), HostValue(c.value), c.width,
                 c.decimals, text.c_str());
    std::abort();
}

bool AllDigits(const std::string& s, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
    }
    return from <= to;
}

// The decimal exponent of the leading digit of a positive finite value.
int DecimalExponent(long double magnitude) { return magnitude < 1 ? 0 : static_cast<int>(std::floor(std::log10(magnitude))); }

void CheckClose(const Case& c, const std::string& text, long double readBack, long double tolerance)
{
    const long double magnitude = std::fabs(HostValue(c.value));
    if (!(std::fabs(readBack - magnitude) <= tolerance + magnitude * 0x1p-60L))
        Fail("reads back close to the value", c, text);
}

void CheckFixed(const Case& c, const std::string& text, const std::string& body)
{
    const int decimals = c.decimals < 0 ? 0 : c.decimals;
    const size_t digitsStart = IsNegative(c.value) ? 1 : 0;
    if ((body[0] == '-') != IsNegative(c.value))
        Fail("fixed form: a '-' exactly for a negative value", c, text);
    const size_t point = body.find('.');
    if (point == std::string::npos || !AllDigits(body, digitsStart, point) || point == digitsStart)
        Fail("fixed form: integer digits, then a point", c, text);
    if (body[digitsStart] == '0' && point - digitsStart > 1)
        Fail("fixed form: no leading zero", c, text);
    if (body.size() - point - 1 != static_cast<size_t>(decimals) || !AllDigits(body, point + 1, body.size()))
        Fail("fixed form: exactly the decimals asked for", c, text);

    const long double magnitude = std::fabs(HostValue(c.value));
    const long double readBack = std::strtold(body.c_str() + digitsStart, nullptr);
    const long double tolerance = 0.5L * std::pow(10.0L, -decimals) + std::pow(10.0L, DecimalExponent(magnitude) - 17);
    CheckClose(c, text, readBack, tolerance);
}

size_t ExponentFormLength(int width)
{
    return static_cast<size_t>(ExponentFormDigits(width) + kExponentFormOtherChars);
}

void CheckExponentForm(const Case& c, const std::string& text, const std::string& body)
{
    const int shown = ExponentFormDigits(c.width);
    const size_t length = ExponentFormLength(c.width);
    if (body.size() != length || body[0] != (IsNegative(c.value) ? '-' : ' '))
        Fail("exponent form: its length, and a '-' or a blank for the sign", c, text);
    const size_t letter = static_cast<size_t>(shown) + 2;
    if (body[1] < '1' || body[1] > '9' || body[2] != '.' || !AllDigits(body, 3, letter) || body[letter] != 'E' ||
        (body[letter + 1] != '+' && body[letter + 1] != '-') || !AllDigits(body, letter + 2, body.size()))
        Fail("exponent form: d.dddE+dddd", c, text);

    // Digits and value compared at the scale of the digits: the rounded text
    // of a value near the top of the range may lie beyond it.
    const long double digits = std::strtold(body.substr(1, letter - 1).c_str(), nullptr);
    const int exponent = std::atoi(body.c_str() + letter + 1);
    const long double scaled = std::fabs(HostValue(c.value)) / std::pow(10.0L, exponent);
    const long double tolerance = 0.5L * std::pow(10.0L, 1 - shown) + 1e-17L + scaled * 0x1p-60L;
    if (!(std::fabs(digits - scaled) <= tolerance))
        Fail("reads back close to the value", c, text);
}

void Check(const Case& c)
{
    char field[FieldCapacity(127, 127)];
    const size_t length = FormatReal(c.value, c.width, c.decimals, field);
    if (length > FieldCapacity(c.width, c.decimals))
        Fail("no more than the capacity", c, std::string(field, 0));
    const std::string text(field, length);
    if (c.width > 0 && text.size() < static_cast<size_t>(c.width))
        Fail("at least the width", c, text);

    const long double v = HostValue(c.value);
    // The exponent form of a positive value starts with a blank of its own.
    const bool exponentForm = std::isfinite(v) && std::fabs(v) >= 0x1p120L;
    size_t blanks = exponentForm ? text.size() - ExponentFormLength(c.width) : text.find_first_not_of(' ');
    if (blanks == std::string::npos || text.find_first_not_of(' ') < blanks ||
        (blanks > 0 && text.size() != static_cast<size_t>(c.width)))
        Fail("blanks only to fill the width", c, text);
    const std::string body = text.substr(blanks);

    if (std::isnan(v)) {
        if (body != "Nan")
            Fail("Nan", c, text);
    } else if (std::isinf(v)) {
        if (body != (v < 0 ? "-Inf" : "+Inf"))
            Fail("+Inf or -Inf", c, text);
    } else if (exponentForm) {
        CheckExponentForm(c, text, body);
    } else {
        CheckFixed(c, text, body);
    }
}

}  // namespace

// Input: a mode byte, a width byte, a decimals byte, then the value's bytes:
// 8 of a double (even mode), or 10 of an extended value (odd mode), whose
// explicit leading bit is made to agree with its exponent, so that it is a
// valid number, infinity or not-a-number.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 + 10)
        return 0;
    const bool extended = data[0] & 1;
    Case c;
    c.width = static_cast<int8_t>(data[1]);
    c.decimals = static_cast<int8_t>(data[2]) % 48;
    if (extended) {
        ExtendedBits bits;
        std::memcpy(&bits.mantissa, data + 3, 8);
        std::memcpy(&bits.signExponent, data + 11, 2);
        if ((bits.signExponent & kExtendedExponentMask) != 0)
            bits.mantissa |= uint64_t{1} << 63;
        else
            bits.mantissa &= ~(uint64_t{1} << 63);  // a denormal or a zero
        c.value = FromBits(bits);
    } else {
        double d;
        std::memcpy(&d, data + 3, 8);
        c.value = Widen(d);
    }
    Check(c);
    return 0;
}
