// What the functions of half turns and of degrees share. In these units the nodes of the tables are exact
// numbers, so the remainder is exact too, and only its conversion to radians rounds.
#pragma once

#include "vector_math/real/trig_common/non_finite.hpp"
#include "vector_math/real/trig_common/tangent_eval.hpp"

namespace qox::vm {

// The angle node * step + rest in the argument's own unit, on the grid of kNodesPerTurn steps.
template <Simd V>
struct ExactAngle {
  Bits<V> node;
  V rest;
};

// The radians in a unit of angle: rounded, and as a short head and its tail.
template <class T>
struct Unit {
  T rounded, head, tail;
};

template <Simd V>
inline GridAngle<V> to_radians(const ExactAngle<V>& angle, const Unit<Lane<V>>& unit) {
  const auto [head, tail] = truncating_split<by_precision<V>(12, 27)>(angle.rest);
  const auto [hi, lo] = fast_two_sum(head * unit.head, tail * unit.rounded + head * unit.tail);
  return {angle.node, hi, lo};
}

template <Simd V>
inline TangentNode<V> fitted_tangent_node(Bits<V> node) {
  return tangent_node<V>(by_precision<V>(kFittedTangentTableFloat, kTangentTableDouble), node);
}

// Puts the zeros and the poles of tan x in. Their signs are those of sin x / cos x, where a zero of the sine
// has the sign of x and a zero of the cosine is positive.
template <Simd V>
inline V with_zeros_and_poles(V tangent, const ExactAngle<V>& angle, V x) {
  constexpr int kUnusedBits = 8 * sizeof(Lane<V>) - std::countr_zero(unsigned{kNodesPerTurn<V>});
  // The node as a fraction of a turn: its leading bits tell the half and the quarter.
  const Bits<V> turn = angle.node << kUnusedBits;
  const Mask<V> on_axis = (angle.rest == 0) & (turn << 2 == 0);
  const V in_first_half = select(turn << 1, broadcast<V>(kInfinity<V>), sign_of(x));
  return select(on_axis, bit_xor(in_first_half, sign_of(from_bits(turn))), tangent);
}

// A base for algorithms whose first pass takes tiny <= |x| < bound, both powers of two. Larger arguments take
// a second vector pass, `large_lanes`; tiny and non-finite ones go to `rare`.
template <class T, T tiny, T bound>
struct VectorPassOutside {
  static Mask<T> large(Vec<T> x) { return any_magnitude_outside(tiny, bound, x); }
  static Mask<T> special(Vec<T> x) { return any_magnitude_outside(tiny, kInfinity<T>, x); }
};

// f of four floats, worked in double and rounded once.
inline F32x4 in_double(auto f, std::same_as<F32x4> auto... x) {
  return narrow(f(widen_low(x)...), f(widen_high(x)...));
}

}  // namespace qox::vm
