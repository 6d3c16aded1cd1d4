// Reciprocals without a division, from the processor's single-precision estimate.
#pragma once

#include "common/approximation.hpp"

namespace qox {

// 1/d by one Newton step, for a normal d whose estimated reciprocal is normal too: |d| below about 2^126.
inline F32x4 refined_reciprocal(F32x4 d) {
  const F32x4 estimate = reciprocal_estimate(d);
  return (estimate + estimate) - (d * estimate) * estimate;
}

// 1/d within a relative 1.5 * 2^-12 and in at most 21 bits, for a normal |d| < 2^1022. Only the significand
// goes through single precision; the exponent is negated in the high word.
inline F64x2 high_word_reciprocal(F64x2 d) {
  constexpr int kWiderExponent = 3;  // a double's high word has this many fraction bits fewer than a float
  constexpr uint32_t kOne = to_bits(1.0f);
  constexpr uint32_t kSignAndExponent = high_word(-kInfinity<double>);
  constexpr uint32_t kBiases = 2 * high_word(1.0) - (kOne >> kWiderExponent);
  const U32x4 words = std::bit_cast<U32x4>(d);
  const F32x4 significand = from_bits((words << kWiderExponent & kFractionMask<float>) | kOne);
  const U32x4 estimate = to_bits(reciprocal_estimate(significand)) >> kWiderExponent;
  return leading_bits<21>(std::bit_cast<F64x2>(estimate - (words & kSignAndExponent) + kBiases));
}

// 1/d to some 34 bits, in the same range, by one step of third order.
inline F64x2 refined_reciprocal(F64x2 d) {
  const F64x2 estimate = high_word_reciprocal(d);
  const F64x2 e = 1 - d * estimate;
  return (e * e + e) * estimate + estimate;
}

// The lanes whose estimated reciprocal is not normal, and the double ones that `refined_reciprocal` cannot
// take. Only sign bits count. A float below 2^126 still has a normal estimate. The double bound stays a
// binade lower than the high-word construction reaches: from 2^1022 on its estimate is subnormal and keeps
// fewer bits the larger d is, down to none just below 2^1023.
template <Simd V>
inline Mask<V> outside_reciprocal_range(V d) {
  return any_magnitude_outside(kSmallestNormal<V>, by_precision<V>(0x1p126f, 0x1p1022), d);
}

// Where denormals are flushed, the step's (d * estimate) * estimate falls just below the normal range and is
// flushed to zero, which doubles the result, for each of the 2,048 magnitudes from here up to 2^126 and for
// none below, as every float shows.
inline constexpr float kLeastFlushingStepDivisor = 0x1.fffp125f;

// The float lanes that `refined_reciprocal` cannot take: those whose estimate is not normal, and, where
// denormals are flushed, those from `flushing_from` on, which takes in every divisor whose step flushes.
template <bool flush_denormals, float flushing_from = kLeastFlushingStepDivisor>
inline Mask<float> outside_refined_range(F32x4 d) {
  static_assert(flushing_from <= kLeastFlushingStepDivisor);
  if constexpr (flush_denormals) return any_magnitude_outside(kSmallestNormal<F32x4>, flushing_from, d);
  return outside_reciprocal_range(d);
}

}  // namespace qox
