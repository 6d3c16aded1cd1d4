#include "vector_math/complex/long_double/generated/tables.hpp"
#include "vector_math/complex/long_double/reduction.hpp"
#include "vector_math/complex/long_double/series.hpp"

namespace qox::vm::extended {
namespace {

// |x| = quadrant pi/2 + remainder, modulo 2 pi.
struct QuadrantReduction {
  int quadrant;
  Split remainder;
};

template <int head_bits>
inline QuadrantReduction reduce_by_quadrants(Extended x) {
  const auto [octant, remainder] = reduce_by_octants(magnitude(x));
  return {(octant + 1) >> 1, split<head_bits>(remainder)};
}

Extended not_a_number(Extended non_finite) { return is_unordered(non_finite) ? non_finite : kNan; }

// ---- Sine and cosine ----

constexpr int kShortExponent = -5;

constexpr ShortSeries kShortSine = {{-19, -11},
                                    -0.166666666666636113325L,
                                    {-0.166666666666666660152L, 0.00833333326182106449796L},
                                    {-0.166666666666666666658L, 0.00833333333333331433054L,
                                     -1.98412698359383286749e-4L, 2.75567028284295006280e-6L}};
constexpr ShortSeries kShortCosine = {{-19, -11},
                                      -0.49999999999984723,
                                      {-0.499999999999999954436L, 0.0416666661660807853917L},
                                      {-0.499999999999999999973L, 0.0416666666666664576404L,
                                       -0.00138888888830242401577L, 2.48009092677738267353e-5L}};

// Up to pi/4.
constexpr HeadedSeries<9> kSine = {
    {-0.1666259765625f, 0.00830078125f},
    {-4.06901041666666666678e-5L, 3.25520833333333333183e-5L, -1.98412698412698412460e-4L,
     2.75573192239858710394e-6L, -2.50521083854316674720e-8L, 1.60590438335493228955e-10L,
     -7.64716305228993634981e-13L, 2.81137009904478358275e-15L, -8.15772652997658087679e-18L}};
constexpr HeadedSeries<9> kCosine = {
    {-0.5f, 0.041015625f},
    {8.88820345319055461750e-24L, 6.51041666666666666367e-4L, -0.00138888888888888888398L,
     2.48015873015872604251e-5L, -2.75573192239647951908e-7L, 2.08767569810001202641e-9L,
     -1.14707441714628339978e-11L, 4.77929439121260535468e-14L, -1.54871445948267135875e-16L}};

// sin(quadrant pi/2 + r).
Extended sine_in_quadrant(int quadrant, Split r) {
  return negated_if((quadrant & 2) != 0, sum_of((quadrant & 1) != 0 ? kCosine.even(r) : kSine.odd(r)));
}

// ---- Tangent ----

constexpr ShortSeries kShortTangent = {
    {-19, -12},
    0.333333333333575872648L,
    {0.333333333333333309354L, 0.133333336550190185646L},
    {1.0L / 3, 0.133333333333333333340L, 0.0539682539682438910528L, 0.0218695054419606743995L}};

// tan(r)/r - 1 and (1/r - cot r)/r in powers of r^2, up to pi/64.
constexpr Extended kTangent[] = {1.0L / 3,
                                 0.133333333333333337500L,
                                 0.0539682539682337718212L,
                                 0.0218694885719048412798L,
                                 0.00886320692832517925549L,
                                 0.00360267189736691178619L};
constexpr Extended kCotangent[] = {1.0L / 3,
                                   0.0222222222222222222233L,
                                   0.00211640211640211336741L,
                                   2.11640211645584284868e-4L,
                                   2.13777948560854536771e-5L,
                                   2.16599003521457867175e-6L};

Split small_tangent(Split r) { return {r.hi, r.lo + odd_correction(sum_of(r), kTangent)}; }

// tan r = r + r P(r^2), with a head of P whose product with that of r is exact.
Extended small_tangent_rounded(Split r) {
  const Extended rounded = sum_of(r);
  const Split p = split<16>(power_series(rounded * rounded, kTangent));
  const Extended sum = r.hi + p.hi * r.hi, error = (r.hi - sum) + p.hi * r.hi;
  return sum + ((rounded * p.lo + p.hi * r.lo + r.lo) + error);
}

Extended small_minus_cotangent(Split r) {
  const Extended rounded = sum_of(r);
  const Split pole = -reciprocal(r);
  return pole.hi + (rounded * horner(rounded * rounded, kCotangent) + pole.lo);
}

// tan r, or -cot r in an odd quadrant, for 0 <= r <= pi/4. With r = a + d for a tabulated a, and t = tan d,
//   tan r = tan a - (tan a + cot a) t / (t - cot a),   -cot r = -cot a + (tan a + cot a) t / (t + tan a).
// In the odd quadrant t keeps the tail of its series, and the quotient is rounded to a grid of 2^-15 before
// the division is corrected.
Extended tangent_in_quadrant(bool is_odd, Split r) {
  constexpr Extended kStepsPerRadian = 64 / kPi;
  constexpr int kRows = std::size(kTangents);
  // The reduction keeps r within a hair of [0, pi/4], at most 16 steps, only at 64 bits, where the products
  // it counts on are exact. At a caller's shorter x87 precision r can land far outside, on either side (24
  // bits, or 53 rounding upward); the row is then held within the table, and the tangent is as wrong as r.
  const Extended scaled = sum_of(r) * kStepsPerRadian;
  const int steps = scaled < kRows ? (scaled > 0 ? static_cast<int>(scaled) : 0) : kRows;
  if (steps == 0) return is_odd ? small_minus_cotangent(r) : small_tangent_rounded(r);

  const Extended quarters = steps / 16.0f;
  const Split d = split<16>((r.hi - quarters * kQuarterPi.hi) + (r.lo - quarters * kQuarterPi.lo));
  const auto& [tangent_row, minus_cotangent_row, difference_row] = kTangents[steps - 1];
  const Split tangent = widened(tangent_row), minus_cotangent = widened(minus_cotangent_row);
  const Split difference = widened(difference_row);
  if (!is_odd) {
    const Split t = split<16>(small_tangent_rounded(d));
    const Split numerator = {difference.hi * t.hi, difference.hi * t.lo + sum_of(t) * difference.lo};
    const Split change =
        product(numerator, -reciprocal({t.hi + minus_cotangent.hi, t.lo + minus_cotangent.lo}));
    const auto [sum, error] = two_sum(change.hi, tangent.hi);
    return sum + (error + (change.lo + tangent.lo));
  }
  const Split t = small_tangent(d);
  const Extended n = difference.hi * t.hi, m = difference.hi * t.lo + sum_of(t) * difference.lo;
  const Extended n_head = split_on_grid<15>(n + m).hi, n_tail = m + (n - n_head);
  const Extended u = t.hi + tangent.hi, v = t.lo + tangent.lo;
  const Extended y = 1 / (u + v);
  const auto [y_head, y_tail] = split_on_grid<15>(y);
  const Extended residual = (v * y + u * y_tail) + (u * y_head - 1);
  const Extended y_low = y_tail - y * residual;
  return (n_head * y_head + minus_cotangent.hi) +
         ((n_head + n_tail) * y_low + n_tail * y_head + minus_cotangent.lo);
}

}  // namespace

[[gnu::flatten]] Extended sin(Extended x) {
  if (exponent_of(x) < kShortExponent) return kShortSine.odd(x);
  if (exponent_of(x) == kNonFiniteExponent) return not_a_number(x);
  const auto [quadrant, r] = reduce_by_quadrants<12>(x);
  return negated_if(is_negative(x), sine_in_quadrant(quadrant, r));
}

[[gnu::flatten]] Extended cos(Extended x) {
  if (exponent_of(x) < kShortExponent) return kShortCosine.even(x);
  if (exponent_of(x) == kNonFiniteExponent) return not_a_number(x);
  const auto [quadrant, r] = reduce_by_quadrants<12>(x);
  return sine_in_quadrant(quadrant + 1, r);
}

// The pair sums each series by Horner's rule, where the sine and the cosine alone use two chains. The two
// rules run side by side, so that each hides the other's latency.
[[gnu::flatten]] SineAndCosine sincos(Extended x) {
  if (exponent_of(x) < kShortExponent) return {kShortSine.odd<true>(x), kShortCosine.even<true>(x)};
  if (exponent_of(x) == kNonFiniteExponent) return {not_a_number(x), not_a_number(x)};
  const auto [quadrant, r] = reduce_by_quadrants<12>(x);

  const Split z = square(r), z_squared = kSine.squared(z);
  const Extended w = sum_of(z);
  constexpr int kLast = std::size(kSine.tails) - 1;
  Extended sine_terms = kSine.tails[kLast] * w + kSine.tails[kLast - 1];
  Extended cosine_terms = kCosine.tails[kLast] * w + kCosine.tails[kLast - 1];
#pragma GCC unroll 16
  for (int i = kLast - 2; i >= 0; --i) {
    sine_terms = sine_terms * w + kSine.tails[i];
    cosine_terms = cosine_terms * w + kCosine.tails[i];
  }
  static constexpr float kSigns[] = {1, 1, -1, -1};
  const Extended sine = sum_of(times_one_plus(r, kSine.with_small_terms(z, z_squared, w * sine_terms)));
  const Extended cosine = sum_of(kCosine.one_plus(kCosine.with_small_terms(z, z_squared, w * cosine_terms)));
  const bool odd = (quadrant & 1) != 0;
  return {chosen(odd, cosine, sine) * kSigns[(quadrant + 2 * is_negative(x)) & 3],
          chosen(odd, sine, cosine) * kSigns[(quadrant + 1) & 3]};
}

Extended tan(Extended x) {
  if (exponent_of(x) < -10) return kShortTangent.odd(x);
  if (exponent_of(x) == kNonFiniteExponent) return not_a_number(x);
  const auto [quadrant, r] = reduce_by_quadrants<16>(x);
  const bool mirrored = r.hi < 0;
  return negated_if(mirrored != is_negative(x), tangent_in_quadrant((quadrant & 1) != 0, mirrored ? -r : r));
}

}  // namespace qox::vm::extended
