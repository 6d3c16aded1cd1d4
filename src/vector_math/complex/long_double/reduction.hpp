// Reduction of a long double by multiples of pi/4.
#pragma once

#include "vector_math/complex/long_double/arithmetic.hpp"

namespace qox::vm::extended {

// The head has 31 bits.
inline constexpr Pair<double> kQuarterPi = {0.7853981633670628, 3.038550253253096e-11};

// With f = floor(x 4/pi): octant = f + offset, and remainder = x - (f + octant mod 2) pi/4.
struct OctantReduction {
  int octant;
  Split remainder;
};

// For a finite x >= 0. From 2^30 on the octant is right modulo 8.
OctantReduction reduce_by_octants(Extended x, int offset = 0);

}  // namespace qox::vm::extended
