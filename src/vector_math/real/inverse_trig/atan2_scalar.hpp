// The angle of one point (x, y). These routines need rounding to nearest.
#pragma once

#include "vector_math/real/inverse_trig/angles.hpp"

namespace qox::vm {

// Differences between the exponents of two operands. Beyond the first, the arc tangent of the smaller over
// the larger is that quotient itself; beyond the second, it does not show beside a right angle.
inline constexpr int kNegligibleGap = 53, kInvisibleGap = 73;

// For a t >= 0 that is its own arc tangent. Both forms raise inexact; the first raises underflow too.
template <std::floating_point T>
T atan_of_tiny(T t) {
  return biased_exponent(t) == 0 ? t + t * t : t * (1 + t);
}

// The same number with 26 bits in hi.
inline Pair<double> shortened(Pair<double> a) {
  const auto [head, rest] = veltkamp_split(a.hi);
  return {head, a.lo + rest};
}

// y/x to about 75 bits, for operands and a quotient well inside the range of normal numbers.
Pair<double> quotient_in_parts(double y, double x);

// The angle of (x, |y|) to about 60 bits; the parts are not normalised. The operands are finite and not zero,
// and their exponent fields differ by at most kNegligibleGap.
Pair<double> atan2_in_parts(double y, double x);

// atan2 of any operands, within 0.73 ulp. They are classified by their bits.
double scalar_atan2(double y, double x);
float scalar_atan2(float y, float x);

// atan2 for the lanes that a kernel leaves over. Zeros are found by value, so that with denormals flushed a
// subnormal operand is one.
template <class T>
T atan2_of_special(T y, T x) {
  if (is_nan(y) || is_nan(x) || (y != 0 && x != 0)) return scalar_atan2(y, x);
  return with_sign_of(y != 0 ? kRightAngle<T>.hi : sign_bit(x) ? kStraightAngle<T>.hi : 0, y);
}

}  // namespace qox::vm
