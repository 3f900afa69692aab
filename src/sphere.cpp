#include "sphere.h"

#include "extended.h"

namespace {

// 4/3 and pi, each rounded to extended, multiplied and rounded again. This is
// one unit in the last place above the extended value nearest to 4pi/3.
constexpr ExtendedBits kVolumeFactor = {0x860A91C16B9B2C24, 0x4001};

// Four times pi rounded to extended.
constexpr ExtendedBits kSurfaceFactor = {0xC90FDAA22168C235, 0x4002};

}  // namespace

// The power of the radius is formed first and the constant comes last; each
// product is rounded to extended, the result once more to double.
void SphereVolume(double radius, double& volume)
{
    const Extended r = Widen(radius);
    const Extended square = Multiply(r, r, FAILING_PLACE);
    const Extended cube = Multiply(square, r, FAILING_PLACE);
    const Extended product = Multiply(cube, FromBits(kVolumeFactor), FAILING_PLACE);
    volume = StoreDouble(product, FAILING_PLACE);  // tests/failing_places.py: volume
}

void SphereSurface(double radius, double& surface)
{
    const Extended r = Widen(radius);
    const Extended square = Multiply(r, r, FAILING_PLACE);
    const Extended product = Multiply(square, FromBits(kSurfaceFactor), FAILING_PLACE);
    surface = StoreDouble(product, FAILING_PLACE);
}
