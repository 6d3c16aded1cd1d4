// What the arc tangents share. For y, x > 0 and a reference point c near y/x,
//
//   atan(y/x) = atan c + atan t,   t = (y - c x)/(x + c y),
//
// which for c = infinity reads t = -x/y. The arc tangent of one argument is the case x = 1.
#pragma once

#include "common/approximation.hpp"
#include "common/reciprocal.hpp"
#include "vector_math/real/inverse_trig/angles.hpp"
#include "vector_math/real/inverse_trig/generated/atan_tables.hpp"

namespace qox::vm {

// The angle base + atan t.
template <class V>
struct ReducedAngle {
  Pair<V> base, t;
};

// ---- Single precision: c is 0, 1/2, 1, 2 or infinity, and |t| < 0.375 ----

struct FloatAtanReduction {
  F32x4 numerator, denominator;  // the first is exact
  Mask<float> reduced;           // c is not 0
  I32x4 row;                     // then 0 to 3

  // Each lane's value among those for c = 1/2, 1, 2 and infinity; zero for c = 0.
  F32x4 pick(F32x4 by_row) const { return zero_unless(reduced, permute(by_row, row)); }

  // atan c.
  Pair<F32x4> reference_angle() const {
    return {pick(F32x4{0.463647604f, 0.785398006f, 1.10714912f, 1.57079601f}),
            pick(F32x4{5.0121578e-09f, 1.56958208e-07f, -4.06351319e-07f, 3.13916416e-07f})};
  }
};

inline FloatAtanReduction reduce_for_atan(F32x4 y, F32x4 x) {
  const Mask<float> steep = y > 2.6875f * x;
  FloatAtanReduction reduction = {{}, {}, y >= 0.375f * x, -((y >= 0.72f * x) + (y >= 1.75f * x) + steep)};
  const F32x4 c = reduction.pick(F32x4{0.5, 1, 2, 0});
  reduction.numerator = select(steep, -x, y - c * x);
  reduction.denominator = select(steep, y, c * y + x);
  return reduction;
}

// The quotients of the lower and of the upper two lanes in double precision, to some 45 bits.
inline std::array<F64x2, 2> wide_quotient(F32x4 numerator, F32x4 denominator) {
  const F32x4 estimate = reciprocal_estimate(denominator);
  const auto half = [&](F64x2 (*widen)(F32x4)) {
    const F64x2 r = widen(estimate);
    const F64x2 e = 1 - widen(denominator) * r;
    return widen(numerator) * ((r + r * e) * (1 + e * e));
  };
  return {half(widen_low), half(widen_high)};
}

// Those quotients as the nearest floats and the rest.
inline Pair<F32x4> narrow_to_pair(std::array<F64x2, 2> wide) {
  const F32x4 low = narrow(wide[0]), high = narrow(wide[1]);
  return {__builtin_shufflevector(low, high, 0, 1, 4, 5),
          narrow(wide[0] - widen_low(low), wide[1] - widen_low(high))};
}

// The same with the heads cut toward zero.
inline Pair<F32x4> truncate_to_pair(std::array<F64x2, 2> wide) {
  const Pair<F64x2> low = truncating_split<24>(wide[0]), high = truncating_split<24>(wide[1]);
  return {narrow(low.hi, high.hi), narrow(low.lo, high.lo)};
}

// ---- Double precision: c is 0, 1/2, 1, 3/2 or infinity, and |t| <= 7/16 ----

struct AtanReduction {
  Pair<F64x2> numerator, denominator;  // each with 26 bits in hi
  F64x2 rounded_denominator;
  I64x2 row;  // 0 to 4

  // atan c.
  Pair<F64x2> reference_angle() const { return gather(kAtanOfFivePoints, row); }
};

namespace detail {

struct AtanPoint {
  I64x2 row;
  Mask<double> steep;
  F64x2 c;  // 1 stands for infinity, where the terms without c are dropped

  // Only the high word of y counts.
  AtanPoint(F64x2 y, F64x2 x) {
    const F64x2 coarse = leading_bits<21>(y);
    take_rows([&](double factor) { return factor * x < coarse; });
  }

  // The same rows by integer comparisons, which raise no flag for a NaN: for y, x >= 0 the encoding of a
  // product with x lies below that of y with its low word cleared exactly where its high word lies below y's.
  // For operands that are not NaN the rows do not change.
  struct ByBits {};
  AtanPoint(F64x2 y, F64x2 x, ByBits) {
    const I64x2 coarse = std::bit_cast<I64x2>(y) & static_cast<int64_t>(0xFFFFFFFF00000000);
    take_rows([&](double factor) { return std::bit_cast<I64x2>(factor * x) < coarse; });
  }

  // For x = 1 the same rows by integer comparisons of the high word of y, which raise no flag for a NaN.
  explicit AtanPoint(F64x2 y) {
    const I64x2 high = std::bit_cast<I64x2>(y) >> 32;
    take_rows([&](double bound) { return high > static_cast<int64_t>(high_word(bound)); });
  }

  // The row is the number of the points 7/16, 11/16, 19/16 and 39/16 that `beyond` says y passes, taken
  // times x; past the last the quotient counts as infinite.
  void take_rows(const auto& beyond) {
    static constexpr double kPoints[] = {0, 0.5, 1, 1.5, 1};
    steep = beyond(39.0 / 16);
    row = -(beyond(7.0 / 16) + beyond(11.0 / 16) + beyond(19.0 / 16) + steep);
    c = gather(kPoints, row);
  }

  F64x2 unless_steep(F64x2 term) const { return zero_unless(~steep, term); }

  // Given the numerator and the denominator as sums of two terms each.
  AtanReduction reduction(Pair<F64x2> n, Pair<F64x2> d) const {
    // The difference is a mere approximation to split at; the low part puts twice n.lo back.
    const F64x2 near_n = n.hi - n.lo;
    const auto [n_hi, n_rest] = truncating_split<26>(near_n);
    const auto [sum, error] = fast_two_sum(d.hi, d.lo);
    const auto [d_hi, d_rest] = truncating_split<26>(sum);
    return {{n_hi, n_rest + (n.lo - (near_n - n.hi))}, {d_hi, d_rest + error}, sum, row};
  }
};

}  // namespace detail

template <bool by_bits = false>
inline AtanReduction reduce_for_atan(F64x2 y, F64x2 x) {
  const detail::AtanPoint point =
      by_bits ? detail::AtanPoint(y, x, detail::AtanPoint::ByBits{}) : detail::AtanPoint(y, x);
  const auto [y_hi, y_lo] = truncating_split<26>(y);
  const auto [x_hi, x_lo] = truncating_split<26>(x);
  const F64x2 c = point.c;
  return point.reduction({point.unless_steep(y_hi) - c * x_hi, point.unless_steep(y_lo) - c * x_lo},
                         {y_hi * c + point.unless_steep(x_hi), c * y_lo + point.unless_steep(x_lo)});
}

// The same for x = 1, with the rows found by integer comparisons where `by_bits` says so.
inline AtanReduction reduce_for_atan(F64x2 y, bool by_bits = false) {
  const F64x2 one = splat(1.0);
  const detail::AtanPoint point = by_bits ? detail::AtanPoint(y) : detail::AtanPoint(y, one);
  const auto [y_hi, y_lo] = truncating_split<26>(y);
  return point.reduction({point.unless_steep(y_hi) - point.c, point.unless_steep(y_lo)},
                         {y_hi * point.c + point.unless_steep(one), point.c * y_lo});
}

// What to add to an estimate of 1/d whose relative error is e = d estimate - 1: the estimate times
// -e + e^2 - ... + e^6.
inline F64x2 reciprocal_correction(F64x2 e, F64x2 estimate) {
  return (((((e * e - e) * e + e) * e - e) * e + e) * e - e) * estimate;
}

// The same series summed from its highest power down. The two orders differ in a last bit now and then.
inline F64x2 correction_from_the_top(F64x2 e, F64x2 estimate) {
  return ((((((e - 1) * e + 1) * e - 1) * e + 1) * e - 1) * e) * estimate;
}

// t from an estimate of 1/denominator that has at most 24 bits, so that hi is an exact product. The low part
// is about 2^-12 of it.
template <auto correction_of = reciprocal_correction>
inline Pair<F64x2> reduced_tangent(const AtanReduction& reduction, F64x2 estimate) {
  const auto [n_hi, n_lo] = reduction.numerator;
  const F64x2 e = reduction.denominator.lo * estimate + (reduction.denominator.hi * estimate - 1);
  const F64x2 correction = correction_of(e, estimate);
  return {n_hi * estimate, n_lo * estimate + (correction * n_hi + n_lo * correction)};
}

// The same from an estimate that serves over the whole range of double.
template <auto correction_of = reciprocal_correction>
inline Pair<F64x2> reduced_tangent(const AtanReduction& reduction) {
  return reduced_tangent<correction_of>(reduction, high_word_reciprocal(reduction.rounded_denominator));
}

// ---- Polynomials ----

// (atan t - t)/t^3 in powers of t^2, on the intervals above.
inline constexpr float kFloatAtanTail[] = {-0.333331466f, 0.199868128f, -0.139947146f, 0.0849974826f};
inline constexpr double kAtanTail[] = {-0.33333333333333315, 0.19999999999992654,  -0.1428571428479737,
                                       0.11111111053617004,  -0.09090906973094913, 0.07692257854969578,
                                       -0.06665880662004371, 0.05873828916435921,  -0.05199019199118939,
                                       0.044291178811409156, -0.03183624515899973, 0.013620346040990536};

// atan t - t.
inline F32x4 atan_tail(F32x4 t) { return (horner_odd_and_even(t * t, kFloatAtanTail) * (t * t)) * t; }
inline F64x2 atan_tail(F64x2 t) { return (horner_odd_and_even(t * t, kAtanTail) * (t * t)) * t; }

// atan t for |t| <= 1, within a few ulps.
inline F32x4 atan_low(F32x4 t) {
  constexpr float kFit[] = {1,
                            -0.33333042f,
                            0.19991921f,
                            -0.14197528f,
                            0.10614863f,
                            -0.07444412f,
                            0.041934505f,
                            -0.01557307f,
                            0.0027187318f};
  return t * horner_odd_and_even(t * t, kFit);
}

inline F64x2 atan_low(F64x2 t) {
  constexpr double kTail[] = {
      -0.3333333333333111,    0.19999999999696316,    -0.14285714269196445,  0.11111110634359174,
      -0.09090900647684413,   0.076922076093376,      -0.06665825857290697,  0.05877142369044074,
      -0.052386340991051356,  0.04672288106685626,    -0.040890779973668384, 0.03400874285883992,
      -0.025751168869183702,  0.016904062013301985,   -0.009130331732910191, 0.0038271503181785626,
      -0.0011535851065971401, 0.00022068738617221664, -2.001862183482302e-05};
  const F64x2 s = t * t, s2 = s * s, s4 = s2 * s2;
  const F64x2 upper = horner_chain<4, 2>(s4, kTail) * s + horner_chain<4, 1>(s4, kTail);
  const F64x2 lower = horner_chain<4, 0>(s4, kTail) * s + horner_chain<4, 3>(s4, kTail) * s4;
  return (upper * s2 + lower) * t + t;
}

// atan t for |t| <= 1, to half the precision.
inline F32x4 atan_fast(F32x4 t) {
  constexpr float kFit[] = {0.999775231f, -0.325505346f, 0.154571936f, -0.043525815f};
  return t * horner_odd_and_even(t * t, kFit);
}

inline F64x2 atan_fast(F64x2 t) {
  constexpr double kFit[] = {0.9999999975964405,   -0.3333328302138168,  0.1999824773672677,
                             -0.14261727144416822, 0.1094087900142272,   -0.08373722167114864,
                             0.05748661919552888,  -0.03073538896825735, 0.010687668252723471,
                             -0.001744677935340833};
  return t * horner_odd_and_even(t * t, kFit);
}

// 1/d to half the precision or better, as the fast kernels take it.
inline F32x4 fast_reciprocal(F32x4 d) {
  const F32x4 estimate = reciprocal_estimate(d);
  return (2 - d * estimate) * estimate;
}

inline F64x2 fast_reciprocal(F64x2 d) { return refined_reciprocal(d); }

}  // namespace qox::vm
