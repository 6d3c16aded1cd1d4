// What the vector inverses share. With y = 1 - |x|, erfinv(x) = x S(y) where S(y) = erfcinv(y) / (1 - y). S
// grows so slowly as y falls that polynomials on a few equal slices of each binade of y reach the ends of the
// domain with no logarithm, root or division.
#pragma once

#include "vector_math/real/error_function/truncated_products.hpp"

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
  Bits<V> row_in(const T (&)[kRows][kColumns]) const {
    const auto row = std::bit_cast<U32x4>((to_bits(T{1}) - 1 - to_bits(y)) >> kPositionBits);
    return std::bit_cast<Bits<V>>(min(row, splat<uint32_t>(kRows - 1)));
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

// A high-accuracy piece and the place in it. The variable t may refine `position`, from which its own head is
// cut. The coefficients are read later: those of a whole block would not fit in the registers.
template <class V>
struct SplitPiece {
  Bits<V> row;
  V position, t;
};

// `gather` for long rows of doubles. Columns that are loaded one by one need no register until their turn.
template <size_t kColumns>
inline auto coefficients(const double (*table)[kColumns], U64x2 row) {
  const U32x4 words = std::bit_cast<U32x4>(row);
  const double *first = table[words[0]], *second = table[words[2]];
  std::array<F64x2, kColumns> columns;
#pragma GCC unroll 32
  for (size_t c = 0; c < kColumns; ++c) columns[c] = F64x2{first[c], second[c]};
  return columns;
}
inline auto coefficients(const auto* table, U32x4 row) { return gather(table, row); }

// A piece's value as a head and the rest. Its row starts with two coefficients in two parts each.
template <class V>
inline Pair<V> evaluate(const auto& table, const SplitPiece<V>& piece) {
  const auto row = coefficients(table, piece.row);
  const V t = piece.t;
  const Pair<V> constant = {row[0], row[1]};
  const V linear_hi = row[2];
  const V small_terms = horner_chain<1, 3>(t, row) * t + constant.lo;
  const V t_hi = halves(piece.position).hi;
  const V leading = linear_hi * t_hi, leading_rest = linear_hi * (t - t_hi);

  if constexpr (std::is_same_v<V, F32x4>) {
    const V low = small_terms + leading_rest;
    const V head = halves((leading + low) + constant.hi).hi;
    return {head, ((constant.hi - head) + leading) + low};
  } else {
    const V head = halves(constant.hi + leading).hi;
    return {head, small_terms + (((constant.hi - head) + leading) + leading_rest)};
  }
}

// ratio * factor as an exact product of heads and the rest, given the factor also in those two parts.
template <class V>
inline Pair<V> times_factor(Pair<V> ratio, V factor, Pair<V> factor_parts) {
  return {ratio.hi * factor_parts.hi, ratio.lo * factor + ratio.hi * factor_parts.lo};
}

}  // namespace qox::vm
