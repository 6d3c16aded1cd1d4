/*
 * Finds the angle from magnitudes, reflects it in pi where x has its sign bit set, and puts the
 * sign of y on last. NaNs, infinities, zeros and wide exponent gaps are settled in that order, so
 * that only finite nonzero operands of similar size reach the pair arithmetic. The float form
 * rounds the double result.
 */
#include "vector_math/real/inverse_trig/atan2_scalar.hpp"

namespace qox::vm {
namespace {

using Wide = Pair<double>;

constexpr Wide kPi = kStraightAngle<double>, kHalfPi = kRightAngle<double>;

// atan(y/x) for y, x > 0.
Wide acute_angle(double y, double x) {
  const double ratio = y / x;
  // One factor for both leaves y/x unchanged: for y = 2^600 it is 2^-600.
  const double scale = atan2_steps::near_one_scale(y);
  y *= scale;
  x *= scale;
  if (ratio < 0.125) return atan2_steps::atan_of_small(quotient_in_parts(y, x), ratio);
  return atan2_steps::atan_from_table(y, x, ratio);
}

// The angle of (x, y) for y >= 0.
double upper_angle(double y, double x) {
  constexpr double kThreeQuartersOfPi = 2.356194490192345;
  const bool left = sign_bit(x);
  if (is_infinite(y)) return !is_infinite(x) ? kHalfPi.hi : left ? kThreeQuartersOfPi : kPi.hi / 4;
  if (is_infinite(x) || is_zero(y)) return left ? kPi.hi : 0;

  const int gap = biased_exponent(y) - biased_exponent(x);
  if (is_zero(x) || gap > kInvisibleGap) return kHalfPi.hi;
  // x keeps its sign here, so a negative x takes the angle past pi/2 without a separate case.
  if (gap > kNegligibleGap) return (kHalfPi.lo - x / y) + kHalfPi.hi;
  if (gap < -kNegligibleGap) return left ? kPi.hi : atan_of_tiny(y / x);
  const auto [hi, lo] = atan2_in_parts(y, x);
  return lo + hi;
}

}  // namespace

Pair<double> quotient_in_parts(double y, double x) {
  return atan2_steps::quotient(veltkamp_split(y), veltkamp_split(x));
}

Pair<double> atan2_in_parts(double y, double x) {
  const Wide acute = acute_angle(magnitude(y), magnitude(x));
  if (!sign_bit(x)) return acute;
  // The rounding error of pi - acute.hi joins the low parts, so the reflection loses no accuracy.
  const auto [sum, error] = two_sum(-acute.hi, kPi.hi);
  return {sum, kPi.lo + (error - acute.lo)};
}

double scalar_atan2(double y, double x) {
  if (is_nan(y) || is_nan(x)) return first_nan(y, x);
  return with_sign_of(upper_angle(magnitude(y), x), y);
}

float scalar_atan2(float y, float x) {
  if (is_nan(y) || is_nan(x)) return first_nan(y, x);
  const float angle = static_cast<float>(scalar_atan2(double{y}, double{x}));
  // The square of a subnormal result underflows, while that of a zero raises nothing.
  if (biased_exponent(angle) == 0) raise_flags_of(angle * angle);
  return angle;
}

}  // namespace qox::vm
