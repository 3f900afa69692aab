#pragma once

// The measures of a sphere from its radius, in extended arithmetic. A result
// that does not fit a double raises the overflow failure instead of returning.
void SphereVolume(double radius, double& volume);
void SphereSurface(double radius, double& surface);
