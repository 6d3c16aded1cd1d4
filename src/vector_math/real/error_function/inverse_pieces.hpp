// What the vector inverses share. With y = 1 - |x|, erfinv(x) = x S(y) where S(y) = erfcinv(y) / (1 - y). S
// grows so slowly as y falls that polynomials on a few equal slices of each binade of y reach the ends of the
// domain with no logarithm, root or division.
#pragma once

#include "vector_math/real/error_function/coefficient_rows.hpp"

namespace qox::vm {

// Where y lies in a table with 2^slice_bits slices to a binade, counted from y = 1 downward.
template <int slice_bits, class V>
struct Slice {
  using T = Lane<V>;
  static constexpr int kPositionBits = kFractionBits<T> - slice_bits;
  static constexpr auto kPositionMask = kFractionMask<T> >> slice_bits;

  V y;

  // Every y that the table does not cover, 1 included, reads its last row.
  template <size_t kRows, size_t kColumns>
  auto coefficients(const T (&table)[kRows][kColumns]) const {
    const auto row = std::bit_cast<U32x4>((to_bits(T{1}) - 1 - to_bits(y)) >> kPositionBits);
    return coefficient_rows(table, std::bit_cast<Bits<V>>(min(row, splat<uint32_t>(kRows - 1))));
  }

  // The distance of y from the middle of its slice, in units of its binade. It is exact.
  V position() const {
    constexpr T kMiddle = 1 + power_of_two<T>(-slice_bits - 1);
    return from_bits((to_bits(y) & kPositionMask) | to_bits(T{1})) - kMiddle;
  }

  // The reciprocal of that unit.
  V inverse_binade() const { return from_bits(2 * to_bits(T{1}) - (to_bits(y) & to_bits(T{1}))); }
};

// The slices of the high-accuracy tables.
template <class V>
using SplitSlice = Slice<by_precision<V>(3, 2), V>;

// A product of two such heads is exact.
template <class V>
inline V head_of(V x) {
  return leading_bits<by_precision<V>(12, 26)>(x);
}

// A high-accuracy piece and the place in it. Its row starts with the heads and tails of the constant and
// linear coefficients. The variable t may refine `position`, from which its own head is cut.
template <class V, class Rows>
struct SplitPiece {
  Rows row;
  V position, t;
};
template <class V, class Rows>
SplitPiece(Rows, V, V) -> SplitPiece<V, Rows>;

// Its value as a head and the rest.
template <class V, class Rows>
inline Pair<V> evaluate(const SplitPiece<V, Rows>& piece) {
  const auto& [row, position, t] = piece;
  const Pair<V> constant = {row[0], row[1]};
  const V linear_hi = row[2];
  const V small_terms = horner_from<3>(t, row) * t + constant.lo;
  const V t_hi = head_of(position);
  const V leading = linear_hi * t_hi, leading_rest = linear_hi * (t - t_hi);

  if constexpr (std::is_same_v<V, F32x4>) {
    const V low = small_terms + leading_rest;
    const V head = head_of((leading + low) + constant.hi);
    return {head, ((constant.hi - head) + leading) + low};
  } else {
    const V head = head_of(constant.hi + leading);
    return {head, small_terms + (((constant.hi - head) + leading) + leading_rest)};
  }
}

// ratio * factor as an exact product of heads and the rest, given the factor also in those two parts.
template <class V>
inline Pair<V> times_factor(Pair<V> ratio, V factor, Pair<V> factor_parts) {
  return {ratio.hi * factor_parts.hi, ratio.lo * factor + ratio.hi * factor_parts.lo};
}

}  // namespace qox::vm
