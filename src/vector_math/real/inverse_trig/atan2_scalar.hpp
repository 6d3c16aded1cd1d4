// The angle of one point (x, y). These routines need rounding to nearest.
#pragma once

#include <algorithm>
#include <iterator>

#include "common/approximation.hpp"
#include "vector_math/real/inverse_trig/angles.hpp"
#include "vector_math/real/inverse_trig/generated/atan_tables.hpp"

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
template <Real V>
Pair<V> shortened(Pair<V> a) {
  const auto [head, rest] = veltkamp_split(a.hi);
  return {head, a.lo + rest};
}

// ---- Double-double steps of the scalar routines, which SIMD lanes can take as well, bit for bit ----

namespace atan2_steps {

// The product of two pairs with short heads; hi is exact.
template <Real V>
Pair<V> short_product(Pair<V> a, Pair<V> b) {
  return {a.hi * b.hi, a.lo * b.hi + (b.lo * a.hi + a.lo * b.lo)};
}

// n/d for pairs with short heads.
template <Real V>
Pair<V> quotient(Pair<V> n, Pair<V> d) {
  const V r = veltkamp_split(1 / d.hi).hi;
  const V e = (1 - d.hi * r) - d.lo * r;
  const auto [hi, lo] = short_product(n, {r, ((1 + e) * e) * r});
  return fast_two_sum(hi, lo);
}

// a + c b with a short head, for a c of few bits.
template <Real V>
Pair<V> add_multiple(V a, V c, V b) {
  const auto [b_hi, b_lo] = veltkamp_split(b);
  const auto [product, product_error] = fast_two_sum(b_hi * c, c * b_lo);
  const auto [sum, sum_error] = two_sum(a, product);
  return shortened(Pair<V>{sum, product_error + sum_error});
}

// atan t for |t| < 1/8. The polynomial needs only t rounded.
template <Real V>
Pair<V> atan_of_small(Pair<V> t, V rounded) {
  constexpr double kTail[] = {-0.3333333333333333, 0.19999999999994408, -0.1428571428262597,
                              0.11111110301985087, -0.0909079559611586, 0.07683539769703819,
                              -0.06313688776899645};
  const V square = rounded * rounded;
  t = shortened(t);
  const Pair<V> tail = short_product(veltkamp_split(horner(square, kTail) * square), t);
  const auto [sum, error] = two_sum(t.hi, tail.hi);
  return {sum, (t.lo + error) + tail.lo};
}

// The power of two that brings y > 0 close to 1, which keeps the splits from overflowing and the low parts
// from underflowing.
template <Real V>
V near_one_scale(V y) {
  constexpr int kBias = kExponentBias<double>;
  if constexpr (Simd<V>) {
    const I64x2 exponent = std::bit_cast<I64x2>(to_bits(y) >> kFractionBits<double>);
    const I64x2 wanted = kBias - exponent;
    const I64x2 clamped = wanted < -1022 ? -1022 : wanted > 1022 ? 1022 : wanted;
    return std::bit_cast<V>((clamped + kBias) << kFractionBits<double>);
  } else {
    return power_of_two<double>(std::clamp(kBias - biased_exponent(y), -1022, 1022));
  }
}

// atan(y/x) for y, x > 0 near 1 and their unscaled ratio of at least 1/8, from the middle of the ratio's half
// binade. Past the table, all have the same angle.
template <Real V>
Pair<V> atan_from_table(V y, V x, V ratio) {
  constexpr double kFirstBinade = 0.125;
  constexpr int kHalfBinade = kFractionBits<double> - 1;
  constexpr auto kLastRow = std::size(kAtanOfQuarterMarks) - 1;
  const V c = from_bits(to_bits(leading_bits<2>(ratio)) | uint64_t{1} << (kHalfBinade - 1));
  const auto row = (to_bits(ratio) - to_bits(kFirstBinade)) >> kHalfBinade;
  Pair<V> base;
  if constexpr (Simd<V>) {
    base = gather(kAtanOfQuarterMarks, row < kLastRow ? row : kLastRow);
  } else {
    base = kAtanOfQuarterMarks[std::min<size_t>(row, kLastRow)];
  }
  const Pair<V> t = quotient(add_multiple(y, -c, x), add_multiple(x, c, y));
  const Pair<V> rest = atan_of_small(t, t.hi);
  const auto [sum, error] = two_sum(rest.hi, base.hi);
  return {sum, (rest.lo + error) + base.lo};
}

}  // namespace atan2_steps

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
