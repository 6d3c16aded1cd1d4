// Scalar functions for set-up code, where a vector-math call would be too heavy. They report no errors and
// leave the floating-point control words alone.
#pragma once

#include "common/simd.hpp"

namespace qox::scalar {

inline constexpr double kLnSmallestSubnormal = -744.4400719213812;

inline double floor(double x) {
  // The instruction would take a negative subnormal for zero under denormals-are-zero.
  if (biased_exponent(x) == 0 && sign_bit(x) && !is_zero(x)) return -1;
  return round_to_integral<Rounding::kDown, Inexact::kSuppressed>(x);
}

inline double sqrt(double x) { return square_root(x); }

// ln +0 is that of the smallest subnormal double, so that a product with it stays finite.
double ln(double x);
inline float ln(float x) { return static_cast<float>(ln(double{x})); }

}  // namespace qox::scalar
