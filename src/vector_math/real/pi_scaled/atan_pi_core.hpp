// What the arc tangents divided by pi share. After the reduction of the functions in radians,
//
//   atan(y/x) / pi = atan(c) / pi + (t/pi) (1 + p(t^2)),
//
// where atan(c) / pi and t/pi are each carried in two words.
#pragma once

#include <numbers>

#include "vector_math/real/inverse_trig/atan_core.hpp"
#include "vector_math/real/pi_scaled/generated/atan_pi_table.hpp"
#include "vector_math/real/pi_scaled/pi_products.hpp"

namespace qox::vm {

// p(t^2) = atan(t)/t - 1, its odd and its even powers side by side.
template <Simd V>
inline V atan_excess(V t, const auto& coefficients) {
  const V z = t * t, z2 = z * z;
  return horner_chain<2, 0>(z2, coefficients) * z + horner_chain<2, 1>(z2, coefficients) * z2;
}

// atan(y/x) / pi in float. `to_pair` cuts four doubles into two floats each.
inline F32x4 acute_half_turns(const FloatAtanReduction& reduction, auto to_pair) {
  const auto [low, high] = wide_quotient(reduction.numerator, reduction.denominator);
  const Pair<F32x4> scaled = to_pair({low * std::numbers::inv_pi, high * std::numbers::inv_pi});
  const F32x4 base_hi = reduction.pick(F32x4{0.147583619f, 0.25f, 0.352416396f, 0.5f});
  const F32x4 base_lo = reduction.pick(F32x4{-1.10967568e-9f, 0, -1.37914853e-8f, 0});
  const F32x4 small_terms =
      atan_excess(narrow(low, high), kFloatAtanTail) * scaled.hi + (base_lo + scaled.lo);
  const auto [sum, error] = fast_two_sum(base_hi, scaled.hi);
  return (error + small_terms) + sum;
}

// The same in double, given the reduction's row and its t.
inline F64x2 acute_half_turns(I64x2 row, Pair<F64x2> tangent) {
  constexpr Pair<double> kFactor = kSplitInversePi<double>;
  const auto [t, t_error] = fast_two_sum(tangent.hi, tangent.lo);
  const auto [head, rest] = truncating_split<26>(t);
  const Pair<F64x2> scaled =
      fast_two_sum(head * kFactor.hi, (rest + t_error) * std::numbers::inv_pi + head * kFactor.lo);
  const Pair<F64x2> base = gather(kAtanpiOfFivePoints, row);
  return (((scaled.lo + base.lo) + atan_excess(t, kAtanTail) * scaled.hi) + scaled.hi) + base.hi;
}

}  // namespace qox::vm
