/*
 * Pins the sphere volume and surface to exact doubles for ordinary radii, signed zeros, infinities
 * and the edges of the double range. Tables pair a radius with expected bit patterns, which loops
 * compare with the result through DoubleBits. The limit tests and the death test meet at
 * neighbouring doubles: the largest radius with a finite result is checked for its value, the next
 * one up for exiting with the overflow report.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "sphere.h"
#include "test_support.h"

namespace {

struct MeasureCase {
    double radius;
    uint64_t volume;
    uint64_t surface;
};

TEST(SphereMeasures, GiveTheseBitsForEachRadius)
{
    // Doubling the radius adds 3 to the volume's exponent field and 2 to the surface's: from
    // radius 1 to 2, 0x401 becomes 0x404 and 0x402 becomes 0x404. Infinite radii give infinities,
    // without the overflow exit.
    const MeasureCase cases[] = {
        {0, 0x0000000000000000, 0x0000000000000000},
        {1, 0x4010C152382D7366, 0x402921FB54442D18},
        {2, 0x4040C152382D7366, 0x404921FB54442D18},
        {0.5, 0x3FE0C152382D7366, 0x400921FB54442D18},
        {2.5, 0x40505CCA4ADC62B1, 0x4053A28C59D5433B},
        {10, 0x40B05CCA4ADC62B1, 0x4093A28C59D5433B},
        {100, 0x414FF53B1A3670C2, 0x40FEADFB4C5D390C},
        {-1, 0xC010C152382D7366, 0x402921FB54442D18},
        {959.64, 0x41EB94A26136A060, 0x416612A05D2A67B3},
        {-0.0, 0x8000000000000000, 0x0000000000000000},
        {HUGE_VAL, 0x7FF0000000000000, 0x7FF0000000000000},
        {-HUGE_VAL, 0xFFF0000000000000, 0x7FF0000000000000},
        {0x1p-1074, 0, 0},
    };
    for (const MeasureCase& c : cases) {
        // No row expects -1, so a result left unwritten fails.
        double volume = -1;
        double surface = -1;
        SphereVolume(c.radius, volume);
        SphereSurface(c.radius, surface);
        EXPECT_EQ(DoubleBits(volume), c.volume) << c.radius;
        EXPECT_EQ(DoubleBits(surface), c.surface) << c.radius;
    }
}

struct LimitCase {
    double radius;
    uint64_t volume;
};

TEST(SphereMeasures, VolumeAtItsLimits)
{
    // At 8.386e-109 the volume is about 2.47e-324, half the smallest subnormal, and rounds up to
    // it; the next radius towards zero rounds to a zero that keeps the radius's sign.
    const LimitCase cases[] = {
        {DoubleFromBits(0x553902CE9269F6D0), 0x7FEFFFFFFFFFFFFF},
        {-DoubleFromBits(0x553902CE9269F6D0), 0xFFEFFFFFFFFFFFFF},
        {8.3860095113083029e-109, 0x0000000000000001},
        {std::nextafter(8.3860095113083029e-109, 0.0), 0x0000000000000000},
        {-std::nextafter(8.3860095113083029e-109, 0.0), 0x8000000000000000},
    };
    for (const LimitCase& c : cases) {
        double volume = -1;
        SphereVolume(c.radius, volume);
        EXPECT_EQ(DoubleBits(volume), c.volume) << c.radius;
    }
}

TEST(SphereMeasures, SurfaceAtItsLimits)
{
    double surface = 0;
    // The radius where the volume nearly vanishes still gives an ordinary surface, since that
    // takes the square and not the cube.
    SphereSurface(8.3860095113083029e-109, surface);
    EXPECT_EQ(surface, 8.8373196782393239e-216);
    SphereSurface(DoubleFromBits(0x5FD20DD750429B6C), surface);
    EXPECT_EQ(DoubleBits(surface), 0x7FEFFFFFFFFFFFFCu);
    SphereSurface(4.4337622215090684e-163, surface);
    EXPECT_EQ(DoubleBits(surface), 1u);
    SphereSurface(std::nextafter(4.4337622215090684e-163, 0.0), surface);
    EXPECT_EQ(DoubleBits(surface), 0u);
}

TEST(SphereMeasures, NegativeRadiusNegatesOnlyTheVolume)
{
    // 3e102 stays just in range, with a volume near 1.13e308.
    for (double r : {1e-100, 0.3, 7.77, 959.64, 1e50, 3e102}) {
        double volume = 0, negativeVolume = 0, surface = 0, negativeSurface = 0;
        SphereVolume(r, volume);
        SphereVolume(-r, negativeVolume);
        SphereSurface(r, surface);
        SphereSurface(-r, negativeSurface);
        // The XOR flips the sign bit alone, so the magnitudes must match exactly.
        EXPECT_EQ(DoubleBits(negativeVolume), DoubleBits(volume) ^ 0x8000000000000000u) << r;
        EXPECT_EQ(DoubleBits(negativeSurface), DoubleBits(surface)) << r;
    }
}

TEST(SphereMeasuresDeathTest, OverflowBeyondTheLargestRadius)
{
    double result = 0;
    const std::string& report = kOverflowReport;
    // Each call runs in a child process, which must exit with status 1 and print the report on
    // standard error.
    EXPECT_EXIT(SphereVolume(DoubleFromBits(0x553902CE9269F6D1), result), testing::ExitedWithCode(1), report);
    EXPECT_EXIT(SphereVolume(-DoubleFromBits(0x553902CE9269F6D1), result), testing::ExitedWithCode(1), report);
    EXPECT_EXIT(SphereVolume(1e120, result), testing::ExitedWithCode(1), report);
    EXPECT_EXIT(SphereSurface(DoubleFromBits(0x5FD20DD750429B6D), result), testing::ExitedWithCode(1), report);
}

}  // namespace
