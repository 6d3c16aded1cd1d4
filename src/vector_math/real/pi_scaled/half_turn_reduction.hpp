// Exact reduction of an angle in half turns onto the grid of the sine and tangent tables.
#pragma once

#include <numbers>

#include "vector_math/real/pi_scaled/pi_products.hpp"
#include "vector_math/real/trig_common/exact_units.hpp"

namespace qox::vm {

template <class V>
inline constexpr Unit<Lane<V>> kHalfTurn =
    by_precision<V>(Unit<float>{std::numbers::pi_v<float>, 3.1416015625f, -8.90890988e-6f},
                    Unit<double>{std::numbers::pi, 3.1415926814079285, -2.7818135228334233e-08});

// x less the nearest multiple of 512 (float) or 256 (double). From kAllMultiples on, that is x itself.
template <Simd V>
inline V without_whole_turns(V x) {
  constexpr Lane<V> kAllMultiples = by_precision<V>(0x1p31f, 0x1p59);
  const V shifter = zero_unless(magnitude(x) < kAllMultiples, splat(3 * kAllMultiples));
  return x - ((x + shifter) - shifter);
}

// Below this bound `nearest_node` needs no other reduction first.
template <class V>
inline constexpr Lane<V> kNodeBound = by_precision<V>(0x1p14f, 0x1p43);

template <Simd V>
inline ExactAngle<V> nearest_node(V x) {
  const auto [nearest, node] = round_with_shifter<std::countr_zero(unsigned{kNodesPerTurn<V> / 2})>(x);
  return {node, x - nearest};
}

// Below this bound the low part of the remainder in radians would underflow.
template <class V>
inline constexpr Lane<V> kTinyAngle = by_precision<V>(0x1p-103f, 0x1p-970);

// The sine or the tangent of a tiny or non-finite angle.
inline Outcome<float> of_extreme_angle(float x) {
  return is_finite(x) ? Outcome<float>{x * kHalfTurn<float>.rounded} : non_finite_angle(x);
}
inline Outcome<double> of_extreme_angle(double x) {
  return is_finite(x) ? Outcome<double>{tiny_product(x, kSplitPi)} : non_finite_angle(x);
}

}  // namespace qox::vm
