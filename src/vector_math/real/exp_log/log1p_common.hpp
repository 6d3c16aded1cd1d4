// ln(1 + x) by an integer multiplier. The sum 1 + x is carried as a head and a tail, so that no bit of x is
// lost.
#pragma once

#include "vector_math/real/exp_log/log_common.hpp"

namespace qox::vm {

// ln(1 + x) = scale.hi + scale.lo + ln(1 + reduced.hi + reduced.lo).
template <class V>
struct Log1pReduction {
  Pair<V> scale, reduced;
};

template <Simd V>
inline Log1pReduction<V> reduce_one_plus(V x) {
  using T = Lane<V>;
  constexpr int b = by_precision<T>(8, 10);                 // the multiplier is at most 2^b
  constexpr T kSmall = by_precision<T>(0x1p-12f, 0x1p-31);  // below it the multiplier is a power of two
  const V one = splat(T{1}), sum = x + one;
  const V head = select(magnitude(x) < kSmall, sum, leading_bits<kFractionBits<T> + 1 - b>(sum));
  const V tail = (max(one, x) - head) + min(one, x);

  const V m = significand<-b>(head);
  const auto [multiplier, row] = multiplier_for<b>(m, 1);
  const V inverse_power =
      from_bits(to_bits(power_of_two<T>(kExponentBias<T> - b)) - (to_bits(sum) & kExponentMask<T>));
  const V exact_part = m * multiplier - 1, correction = inverse_power * multiplier * tail;
  const V reduced = exact_part + correction;

  return {log_of_scale(exponent_field(sum), by_precision<T>(kFloatLnOf2, kLnOf2),
                       by_precision<T>(kFloatLnOfMultiplier, kLnOfMultiplier), row),
          {reduced, correction - (reduced - exact_part)}};
}

// The lanes at or below -1, and those so large that the power of two above would not be normal.
template <Simd V>
inline Mask<V> outside_log1p_range(V x) {
  constexpr Lane<V> kLowest = std::numeric_limits<Lane<V>>::epsilon() / 2 - 1;
  return (x < kLowest) | ~(x <= by_precision<V>(0x1p118f, 0x1.ffffffffffp+1012));
}

}  // namespace qox::vm
