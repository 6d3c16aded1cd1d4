// The logarithm that ends the inverse hyperbolic sine and tangent, of an argument known in several parts.
#pragma once

#include "vector_math/real/exp_log/log1p_common.hpp"

namespace qox::vm {

// ln(1 + u) - u for a reduced argument.
inline F32x4 ln_tail(F32x4 u) {
  constexpr float kTail[] = {-0.500003219f, 0.333337575f};
  return (u * u) * horner(u, kTail);
}
inline F64x2 ln_tail(F64x2 u) { return horner_in_pairs(u, kLnTail) * (u * u); }

// The reduction of ln(sum + excess), for a sum as `one_plus` gives it, with this exponent field, and an
// excess below its last bit.
template <Simd V>
inline Log1pReduction<V> reduce_with_excess(Pair<V> sum, V excess, V exponent) {
  const ScaledSum<V> scaled(sum);
  return {scaled.log_of_inverse_factor(exponent),
          {scaled.reduced.hi, scaled.factor * excess + scaled.reduced.lo}};
}

template <Simd V>
inline V ln_from_reduction(const Log1pReduction<V>& reduction) {
  const auto [scale, u] = reduction;
  const auto [head, error] = fast_two_sum(scale.hi, u.hi);
  return ((error + scale.lo) + (ln_tail(u.hi) + u.lo)) + head;
}

}  // namespace qox::vm
