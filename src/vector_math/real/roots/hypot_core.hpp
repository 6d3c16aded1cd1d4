// The arithmetic of sqrt(a^2 + b^2) that Hypot and the complex functions share.
#pragma once

#include <algorithm>
#include <optional>

#include "vector_math/real/roots/sqrt_core.hpp"

namespace qox::vm {

// The hypotenuse if an argument is infinite or a NaN, or if both are zero. An infinity wins over a NaN.
template <std::floating_point T>
inline std::optional<T> special_hypot(T a, T b) {
  if (is_infinite(a)) return a * a;
  if (is_infinite(b)) return b * b;
  if (is_nan(a) || is_nan(b)) {
    raise_flags_of(a + b);  // either may be signalling
    return is_nan(a) ? a * a : b * b;
  }
  if (a == 0 && b == 0) return T{0};
  return std::nullopt;
}

// large^2 + small^2 from two arguments and their leading parts. These must be short enough, and close enough
// in size, for the sum of their squares to be exact or nearly so; `small_head` may be zero.
template <Real V>
inline Pair<V> sum_of_squares(V large, V large_head, V small, V small_head) {
  const V large_tail = large - large_head, small_tail = small - small_head;
  return {large_head * large_head + small_head * small_head,
          small_head * small_tail + (small * small_tail + large_tail * (large + large_head))};
}

// Whether the smaller argument is split even where its square is too small to add exactly to the other's.
enum class SplitSmaller { kAlways, kIfClose };

// sqrt(a^2 + b^2) for finite arguments that are not both zero. Only the last product can overflow.
template <SplitSmaller policy = SplitSmaller::kIfClose>
inline double scaled_hypot(double a, double b) {
  constexpr int kCloseBinades = 6;
  constexpr int kLeastScalableExponent = 25;
  const auto [least, greatest] = std::minmax({magnitude(a), magnitude(b)});

  // The larger argument goes to [4, 8), or stays below that where the factor would be out of range.
  const int exponent = biased_exponent(greatest);
  const int shift = (exponent < kLeastScalableExponent ? 1002 : 1025) - exponent;
  const double large = greatest * power_of_two<double>(shift), small = least * power_of_two<double>(shift);

  const bool split_small =
      policy == SplitSmaller::kAlways || biased_exponent(large) - biased_exponent(small) <= kCloseBinades;
  const double small_head = split_small ? veltkamp_split(small).hi : 0.0;
  const auto sum = sum_of_squares(large, veltkamp_split(large).hi, small, small_head);
  return table_square_root(sum) * power_of_two<double>(-shift);
}

// sqrt(a^2 + b^2) for finite floats, not both zero, that were widened to V. Their squares are exact.
template <Real V>
inline V widened_hypot(V a, V b) {
  return table_square_root(a * a + b * b);
}

}  // namespace qox::vm
