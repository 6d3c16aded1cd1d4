// What erfc and the normal distribution function share. Each is a tail Q(t) of a Gaussian that falls from a
// total of 2 or 1 to zero, with Q(-t) = total - Q(t). About the nearest node c, with u = c d,
//
//   Q(c + d) = Q(c) - slope(c) d (1 + a series in u and d^2).
//
// The tables are scaled up so that all their values are normal; only the last product rounds into the
// subnormal range.
#pragma once

#include "vector_math/frame/errors.hpp"
#include "vector_math/real/error_function/nodes.hpp"

namespace qox::vm {

// The scaled Q(c + d) from a packed row: the value at the node, rounded toward zero, and a packed word with
// the slope, whose exponent is stored as the excess over the value's, plus `exponent_offset`. Its count is in
// units of 2^-29 or 2^-61 times the slope.
//
// `Series::terms(u, d)` gives the series times d in two sums, the larger first.
template <class Series, int exponent_offset, class V>
inline V step_from_packed_node(std::array<Bits<V>, 2> row, V u, V d) {
  const auto [value_bits, word] = row;
  const V value = from_bits(value_bits);
  constexpr auto kOffset = Lane<Bits<V>>{exponent_offset} << kFractionBits<V>;
  const V slope = from_bits((value_bits & kExponentMask<V>)+packed_field(word) - kOffset);
  constexpr Lane<V> kCountBase = by_precision<V>(0x1p-6f, 0x1p-9);  // its last bit is the count's unit
  const V lost = from_bits(word >> kPackedFieldBits<V> | to_bits(kCountBase)) - kCountBase;

  const auto [larger, smaller] = Series::terms(u, d);
  const V higher_terms = (larger + (smaller - lost)) * slope;

  // The leading term takes a short head of the slope, and its subtraction keeps its rounding error.
  const auto [slope_hi, slope_lo] = truncating_split<by_precision<V>(9, 10)>(slope);
  const V leading = d * slope_hi;
  const V head = value - leading;
  const V error = leading - (value - head);
  return head - ((higher_terms + slope_lo * d) + error);
}

// The algorithm for Q(x), or for Q(-x) if `Tail::kMirrored`. `Tail` also gives
//   kTotal             Q(-infinity)
//   kLastNonZero       the largest t whose Q(t) does not round to zero
//   kSpacingBits, kLastNode, kScale     of its table, which ends in a zero
//   kFloor             the least |x| that is used, so that no power of d underflows
//   scaled(row, u, d)  2^kScale Q(c + d)
//   kBlock, kStridedBlock               the blocks of its kernels
// and may give rare(x), which then computes every special element.
template <class T, class Tail>
struct GaussianTail {
  using V = Vec<T>;
  static constexpr int kGroupsPerBlock = 4;
  static constexpr int kBlock = Tail::kBlock, kStridedBlock = Tail::kStridedBlock;

  static Mask<V> special(V x) {
    return Tail::kMirrored ? ~(x > -Tail::kLastNonZero) : ~(x < Tail::kLastNonZero);
  }

  static V lanes(V x) {
    const V a = min(magnitude(x), splat(Tail::kLastNode));
    const auto [node, row] = nearest_node<Tail::kSpacingBits>(a);
    const V d = max(a, splat(Tail::kFloor)) - node;
    return unscale_and_reflect(Tail::scaled(row, node * d, d), sign_of(Tail::kMirrored ? -x : x));
  }

  static Outcome<T> rare(T x) {
    if constexpr (requires { Tail::rare(x); }) return Tail::rare(x);
    if (is_nan(x)) return {x * x};
    if (is_infinite(x)) return {0};
    if (magnitude(x) > Tail::kLastNonZero) return underflow<T>();
    // The least subnormal number, as an inexact product that obeys flushing.
    return {opaque(kSmallestNormal<T>) * (T{0.75} * std::numeric_limits<T>::epsilon())};
  }

 private:
  // Q, or total - Q in the lanes where `sign` is set.
  static V unscale_and_reflect(V scaled, V sign) {
    constexpr T kHalfTotal = Tail::kTotal * power_of_two<T>(Tail::kScale - 1);
    const V zero_or_minus_total = bit_or(sign, splat(kHalfTotal)) - kHalfTotal;
    return (scaled + zero_or_minus_total) * bit_or(sign, splat(power_of_two<T>(-Tail::kScale)));
  }
};

}  // namespace qox::vm
