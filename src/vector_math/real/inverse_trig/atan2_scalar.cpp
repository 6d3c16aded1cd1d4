#include "vector_math/real/inverse_trig/atan2_scalar.hpp"

#include <algorithm>

#include "common/approximation.hpp"
#include "vector_math/real/inverse_trig/generated/atan_tables.hpp"

namespace qox::vm {
namespace {

using Wide = Pair<double>;

constexpr Wide kPi = kStraightAngle<double>, kHalfPi = kRightAngle<double>;

// The product of two pairs with short heads; hi is exact.
Wide short_product(Wide a, Wide b) { return {a.hi * b.hi, a.lo * b.hi + (b.lo * a.hi + a.lo * b.lo)}; }

// n/d for pairs with short heads.
Wide quotient(Wide n, Wide d) {
  const double r = veltkamp_split(1 / d.hi).hi;
  const double e = (1 - d.hi * r) - d.lo * r;
  const auto [hi, lo] = short_product(n, {r, ((1 + e) * e) * r});
  return fast_two_sum(hi, lo);
}

// a + c b with a short head, for a c of few bits.
Wide add_multiple(double a, double c, double b) {
  const auto [b_hi, b_lo] = veltkamp_split(b);
  const auto [product, product_error] = fast_two_sum(b_hi * c, c * b_lo);
  const auto [sum, sum_error] = two_sum(a, product);
  return shortened({sum, product_error + sum_error});
}

// atan t for |t| < 1/8. The polynomial needs only t rounded.
Wide atan_of_small(Wide t, double rounded) {
  constexpr double kTail[] = {-0.3333333333333333, 0.19999999999994408, -0.1428571428262597,
                              0.11111110301985087, -0.0909079559611586, 0.07683539769703819,
                              -0.06313688776899645};
  const double square = rounded * rounded;
  t = shortened(t);
  const Wide tail = short_product(veltkamp_split(horner(square, kTail) * square), t);
  const auto [sum, error] = two_sum(t.hi, tail.hi);
  return {sum, (t.lo + error) + tail.lo};
}

// atan(y/x) for y, x > 0.
Wide acute_angle(double y, double x) {
  constexpr double kFirstBinade = 0.125;
  const double ratio = y / x;
  // Bringing y close to 1 keeps the splits from overflowing and the low parts from underflowing.
  const double scale =
      power_of_two<double>(std::clamp(kExponentBias<double> - biased_exponent(y), -1022, 1022));
  y *= scale;
  x *= scale;
  if (ratio < kFirstBinade) return atan_of_small(quotient_in_parts(y, x), ratio);

  // The reference point is the middle of the ratio's half binade. Past the table, all have the same angle.
  constexpr int kHalfBinade = kFractionBits<double> - 1;
  const double c = from_bits(to_bits(leading_bits<2>(ratio)) | uint64_t{1} << (kHalfBinade - 1));
  const size_t row = (to_bits(ratio) - to_bits(kFirstBinade)) >> kHalfBinade;
  const Wide base = kAtanOfQuarterMarks[std::min(row, std::size(kAtanOfQuarterMarks) - 1)];
  const Wide t = quotient(add_multiple(y, -c, x), add_multiple(x, c, y));
  const Wide rest = atan_of_small(t, t.hi);
  const auto [sum, error] = two_sum(rest.hi, base.hi);
  return {sum, (rest.lo + error) + base.lo};
}

// The angle of (x, y) for y >= 0.
double upper_angle(double y, double x) {
  constexpr double kThreeQuartersOfPi = 2.356194490192345;
  const bool left = sign_bit(x);
  if (is_infinite(y)) return !is_infinite(x) ? kHalfPi.hi : left ? kThreeQuartersOfPi : kPi.hi / 4;
  if (is_infinite(x) || is_zero(y)) return left ? kPi.hi : 0;

  const int gap = biased_exponent(y) - biased_exponent(x);
  if (is_zero(x) || gap > kInvisibleGap) return kHalfPi.hi;
  if (gap > kNegligibleGap) return (kHalfPi.lo - x / y) + kHalfPi.hi;
  if (gap < -kNegligibleGap) return left ? kPi.hi : atan_of_tiny(y / x);
  const auto [hi, lo] = atan2_in_parts(y, x);
  return lo + hi;
}

}  // namespace

Pair<double> quotient_in_parts(double y, double x) { return quotient(veltkamp_split(y), veltkamp_split(x)); }

Pair<double> atan2_in_parts(double y, double x) {
  const Wide acute = acute_angle(magnitude(y), magnitude(x));
  if (!sign_bit(x)) return acute;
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
  if (biased_exponent(angle) == 0) raise_flags_of(angle * angle);
  return angle;
}

}  // namespace qox::vm
