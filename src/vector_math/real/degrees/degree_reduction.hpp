// Reduction of an angle in degrees. No operation here rounds, apart from those that only choose a multiple.
#pragma once

#include "vector_math/real/trig_common/exact_units.hpp"

namespace qox::vm {

template <class V>
inline constexpr Unit<Lane<V>> kDegree =
    by_precision<V>(Unit<float>{0.0174532924f, 0.0174560547f, -2.76216747e-06f},
                    Unit<double>{0.017453292519943295, 0.01745329238474369, 1.3519960527851425e-10});

template <class V>
inline constexpr Lane<V> kHalfTurnsPerDegree = Lane<V>{1} / 180;

// Below this bound `without_most_turns` has nothing to take off.
template <class V>
inline constexpr Lane<V> kFewTurns = by_precision<V>(0x1p18f, 0x1p19);

// Up to here a multiple of 360 near x can be formed exactly.
template <class V>
inline constexpr Lane<V> kFoldBound = by_precision<V>(0x1p38f, 0x1p67);

// Below this bound the low part of the remainder in radians would underflow.
template <class V>
inline constexpr Lane<V> kTinyDegrees = by_precision<V>(0x1p-97f, 0x1p-964);

// Brings x within kFoldBound and keeps it the same modulo 360 = 8 * 45. As 2^12 = 1 modulo 45, a multiple of
// 8 may lose twelve binades at a time for as long as it stays one. Infinities and NaNs become finite.
template <Simd V>
inline V fold_exponent(V x) {
  constexpr unsigned kLowestExponent = biased_exponent(kFoldBound<V>) - 12;
  const Bits<V> surplus = (to_bits(magnitude(x)) >> kFractionBits<V>)-kLowestExponent;
  const Bits<V> dozens = third_of_small(surplus >> 2);
  return select(not_within(x, kFoldBound<V>), add_to_exponent(x, -(12 * dozens)), x);
}

// Any finite x less a multiple of 2048 (float) or 4096 (double) turns, which leaves it below 2^20.
template <Simd V>
inline V without_most_turns(V x) {
  constexpr Lane<V> kTurn = 360, kTurnsPerDegree = 1 / kTurn;
  const V folded = fold_exponent(x);
  return folded - round_with_shifter<by_precision<V>(-11, -12)>(folded * kTurnsPerDegree).value * kTurn;
}

// For an x below kFewTurns, or one that `without_most_turns` has left.
template <Simd V>
inline ExactAngle<V> nearest_degree_node(V x) {
  constexpr Lane<V> kStep = Lane<V>{360} / kNodesPerTurn<V>, kStepsPerDegree = 1 / kStep;
  const auto [steps, node] = round_with_shifter(x * kStepsPerDegree);
  return {node, x - steps * kStep};
}

// The angle 180 n + rest, where |rest| is at most 90 or, if the quotient rounds badly, 91.
template <Simd V>
struct HalfTurnRest {
  V rest;
  V parity;  // the zero with the sign of (-1)^n
};

template <Simd V>
inline HalfTurnRest<V> without_half_turns(V x) {
  const auto [n, parity] = nearest_quotient(x * kHalfTurnsPerDegree<V>);
  return {x - n * 180, parity};
}

}  // namespace qox::vm
