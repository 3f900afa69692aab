/*
 * Checks decimal parsing, the store to double, the power-of-ten tables and fixed-width formatting,
 * for the most part against literal bit patterns and strings. Parsing tests go through Parse,
 * which turns a token into its 80 bits so that the comparison is exact and tells the two zeros
 * apart; formatting tests go through Field, which also holds the output to its declared capacity.
 * Overflow ends the process, so those cases run as death tests. The tables and the logarithm
 * estimate are checked against values computed independently.
 */
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decimal.h"
#include "powers.h"
#include "test_support.h"

namespace {

constexpr uint16_t kNegative = kExtendedSignBit;
constexpr ExtendedBits kZero = {0, 0};
constexpr ExtendedBits kNegativeZero = {0, kNegative};
constexpr ExtendedBits kInfinity = {0x8000000000000000, 0x7FFF};
constexpr ExtendedBits kNegativeInfinity = {0x8000000000000000, 0xFFFF};

// For tokens that must parse: a rejected one is reported, but the test goes on with whatever value
// was left.
ExtendedBits Parse(const std::string& token)
{
    Extended value = PositiveZero();
    EXPECT_TRUE(ParseDecimal(token, value)) << token;
    return ToBits(value);
}

struct ParseCase {
    const char* token;
    ExtendedBits bits;
};

TEST(ParseDecimal, ConvertsTokensToTheirExtendedBits)
{
    // The exponent field is biased by 0x3FFF: "5." is 1.25 * 2^2, giving 0x4001 and a mantissa
    // starting 0xA. Missing digits before an exponent count as zero, and a minus survives on zero.
    // The exponent limit applies whatever the digits are, so "0e6000" is infinity. 4294967296 is
    // 2^32, which would wrap to 0 in a 32-bit exponent counter.
    const ParseCase cases[] = {
        {".5", {0x8000000000000000, 0x3FFE}},
        {"5.", {0xA000000000000000, 0x4001}},
        {"-.5", {0x8000000000000000, 0x3FFE | kNegative}},
        {"+7", {0xE000000000000000, 0x4001}},
        {"007", {0xE000000000000000, 0x4001}},
        {"1E+2", {0xC800000000000000, 0x4005}},
        {"3.5", {0xE000000000000000, 0x4000}},
        {".", kZero},
        {"e5", kZero},
        {".e1", kZero},
        {"-E3", kNegativeZero},
        {"-0", kNegativeZero},
        // One rounded division or multiplication by a power of ten.
        {"1e-2", {0xA3D70A3D70A3D70A, 0x3FF8}},
        {"0.1", {0xCCCCCCCCCCCCCCCD, 0x3FFB}},
        // 10^16 exactly, then 10^384 rounded, then the product rounded.
        {"1e400", {0xDA763FC8CB9FF9E5, 0x452F}},
        // At and beyond n = 5120 the value is infinity or zero outright.
        {"1e5120", kInfinity},
        {"5e5120", kInfinity},
        {"0e6000", kInfinity},
        {"-1e5120", kNegativeInfinity},
        {"1e4294967296", kInfinity},
        {"1e-4294967296", kZero},
        {"1e99999999999999999999999999999999999999", kInfinity},
        {"1e-5000", kZero},
        {"-1e-5000", kNegativeZero},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(Parse(c.token), c.bits) << c.token;
}

TEST(ParseDecimal, RejectsTextOutsideTheSyntax)
{
    // A lone sign or "E" is no number, although "." and "e5" are. Once an "e" is seen, digits must
    // follow, and nothing may trail them. The last two tokens hold bytes above 0x7F, which are
    // negative where char is signed.
    const char* tokens[] = {"", "+", "-", "E", "1e", "1e+", "1e-", "1.2.3", "--5", "+-5", "3,5", "2.5xyz",
                            "$10", "0x10", "INF", "NAN", "1e5x", "1e+-5", "..", "1 2", "5e1.5", "\x80",
                            "1\xC3\xA9"};
    for (const char* token : tokens) {
        Extended value = PositiveZero();
        EXPECT_FALSE(ParseDecimal(token, value)) << '"' << token << '"';
    }
}

TEST(ParseDecimal, MinusGivesTheExactNegation)
{
    // Besides plain values, this takes a denormal result and a digit string too long for 64 bits,
    // so the sign must not influence rounding in either.
    for (const char* token : {"1", "8.20022392", "1e-4940", "123456789012345678901234567890e-3000"}) {
        ExtendedBits positive = Parse(token);
        positive.signExponent ^= kNegative;
        EXPECT_EQ(Parse(std::string("-") + token), positive) << token;
    }
}

// Double rounding, to 64 then to 53 bits: this token ends one unit in the last
// place below the double nearest to it.
TEST(ParseDecimal, RoundsTwiceWhenStored)
{
    const double nearest = std::strtod("8.20022392", nullptr);
    EXPECT_EQ(StoreDouble(FromBits(Parse("8.20022392")), FAILING_PLACE), std::nextafter(nearest, 0.0));
    EXPECT_EQ(StoreDouble(FromBits(Parse("1e-2")), FAILING_PLACE), 0.01);
    // 1e-320 is a denormal double. 1e-400 is still nonzero as an extended value, so it is the
    // store that turns it into zero.
    EXPECT_EQ(StoreDouble(FromBits(Parse("1e-320")), FAILING_PLACE), std::strtod("1e-320", nullptr));
    EXPECT_EQ(StoreDouble(FromBits(Parse("1e-400")), FAILING_PLACE), 0.0);
    // Slightly above DBL_MAX, but below the halfway point 2^1024 - 2^970, so it rounds down
    // instead of overflowing.
    EXPECT_EQ(StoreDouble(FromBits(Parse("1.7976931348623158e308")), FAILING_PLACE), DBL_MAX);
}

TEST(ParseDecimalDeathTest, ScalingBeyondTheExtendedRangeOverflows)
{
    // These stay below the limit of 5120, so they are really scaled and fail there instead of
    // becoming infinity outright. A fraction digit lowers the power: "0.5e5120" is 5 * 10^5119,
    // whereas "5e5120" reaches the limit. In "99999e4929" digits and power each fit, and only
    // their product overflows.
    for (const char* token : {"1e4933", "1e5000", "1e5119", "0.5e5120", "99999e4929"}) {
        Extended value = PositiveZero();
        EXPECT_EXIT(ParseDecimal(token, value), testing::ExitedWithCode(1), kOverflowReport) << token;
    }
}

TEST(StoreDoubleDeathTest, AtTheOverflowLimitOfADoubleOverflows)
{
    // The token parses well within the extended range, so the exit comes from the store. Its last
    // digit puts it just past the halfway point above DBL_MAX.
    EXPECT_EXIT(StoreDouble(FromBits(Parse("1.7976931348623159e308")), FAILING_PLACE), testing::ExitedWithCode(1), kOverflowReport);
    EXPECT_EXIT(StoreDouble(FromBits(Parse("-1e309")), FAILING_PLACE), testing::ExitedWithCode(1), kOverflowReport);
}

// Each table entry is the extended value nearest to its power of ten, which
// a correctly rounding library conversion gives independently. The table is
// the same in every build: one without such a conversion leaves it to those
// with one.
TEST(PowersOfTen, AreTheNearestExtendedValues)
{
    if (kNearestExtendedFrom == nullptr)
        GTEST_SKIP() << "no correctly rounding conversion to the extended format here (MPFR, libmpfr-dev, was not found)";
    // Entry i must be 10^(first + i * step).
    auto check = [](const ExtendedBits* table, int count, int first, int step) {
        for (int i = 0; i < count; ++i) {
            const std::string text = "1e" + std::to_string(first + i * step);
            EXPECT_EQ(table[i], NearestExtended(text.c_str())) << text;
        }
    };
    check(kPowersUnits, kPowersUnitsCount, 0, 1);
    // The units begin at 10^0, but these two tables begin at one whole step, since a multiple of
    // zero needs no factor.
    check(kPowersThirtyTwos, kPowersThirtyTwosCount, kPowersThirtyTwosStep, kPowersThirtyTwosStep);
    check(kPowersFiveTwelves, kPowersFiveTwelvesCount, kPowersFiveTwelvesStep, kPowersFiveTwelvesStep);
}

// Every exponent below the limit is one entry of each table, its power the
// sum of theirs; the top one takes the last entry of each.
TEST(PowersOfTen, SplitEveryExponentBelowTheLimitAcrossTheTables)
{
    for (int64_t m = 0; m < kPowerLimit; ++m) {
        const PowerSplit s = SplitPower(m);
        ASSERT_TRUE(s.units >= 0 && s.units < kPowersUnitsCount) << m;
        // Here the count itself is allowed: 0 means no factor and k means entry k - 1. Units index
        // their table directly, so they must stay below its count.
        ASSERT_TRUE(s.thirtyTwos >= 0 && s.thirtyTwos <= kPowersThirtyTwosCount) << m;
        ASSERT_TRUE(s.fiveTwelves >= 0 && s.fiveTwelves <= kPowersFiveTwelvesCount) << m;
        ASSERT_EQ(s.units + kPowersThirtyTwosStep * s.thirtyTwos + kPowersFiveTwelvesStep * s.fiveTwelves, m);
    }
    const PowerSplit top = SplitPower(kPowerLimit - 1);
    EXPECT_EQ(top.units, kPowersUnitsCount - 1);
    EXPECT_EQ(top.thirtyTwos, kPowersThirtyTwosCount);
    EXPECT_EQ(top.fiveTwelves, kPowersFiveTwelvesCount);
}

// floor(log10(2^e)) is the count of decimal digits of 2^e less one, counted
// here on 2^e doubled step by step in base 10^9.
TEST(FloorLog10OfPow2, IsExactUpToItsBoundAndAtMostOneLowUpTheExtendedRange)
{
    constexpr int kTopExponent = kExtendedExponentMask - 1 - kExtendedBias;  // of the largest finite value
    std::vector<uint32_t> limbs{1};  // least significant first
    for (int e = 0; e <= kTopExponent; ++e) {
        // Limbs under the top one hold nine digits each, leading zeros included. 2^30 = 1073741824
        // is {73741824, 1}: 9 + 1 digits, so the floor is 9.
        int digits = 9 * static_cast<int>(limbs.size() - 1);
        for (uint32_t top = limbs.back(); top != 0; top /= 10)
            ++digits;
        const int floorLog10 = digits - 1;
        if (e <= kFloorLog10OfPow2Exact)
            ASSERT_EQ(FloorLog10OfPow2(e), floorLog10) << e;
        else
            ASSERT_TRUE(FloorLog10OfPow2(e) == floorLog10 || FloorLog10OfPow2(e) == floorLog10 - 1) << e;

        uint32_t carry = 0;
        for (uint32_t& limb : limbs) {
            // A limb is below 10^9, so this is at most 1999999999: it fits 32 bits and carries at
            // most 1.
            const uint32_t doubled = limb * 2 + carry;
            carry = doubled >= 1'000'000'000 ? 1 : 0;
            limb = doubled - carry * 1'000'000'000;
        }
        // Appending only a nonzero carry keeps the top limb nonzero, which the digit count relies
        // on.
        if (carry)
            limbs.push_back(carry);
    }
    // The bound is tight: the next exponent comes out one low.
    EXPECT_EQ(FloorLog10OfPow2(kFloorLog10OfPow2Exact + 1), 204);  // 2^681 = 1.99e205
}

struct FieldCase {
    double value;
    const char* text;
};

std::string Field(Extended value, int width, int decimals)
{
    // The capacity is checked only after writing, so a new case must have a FieldCapacity of at
    // most 512.
    char out[512];
    const size_t length = FormatReal(value, width, decimals, out);
    EXPECT_LE(length, FieldCapacity(width, decimals));
    return std::string(out, length);
}

TEST(FormatReal, WritesTheSevenByTwoFieldOfEachValue)
{
    // Width is a minimum, so long values run past seven characters. The digits are limited before
    // the rounding to two decimals: 0.015 is stored about 6e-19 too low and still gives 0.02,
    // while 2.675, about 1.8e-16 too low, gives 2.67. From 2^120 upwards the exponent form takes
    // over.
    const FieldCase cases[] = {
        {0.0, "   0.00"},
        {-0.0, "  -0.00"},
        {1, "   1.00"},
        {-3, "  -3.00"},
        {-0.001, "  -0.00"},
        {4.188790204786391, "   4.19"},
        {12.566370614359172, "  12.57"},
        {33.510321638291124, "  33.51"},
        {1234.5678, "1234.57"},
        {12345.678, "12345.68"},
        {123456789.125, "123456789.13"},
        {0.005, "   0.01"},
        {0.015, "   0.02"},
        {0.125, "   0.13"},
        {0.435, "   0.44"},
        {0.495, "   0.50"},
        {0.745, "   0.75"},
        {0.995, "   1.00"},
        {1.005, "   1.00"},
        {1.015, "   1.01"},
        {2.675, "   2.67"},
        {9.995, "   9.99"},
        {99.995, " 100.00"},
        {9.999999999999998, "  10.00"},
        {-999.995, "-1000.00"},
        {1e15, "1000000000000000.00"},
        {1000000000000000.125, "1000000000000000.13"},
        {10000000000000002.0, "10000000000000002.00"},
        {1e20, "100000000000000000000.00"},
        {1e23, "99999999999999991600000.00"},
        {1e36, "1000000000000000042000000000000000000.00"},
        {std::nextafter(0x1p120, 0.0), "1329227995784915725000000000000000000.00"},
        {-std::nextafter(0x1p120, 0.0), "-1329227995784915725000000000000000000.00"},
        {0x1p120, " 1.3E+0036"},
        {1.26e38, " 1.3E+0038"},
        {9.96e40, " 1.0E+0041"},
        {1e300, " 1.0E+0300"},
        {-1e300, "-1.0E+0300"},
        {DBL_MAX, " 1.8E+0308"},
        {-DBL_MAX, "-1.8E+0308"},
        {DBL_TRUE_MIN, "   0.00"},
        {-DBL_TRUE_MIN, "  -0.00"},
        {HUGE_VAL, "   +Inf"},
        {-HUGE_VAL, "   -Inf"},
    };
    for (const FieldCase& c : cases)
        EXPECT_EQ(Field(ExtendedOf(c.value), 7, 2), c.text) << c.value;
}

TEST(FormatReal, FollowsOtherWidthsAndDecimals)
{
    // In exponent form the width sets the precision: 12 leaves three decimals where 7 left one,
    // and 30 stops at seventeen and pads with spaces.
    EXPECT_EQ(Field(ExtendedOf(0x1p120), 12, 2), " 1.329E+0036");
    EXPECT_EQ(Field(ExtendedOf(0x1p120), 30, 2), "     1.32922799578491587E+0036");
    EXPECT_EQ(Field(ExtendedOf(2.5), 0, 2), "2.50");
    // With no decimals the point is still written, and the half rounds away from zero.
    EXPECT_EQ(Field(ExtendedOf(2.5), 10, 0), "        3.");
    EXPECT_EQ(Field(ExtendedOf(1.0 / 3), 0, 5), "0.33333");
    EXPECT_EQ(Field(ExtendedOf(1.0 / 3), 0, 20), "0.33333333333333331000");
    EXPECT_EQ(Field(ExtendedOf(-HUGE_VAL), 2, 2), "-Inf");
    EXPECT_EQ(Field(FromBits({0xC000000000000000, 0x7FFF}), 5, 2), "  Nan");
    // Extended values beyond the double range.
    EXPECT_EQ(Field(FromBits({0xFFFFFFFFFFFFFFFF, 0x7FFE}), 7, 2), " 1.2E+4932");
    EXPECT_EQ(Field(FromBits({0x8000000000000000, 0x0001}), 7, 2), "   0.00");
}

// The longest fixed form, a negative value just below 2^120, fills the
// capacity exactly.
TEST(FormatReal, FillsItsCapacityWithTheLongestFixedForm)
{
    // At two decimals that is a sign, 37 digits, the point and 2 decimals: 41 characters. Together
    // with the bound in Field, this shows the capacity is neither short nor wasteful here.
    for (int decimals : {0, 2, 20})
        EXPECT_EQ(Field(ExtendedOf(-std::nextafter(0x1p120, 0.0)), 7, decimals).size(), FieldCapacity(7, decimals));
}

}  // namespace
