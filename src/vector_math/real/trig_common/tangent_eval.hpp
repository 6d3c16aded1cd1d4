// tan(B + r) from a table of nodes B over half a turn. Near pi/2 the pole is taken out as a term of its own,
// so that a short polynomial serves everywhere. No division is used: the pole term refines a reciprocal
// estimate.
#pragma once

#include "vector_math/real/trig_common/generated/tangent_tables.hpp"
#include "vector_math/real/trig_common/reduce_pi.hpp"

namespace qox::vm {

// About a node B, tan(B + r) = pole_weight / (pole - r) + constant + slope r + r^2 (a polynomial in r).
template <class V>
struct TangentNode {
  V pole_hi, pole_lo;  // pi/2 - B
  V constant_hi, constant_lo;
  V slope_head, slope_tail;  // the head is a power of two
  V higher[by_precision<V>(3, 6)];
  V pole_weight;  // one within pi/4 of the pole, else zero
};

template <Simd V>
inline TangentNode<V> tangent_node(const auto* table, Bits<V> node) {
  return std::bit_cast<TangentNode<V>>(gather(table, node & (kNodesPerTurn<V> / 2 - 1)));
}

template <Simd V>
inline TangentNode<V> tangent_node(Bits<V> node) {
  return tangent_node<V>(by_precision<V>(kTangentTableFloat, kTangentTableDouble), node);
}

// The product of a number cut this way and a `short_reciprocal` is exact.
template <Simd V>
inline V short_head(V x) {
  return leading_bits<by_precision<V>(12, 26)>(x);
}
inline F32x4 short_reciprocal(F32x4 x) { return short_head(reciprocal_estimate(x)); }
inline F64x2 short_reciprocal(F64x2 x) { return widen_low(reciprocal_estimate(narrow(x))); }

// The regular part without its constant and the head of its slope, divided by r.
inline F32x4 small_terms(const TangentNode<F32x4>& node, F32x4 r) {
  const auto& [c2, c3, c4] = node.higher;
  return (r * r) * (c4 * r + c3) + (c2 * r + node.slope_tail);
}
inline F64x2 small_terms(const TangentNode<F64x2>& node, F64x2 r) {
  const auto& [c2, c3, c4, c5, c6, c7] = node.higher;
  const F64x2 z = r * r;
  return (z * z) * (c7 * z + (c6 * r + c5)) + ((c4 * r + c3) * z + (c2 * r + node.slope_tail));
}

// Whether the remainder comes as hi + lo or as one number.
enum class Remainder { kOneWord, kTwoWords };

// Whether the reciprocal's last refinement is written y + e^2 y or (1 + e^2) y.
enum class Refinement { kSum, kProduct };

// The tangent with its large terms summed in two words. With Remainder::kOneWord, `lo` is not read.
template <Remainder remainder, Refinement refinement, Simd V>
inline V compensated_tangent(const TangentNode<V>& node, const GridAngle<V>& angle) {
  constexpr bool kTwoWords = remainder == Remainder::kTwoWords;
  const V r = angle.hi;

  // The distance to the pole, as head + tail.
  const V distance = node.pole_hi - r;
  const V lost = (node.pole_hi - distance) - r;
  const V head = short_head(distance);
  const V tail = ((distance - head) + node.pole_lo) + (kTwoWords ? lost - angle.lo : lost);

  // Its reciprocal, as estimate + correction: 1/head = estimate (1 + e + e^2 + e^3 + ...).
  const V estimate = short_reciprocal(head);
  const V e = 1 - head * estimate;
  const V better = e * estimate + estimate;
  const V inverse = refinement == Refinement::kSum ? (e * e) * better + better : (e * e + 1) * better;
  const V ratio = tail * inverse;
  const V correction = (ratio * ratio + (e - ratio)) * inverse;

  const auto [regular, regular_error] = fast_two_sum(node.constant_hi, node.slope_head * r);
  const auto [leading, leading_error] = fast_two_sum(estimate * node.pole_weight, regular);
  const V errors = leading_error + (regular_error + correction * node.pole_weight);
  const V low = kTwoWords ? (node.slope_head + node.slope_tail) * angle.lo + errors : errors;
  return (small_terms(node, r) * r + (low + node.constant_lo)) + leading;
}

// The same as the kernels for radians take it.
template <Remainder remainder, Simd V>
inline V compensated_tangent(const GridAngle<V>& angle) {
  constexpr bool kSum = remainder == Remainder::kTwoWords && kLanes<V> == 4;
  constexpr Refinement kRefinement = kSum ? Refinement::kSum : Refinement::kProduct;
  return compensated_tangent<remainder, kRefinement>(tangent_node<V>(angle.node), angle);
}

// The tangent in working precision throughout: a few ulps.
inline F64x2 plain_tangent(const GridAngle<F64x2>& angle) {
  const TangentNode<F64x2> node = tangent_node<F64x2>(angle.node);
  const F64x2 r = angle.hi + angle.lo;

  const F64x2 distance = node.pole_hi - r;
  const F64x2 head = short_head(distance);
  const F64x2 estimate = short_reciprocal(distance);
  const F64x2 e = (1 - head * estimate) - (distance - head) * estimate;
  const F64x2 inverse = ((e * e) * estimate + estimate) * (e + e * e) + estimate;
  return small_terms(node, r) * r + (inverse * node.pole_weight + (node.slope_head * r + node.constant_hi));
}

}  // namespace qox::vm
