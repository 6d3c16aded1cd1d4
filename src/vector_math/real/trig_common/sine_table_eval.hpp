// sin(B + r) from a table of nodes B, to about half an ulp:
//
//   sin(B + r) = (sin B + r cos B) + cos B (sin r - r) + sin B (cos r - 1).
//
// The first bracket is summed with its rounding errors kept. The order in which the small terms are then
// added shows in the last bit, and each family of kernels has its own; `SineTerms` lets a kernel write that
// order down in one line. A cosine is the sine a quarter of a turn further on.
#pragma once

#include "vector_math/real/trig_common/generated/sine_tables.hpp"
#include "vector_math/real/trig_common/reduce_pi.hpp"

namespace qox::vm {

// A row of a sine table: the cosine and the sine of a node B, each as head + tail. The cosine's head is a
// power of two or zero, so that products with it are exact.
template <class V>
struct SineNode {
  V cos_head, cos_tail;
  V sin_head, sin_tail;
};

// What the sine and the cosine of the remainder r add to their leading terms.
template <Real V>
struct SmallAngle {
  V sin_minus_r, cos_minus_one;
};

// For |r| <= pi/256.
inline SmallAngle<F32x4> small_angle(F32x4 r) {
  constexpr float kSine[] = {-0.166666672f, 0.00833329186f};
  constexpr float kCosine[] = {-0.5f, 0.0416664928f};
  const F32x4 z = r * r;
  return {horner(z, kSine) * z * r, horner(z, kCosine) * z};
}

// For |r| <= pi/512.
inline SmallAngle<F64x2> small_angle(F64x2 r) {
  constexpr double kSine[] = {-0.1666666666665455, 0.008333322932609515};
  constexpr double kCosine[] = {-0.5, 0.041666666666651524, -0.0013888875887985619};
  const F64x2 z = r * r;
  return {horner(z, kSine) * z * r, horner(z, kCosine) * z};
}

// sin(B + hi + lo) = leading + head_error + tail_error + linear + cos_node * sin_minus_r + sine_drop.
template <Real V>
struct SineTerms {
  V leading;                 // sin B + hi cos B, rounded
  V head_error, tail_error;  // lost in adding the shares of the cosine's head and of its tail
  V linear;                  // the share of lo, and the tail of sin B
  V sine_drop;               // sin B (cos hi - 1)
  V sin_minus_r;             // sin hi - hi
  V cos_node;                // cos B
  V slope;                   // cos(B + hi), to first order
};

template <Real V>
inline SineTerms<V> sine_terms(const SineNode<V>& node, V hi, V lo, const SmallAngle<V>& small) {
  const auto [partial, head_error] = fast_two_sum(node.sin_head, node.cos_head * hi);
  const auto [leading, tail_error] = fast_two_sum(partial, node.cos_tail * hi);
  const V cos_node = node.cos_head + node.cos_tail;
  const V slope = cos_node - node.sin_head * hi;
  return {.leading = leading,
          .head_error = head_error,
          .tail_error = tail_error,
          .linear = slope * lo + node.sin_tail,
          .sine_drop = node.sin_head * small.cos_minus_one,
          .sin_minus_r = small.sin_minus_r,
          .cos_node = cos_node,
          .slope = slope};
}

// The terms of the sine of an angle on the grid of kNodesPerTurn steps.
template <Simd V>
inline SineTerms<V> sine_terms(const GridAngle<V>& angle) {
  const auto* table = by_precision<V>(kSineTableFloat, kSineTableDouble);
  const auto node = std::bit_cast<SineNode<V>>(gather(table, angle.node & (kNodesPerTurn<V> - 1)));
  return sine_terms(node, angle.hi, angle.lo, small_angle(angle.hi));
}

// The angle whose sine is the cosine of this one.
template <Simd V>
inline GridAngle<V> plus_quarter_turn(const GridAngle<V>& angle) {
  return {angle.node + kNodesPerTurn<V> / 4, angle.hi, angle.lo};
}

// The sine as Sin and Cos sum it.
inline F32x4 table_sine(const GridAngle<F32x4>& angle) {
  const auto t = sine_terms(angle);
  return ((t.slope * t.sin_minus_r + (t.tail_error + t.head_error)) + (t.sine_drop + t.linear)) + t.leading;
}
inline F64x2 table_sine(const GridAngle<F64x2>& angle) {
  const auto t = sine_terms(angle);
  return (t.linear + (t.sine_drop + (t.cos_node * t.sin_minus_r + (t.tail_error + t.head_error)))) +
         t.leading;
}

// The sine as SinCos sums it.
inline F32x4 table_sine_of_pair(const GridAngle<F32x4>& angle) {
  const auto t = sine_terms(angle);
  return ((t.slope * t.sin_minus_r + (t.sine_drop + t.linear)) + (t.tail_error + t.head_error)) + t.leading;
}
inline F64x2 table_sine_of_pair(const GridAngle<F64x2>& angle) {
  const auto t = sine_terms(angle);
  return ((t.sine_drop + (t.tail_error + (t.cos_node * t.sin_minus_r + t.linear))) + t.head_error) +
         t.leading;
}

}  // namespace qox::vm
