// The steps that most function approximations share. They work alike on scalars and SIMD values.
#pragma once

#include <iterator>

#include "common/double_double.hpp"
#include "common/gather.hpp"
#include "common/simd.hpp"

namespace qox {

// c[0] + x (c[1] + x (c[2] + ...)). Coefficients always run from the constant term up; they may be scalars
// or, as `gather` gives them, SIMD values.
template <Real V, class Coefficients>
constexpr V horner(V x, const Coefficients& c) {
  constexpr int kDegree = sizeof c / sizeof c[0] - 1;
  V sum = c[kDegree] * x + c[kDegree - 1];
#pragma GCC unroll 64
  for (int i = kDegree - 2; i >= 0; --i) sum = sum * x + c[i];
  return sum;
}

// The same as (c[0] + c[1] x) + x^2 ((c[2] + c[3] x) + ...), which halves the chain of dependent operations.
template <Real V, class Coefficients>
constexpr V horner_in_pairs(V x, const Coefficients& c) {
  constexpr int kTerms = sizeof c / sizeof c[0];
  static_assert(kTerms % 2 == 0);
  const V square = x * x;
  V sum = c[kTerms - 1] * x + c[kTerms - 2];
#pragma GCC unroll 32
  for (int i = kTerms - 4; i >= 0; i -= 2) sum = sum * square + (c[i + 1] * x + c[i]);
  return sum;
}

// Horner's rule on c[first], c[first + step], ...: one of the chains into which a long polynomial is dealt.
template <int step, int first, Real V, class Coefficients>
constexpr V horner_chain(V x, const Coefficients& c) {
  constexpr int kLast = first + (sizeof c / sizeof c[0] - 1 - first) / step * step;
  V sum = c[kLast] * x + c[kLast - step];
#pragma GCC unroll 32
  for (int i = kLast - 2 * step; i >= first; i -= step) sum = sum * x + c[i];
  return sum;
}

// The polynomial as (c[1] + c[3] x^2 + ...) x + (c[0] + c[2] x^2 + ...), two chains that run side by side.
template <Real V, class Coefficients>
constexpr V horner_odd_and_even(V x, const Coefficients& c) {
  const V square = x * x;
  return horner_chain<2, 1>(square, c) * x + horner_chain<2, 0>(square, c);
}

template <class V>
struct Rounded {
  V value;
  Bits<V> bits;  // the low half of each lane, at least, counts the multiple in two's complement
};

// x rounded to a multiple of 2^-fraction_bits in the rounding mode in force, by adding a number so large
// that the sum has no finer bits.
template <int fraction_bits = 0, Real V>
constexpr Rounded<V> round_with_shifter(V x) {
  constexpr Lane<V> kShifter = 3 * power_of_two<Lane<V>>(kFractionBits<V> - 1 - fraction_bits);
  const V shifted = x + kShifter;
  return {shifted - kShifter, to_bits(shifted)};
}

// x * 2^k by an integer addition, which is exact as long as x and the result are normal.
template <Real V>
constexpr V add_to_exponent(V x, Bits<V> k) {
  return from_bits(to_bits(x) + (k << kFractionBits<V>));
}

// x with the exponent replaced: its significand times 2^exponent.
template <int exponent, Real V>
inline V significand(V x) {
  return bit_or(keep_bits(x, kFractionMask<V>), broadcast<V>(power_of_two<Lane<V>>(exponent)));
}

// Tests on the bit pattern, for marking special lanes. They raise no flag and hold for every NaN.

template <Real V>
constexpr auto magnitude_exceeds(V x, Lane<V> bound) {
  return to_signed_bits(magnitude(x)) > to_signed_bits(bound);
}

template <Real V>
constexpr auto magnitude_reaches(V x, Lane<V> bound) {
  return to_signed_bits(magnitude(x)) > to_signed_bits(bound) - 1;
}

template <Real V>
constexpr auto not_finite(V x) {
  return magnitude_exceeds(x, kLargestFinite<V>);
}

// Not low <= x <= high, for positive bounds. The offset turns two comparisons into one signed comparison.
template <Real V>
constexpr auto outside(V x, Lane<V> low, Lane<V> high) {
  const auto offset = kSignMask<V> - to_bits(low);
  return to_signed_bits(to_bits(x) + offset) > to_signed_bits(to_bits(high) + offset);
}

// Not low <= |x| < limit for some operand. It looks at the upper 32 bits only, so the bounds must have no
// others, and only the mask's sign bits count.
template <Simd V, std::same_as<V>... Others>
inline Mask<V> any_magnitude_outside(Lane<V> low, Lane<V> limit, V x, Others... others) {
  const auto upper = [](Lane<V> bound) {
    return static_cast<uint32_t>(to_bits(bound) >> (8 * sizeof bound - 32));
  };
  const uint32_t offset = kSignMask<float> - upper(low);
  const auto shifted = [=](V v) { return to_signed_bits(std::bit_cast<U32x4>(magnitude(v)) + offset); };
  I32x4 farthest = shifted(x);
  ((farthest = max(farthest, shifted(others))), ...);
  return std::bit_cast<Mask<V>>(farthest > static_cast<int32_t>(upper(limit) + offset - 1));
}

template <Real V>
constexpr auto not_positive_normal(V x) {
  return outside(x, kSmallestNormal<V>, kLargestFinite<V>);
}

}  // namespace qox
