// Argument reduction for the trigonometric functions, in both precisions: by a split constant where the
// quotient is short, and by Payne and Hanek's method for arguments of any size.
#pragma once

#include <numbers>

#include "common/approximation.hpp"
#include "vector_math/real/trig_common/generated/inverse_pi_tables.hpp"

namespace qox::vm {

// The sine tables, and the grids onto which arguments are reduced, have so many nodes in a full turn.
template <class V>
inline constexpr int kNodesPerTurn = by_precision<V>(256, 512);

// The angle node * step + (hi + lo), where |hi| is at most half a step of the grid. Only the low bits of
// `node`, those that count the steps within a turn, have a meaning.
template <Real V>
struct GridAngle {
  Bits<V> node;
  V hi, lo;
};

// An integer n, and the zero that has the sign of (-1)^n.
template <Simd V>
struct Quotient {
  V n, parity;
};

template <Simd V>
inline Quotient<V> nearest_quotient(V ratio) {
  const auto [n, n_bits] = round_with_shifter(ratio);
  return {n, from_bits(n_bits << (8 * sizeof(Lane<V>) - 1))};
}

// a - n * (sum of pieces), the pieces taken off one by one. All but the last are short enough to make their
// products exact.
template <Real V, size_t count>
inline V subtract_multiple(V a, V n, const Lane<V> (&pieces)[count], size_t first = 0, size_t last = count) {
#pragma GCC unroll 4
  for (size_t i = first; i < last; ++i) a -= n * pieces[i];
  return a;
}

// ---- Moderate doubles ----

// Up to here the quotient by pi/256 times the first piece of pi/256 is exact.
inline constexpr double kModerateAngleBound = 0x1.000000e4db24cp+16;

// The angle a - n * step as hi + lo, where step = pi / nodes_per_half_turn.
template <int nodes_per_half_turn, Real V>
inline GridAngle<V> subtract_steps(V a, V n, Bits<V> node) {
  constexpr double kStep[] = {0x1.921fb544p+1 / nodes_per_half_turn, 0x1.0b4611a6p-33 / nodes_per_half_turn,
                              0x1.3198a2e037073p-68 / nodes_per_half_turn};
  const V rest = a - n * kStep[0];
  const V middle = n * kStep[1];
  const V hi = rest - middle;
  return {node, hi, ((rest - hi) - middle) - n * kStep[2]};
}

// Places a, with |a| <= kModerateAngleBound, on the grid of steps pi/256.
inline GridAngle<F64x2> reduce_moderate(F64x2 a) {
  const auto [n, n_bits] = round_with_shifter(a * (256 * std::numbers::inv_pi));
  return subtract_steps<256>(a, n, n_bits);
}

// ---- Arguments of any size ----

// An unsigned integer twice as wide as T.
template <std::floating_point T>
using DoubleWord = decltype(by_precision<T>(uint64_t{}, __uint128_t{}));

// The fraction of |x| / (2 pi), in units of 2^-64 for a float and 2^-128 for a double; low by at most three
// units. It is the significand times the window of 1/(2 pi) that the exponent selects: whole turns overflow
// and are lost. Of the product with the window's last word only the part that carries into the result is
// formed.
template <std::floating_point T>
inline DoubleWord<T> fraction_of_turn(T x) {
  using Word = Bits<T>;
  constexpr int kHalf = 4 * sizeof(Word);
  constexpr Word kLowHalf = (Word{1} << kHalf) - 1;

  const Word* window = by_precision<T>(kTurnWindowsFloat, kTurnWindowsDouble)[biased_exponent(x)];
  const Word significand = (to_bits(x) & kFractionMask<T>) | (kFractionMask<T> + 1);
  const Word m_hi = significand >> kHalf, m_lo = significand & kLowHalf;
  const Word w_hi = window[2] >> kHalf, w_lo = window[2] & kLowHalf;
  const Word carry = m_hi * w_hi + (m_hi * w_lo >> kHalf) + (m_lo * w_hi >> kHalf);
  return (DoubleWord<T>{window[0]} << 2 * kHalf | window[1]) * significand + carry;
}

namespace detail {

// 1 + the fraction of a turn, exactly, as the sum of three numbers.
template <Simd V>
struct TurnPieces {
  V top, middle, bottom;
};

// Each piece is a run of bits written under a fixed exponent, which is cheaper than a conversion.
template <Simd V>
inline TurnPieces<V> turn_pieces(V x) {
  using T = Lane<V>;
  constexpr int kWord = 8 * sizeof(T), kKept = kFractionBits<V>, kSpare = kWord - kKept;
  Bits<V> high{}, low{};
#pragma GCC unroll 4
  for (int i = 0; i < kLanes<V>; ++i) {
    const DoubleWord<T> fraction = fraction_of_turn(x[i]);
    high[i] = static_cast<Bits<T>>(fraction >> kWord);
    low[i] = static_cast<Bits<T>>(fraction);
  }
  const auto below = [](T unit, Bits<V> bits) {
    return from_bits((bits & kFractionMask<V>) | to_bits(unit)) - unit;
  };
  constexpr T kMiddleUnit = power_of_two<T>(-kKept), kBottomUnit = power_of_two<T>(-2 * kKept);
  return {from_bits(high >> kSpare | to_bits(T{1})),
          below(kMiddleUnit, high << (kKept - kSpare) | low >> 2 * kSpare),
          below(kBottomUnit, low << (kKept - 2 * kSpare))};
}

// 2 pi (hi + lo). The heads of hi and of 2 pi are short enough for their product to be exact.
template <Simd V>
inline GridAngle<V> turns_to_radians(Bits<V> node, V hi, V lo) {
  constexpr Lane<V> kTwoPi = 2 * std::numbers::pi_v<Lane<V>>;
  constexpr Lane<V> kTwoPiHead = by_precision<V>(0x1.922p+2f, 0x1.921fb54p+2);
  constexpr Lane<V> kTwoPiTail = by_precision<V>(-0x1.2aeef4p-16f, 0x1.10b4611a62633p-28);
  const auto [head, tail] = truncating_split<by_precision<V>(12, 26)>(hi);
  const V rest = (tail * kTwoPiTail + lo * kTwoPi) + (head * kTwoPiTail + tail * kTwoPiHead);
  const auto [sum, error] = fast_two_sum(head * kTwoPiHead, rest);
  return {node, sum, error};
}

}  // namespace detail

// Places |x| on the grid of kNodesPerTurn steps, without a branch. For finite |x| > 2^-20 the remainder is
// within 2^-41 (float) or a relative 2^-77 (double) of the exact one. Other lanes get harmless values of no
// meaning.
template <Simd V>
inline GridAngle<V> reduce_large(V x) {
  constexpr int kNodeBits = std::countr_zero(unsigned{kNodesPerTurn<V>});
  const auto [top, middle, bottom] = detail::turn_pieces(x);
  const auto [nearest, node] = round_with_shifter<kNodeBits>(top);
  const auto [turns, error] = fast_two_sum(top - nearest, middle);
  return detail::turns_to_radians(node, turns, error + bottom);
}

// reduce_large, but a magnitude up to 2^-20 is handed on as the remainder itself, and a NaN as zero. No such
// lane keeps what the large-argument path makes of it, but the flags raised on the way, underflow for the
// tiniest, stay raised; a kernel whose first pass raises them itself needs no more than reduce_large.
template <Simd V>
inline GridAngle<V> reduce_large_keeping_tiny(V x) {
  constexpr Lane<V> kTiny = power_of_two<Lane<V>>(-20);
  const auto [node, hi, lo] = reduce_large(x);
  const V a = magnitude(x);
  const auto tiny = a <= kTiny, reduced = a > kTiny;
  return {node, select(tiny, a, select(reduced, hi, V{})), select(reduced, lo, V{})};
}

// The same for x itself, with its sign.
template <Simd V>
inline GridAngle<V> reduce_large_signed(V x) {
  const auto [node, hi, lo] = reduce_large_keeping_tiny(x);
  return {select(x, -node, node), bit_xor(hi, sign_of(x)), bit_xor(lo, sign_of(x))};
}

}  // namespace qox::vm
