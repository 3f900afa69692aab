#include <gtest/gtest.h>

#include <cmath>

#include "test_support.h"

namespace {

struct RoundCase {
    ExtendedBits value;
    uint64_t integer;
};

constexpr uint64_t kTop = 0x8000000000000000;  // the explicit leading bit
constexpr uint64_t kAllOnes = 0xFFFFFFFFFFFFFFFF;
constexpr uint16_t kOne = kExtendedBias;       // the exponent field of [1, 2)

// Around each edge of the shifts: everything below one half (no shift at
// all), [1/2, 1) (the whole mantissa is the rest), a shift of one bit at
// 2^62, none at 2^63, and the largest value below 2^64.
TEST(RoundToInteger, GivesTheNearestIntegerTiesToEven)
{
    const RoundCase cases[] = {
        {{0, 0}, 0},
        {{kTop, kOne - 70}, 0},
        {{kTop, kOne - 2}, 0},                       // 1/4
        {{0xC000000000000000, kOne - 2}, 0},         // 3/8
        {{kAllOnes, kOne - 2}, 0},                   // just below 1/2
        {{kTop, kOne - 1}, 0},                       // 1/2: a tie, to the even 0
        {{kTop + 1, kOne - 1}, 1},                   // just above 1/2
        {{0xC000000000000000, kOne - 1}, 1},         // 3/4
        {{kAllOnes, kOne - 1}, 1},                   // just below 1
        {{kTop, kOne}, 1},
        {{0xC000000000000000, kOne}, 2},             // 1.5: a tie, to the even 2
        {{0xA000000000000000, kOne + 1}, 2},         // 2.5: a tie, to the even 2
        {{0xE000000000000000, kOne + 1}, 4},         // 3.5
        {{kTop, kOne + 62}, uint64_t{1} << 62},
        {{kTop + 1, kOne + 62}, uint64_t{1} << 62},  // 2^62 + 1/2: to the even 2^62
        {{kTop + 2, kOne + 62}, (uint64_t{1} << 62) + 1},
        {{kTop + 3, kOne + 62}, (uint64_t{1} << 62) + 2},
        {{kAllOnes, kOne + 62}, uint64_t{1} << 63},  // 2^63 - 1/2: to the even 2^63
        {{kAllOnes - 1, kOne + 62}, (uint64_t{1} << 63) - 1},
        {{kTop, kOne + 63}, uint64_t{1} << 63},
        {{kTop + 1, kOne + 63}, (uint64_t{1} << 63) + 1},
        {{kAllOnes, kOne + 63}, kAllOnes},           // just below 2^64
    };
    for (const RoundCase& c : cases)
        EXPECT_EQ(RoundToInteger(FromBits(c.value)), c.integer) << c.value;
}

// The overflow test that every implementation shares: an infinite result of
// finite operands is the overflow; an infinite or NaN operand carries through
// without a failure.
TEST(ExtendedOperations, InfiniteAndNaNOperandsCarryThroughWithoutFailure)
{
    const Extended infinity = PositiveInfinity();
    const Extended nan = FromBits({0xC000000000000000, kExtendedExponentMask});
    const Extended two = FromBits({kTop, kOne + 1});
    EXPECT_TRUE(IsInfinite(Multiply(infinity, two, FAILING_PLACE)));
    EXPECT_TRUE(IsInfinite(Divide(infinity, two, FAILING_PLACE)));
    EXPECT_TRUE(IsInfinite(Add(two, infinity, FAILING_PLACE)));
    EXPECT_TRUE(std::isinf(StoreDouble(infinity, FAILING_PLACE)));
    EXPECT_TRUE(IsNaN(Multiply(nan, two, FAILING_PLACE)));
    EXPECT_TRUE(IsNaN(Add(infinity, Negate(infinity), FAILING_PLACE)));
    EXPECT_TRUE(std::isnan(StoreDouble(nan, FAILING_PLACE)));
}

TEST(ExtendedOperationsDeathTest, FiniteOperandsWithAnInfiniteResultOverflow)
{
    const Extended largest = FromBits({kAllOnes, 0x7FFE});
    const Extended two = FromBits({kTop, kOne + 1});
    const Extended half = FromBits({kTop, kOne - 1});
    EXPECT_EXIT(Multiply(largest, two, FAILING_PLACE), testing::ExitedWithCode(1), kOverflowReport);
    EXPECT_EXIT(Divide(largest, half, FAILING_PLACE), testing::ExitedWithCode(1), kOverflowReport);
    EXPECT_EXIT(Add(largest, largest, FAILING_PLACE), testing::ExitedWithCode(1), kOverflowReport);
    EXPECT_EXIT(StoreDouble(largest, FAILING_PLACE), testing::ExitedWithCode(1), kOverflowReport);
}

}  // namespace
