// ln(1 + x) by an integer multiplier. The sum 1 + x is carried as a head and a tail, so that no bit of x is
// lost.
#pragma once

#include <type_traits>

#include "vector_math/real/exp_log/log_common.hpp"

namespace qox::vm {

// The multiplier is at most 2^kMultiplierBits.
template <class V>
inline constexpr int kMultiplierBits = by_precision<V>(8, 10);

// What `head`, which is close to 1 + x, leaves of that sum.
template <Simd V>
inline V rest_of_one_plus(V x, V head) {
  const V one = broadcast<V>(1);
  return (max(one, x) - head) + min(one, x);
}

// 1 + x, with a head whose product with the multiplier is exact.
template <Simd V>
inline Pair<V> one_plus(V x) {
  constexpr Lane<V> kSmall = by_precision<V>(0x1p-12f, 0x1p-31);  // below it the multiplier is a power of two
  const V sum = x + 1;
  const V head =
      select(magnitude(x) < kSmall, sum, leading_bits<kFractionBits<V> + 1 - kMultiplierBits<V>>(sum));
  return {head, rest_of_one_plus(x, head)};
}

// A positive sum times `factor`, which is the multiplier over a power of two, is 1 + reduced.
template <class V>
struct ScaledSum {
  Multiplier<V> multiplier;
  V factor;
  Pair<V> reduced;

  explicit ScaledSum(Pair<V> sum) {
    constexpr int b = kMultiplierBits<V>;
    constexpr Lane<V> kLargestPower = power_of_two<Lane<V>>(kExponentBias<V> - b);
    const V m = significand<-b>(sum.hi);
    multiplier = multiplier_for<b>(m, 1);
    factor = from_bits(to_bits(kLargestPower) - (to_bits(sum.hi) & kExponentMask<V>)) * multiplier.value;
    const V exact_part = m * multiplier.value - 1, correction = factor * sum.lo;
    reduced.hi = exact_part + correction;
    reduced.lo = correction - (reduced.hi - exact_part);
  }

  // -ln(factor), given the exponent field of the sum.
  Pair<V> log_of_inverse_factor(V exponent) const {
    return log_of_scale(exponent, by_precision<V>(kFloatLnOf2, kLnOf2),
                        by_precision<V>(kFloatLnOfMultiplier, kLnOfMultiplier), multiplier.row);
  }
};

// ln(1 + x) = scale.hi + scale.lo + ln(1 + reduced.hi + reduced.lo).
template <class V>
struct Log1pReduction {
  Pair<V> scale, reduced;
};

template <Simd V>
inline Log1pReduction<V> reduce_one_plus(V x) {
  const Pair<V> sum = one_plus(x);
  const ScaledSum<V> scaled(sum);
  // The float kernels read the exponent without the sign, so that a negative NaN raises what the positive one
  // raises, and no inexact from a field of 511; the double kernel's exponent keeps the sign.
  const V exponent = exponent_field(std::is_same_v<Lane<V>, float> ? magnitude(sum.hi) : sum.hi);
  return {scaled.log_of_inverse_factor(exponent), scaled.reduced};
}

// The lanes at or below -1, and those so large that the power of two above would not be normal.
template <Simd V>
inline Mask<V> outside_log1p_range(V x) {
  constexpr Lane<V> kLowest = std::numeric_limits<Lane<V>>::epsilon() / 2 - 1;
  return (x < kLowest) | ~(x <= by_precision<V>(0x1p118f, 0x1.ffffffffffp+1012));
}

}  // namespace qox::vm
