// The tangent of degrees. Every kernel reduces exactly onto the grid of the tangent table; they differ in the
// care with which they sum a node's terms.
#include <qox/vector_math/degrees.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/degrees/degree_reduction.hpp"

namespace qox::vm {
namespace {

// ---- The tangent about a node ----

// Worst errors found: 0.52 ulp in float, 0.52 in double.
template <Simd V>
V high(const TangentNode<V>& node, const ExactAngle<V>& angle) {
  constexpr Refinement kRefinement = by_precision<V>(Refinement::kSum, Refinement::kProduct);
  return compensated_tangent<Remainder::kTwoWords, kRefinement>(node, to_radians(angle, kDegree<V>));
}

// 1.6 ulp.
F32x4 float_low(const TangentNode<F32x4>& node, const ExactAngle<F32x4>& angle) {
  const GridAngle<F32x4> radians = {angle.node, angle.rest * kDegree<float>.rounded, {}};
  return compensated_tangent<Remainder::kOneWord, Refinement::kSum>(node, radians);
}

// 5.7 ulp.
F32x4 float_enhanced(const TangentNode<F32x4>& node, const ExactAngle<F32x4>& angle) {
  const F32x4 r = angle.rest * kDegree<float>.rounded;
  const F32x4 distance = node.pole_hi - r;
  const F32x4 estimate = reciprocal_estimate(distance), weighted = node.pole_weight * estimate;
  const F32x4 pole_term = (1 - distance * estimate) * weighted + weighted;
  return (small_terms(node, r) * r + (node.slope_head * r + node.constant_hi)) + pole_term;
}

F64x2 divided_pole_term(const TangentNode<F64x2>& node, F64x2 r) {
  return node.pole_weight * (1 / (node.pole_hi - r));
}

// 3.3 ulp.
F64x2 double_low(const TangentNode<F64x2>& node, const ExactAngle<F64x2>& angle) {
  const F64x2 r = angle.rest * kDegree<double>.rounded;
  return small_terms(node, r) * r + (divided_pole_term(node, r) + (node.slope_head * r + node.constant_hi));
}

// The series is cut after the cube. A relative 4.8e-9.
F64x2 double_enhanced(const TangentNode<F64x2>& node, const ExactAngle<F64x2>& angle) {
  const F64x2 r = angle.rest * kDegree<double>.rounded;
  const F64x2 linear = (node.slope_head + node.slope_tail) * r + node.constant_hi;
  return (node.higher[1] * r + node.higher[0]) * (r * r) + (divided_pole_term(node, r) + linear);
}

// ---- The kernel ----

// Blocks of `block` elements, and of `strided_block` in the strided kernel.
template <class T, auto about_node, int block, int strided_block = block>
struct Tand : VectorPassOutside<T, kTinyDegrees<T>, kFewTurns<T>> {
  using V = Vec<T>;
  static constexpr int kBlock = block, kStridedBlock = strided_block;

  static V tangent(V reduced, V x) {
    const ExactAngle<V> angle = nearest_degree_node(reduced);
    return with_zeros_and_poles(about_node(fitted_tangent_node<V>(angle.node), angle), angle, x);
  }

  // A large lane gets its result from the second pass. Its own grid would leave it a remainder so far from
  // any node that the polynomial could overflow and raise the flag for a finite tangent, so it is clamped to
  // the bound here, which leaves every other lane as it is.
  static V lanes(V x) {
    constexpr Lane<V> kBound = kFewTurns<T>;
    const V held = max(min(x, broadcast<V>(kBound)), broadcast<V>(-kBound));
    return tangent(held, held);
  }
  static V large_lanes(V x) { return tangent(without_most_turns(x), x); }
  static Outcome<T> rare(T x) {
    return is_finite(x) ? Outcome<T>{static_cast<T>(x * kDegree<double>.rounded)} : non_finite_angle(x);
  }
};

using FloatTandHigh = Tand<float, high<F32x4>, 8>;
using FloatTandLow = Tand<float, float_low, 16>;
using FloatTandEnhanced = Tand<float, float_enhanced, 16>;
using DoubleTandHigh = Tand<double, high<F64x2>, 8, 4>;
using DoubleTandLow = Tand<double, double_low, 8>;
using DoubleTandEnhanced = Tand<double, double_enhanced, 8>;

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Tand, UNARY, (EX, LA, 27.003, FloatTandLow), (EX, HA, 29.43, FloatTandHigh),
                 (EX, EP, 19.812, FloatTandEnhanced))
QOX_VYX_FUNCTION(d, Tand, UNARY, (EX, LA, 34.296, DoubleTandLow), (EX, HA, 52.374, DoubleTandHigh),
                 (EX, EP, 25.738, DoubleTandEnhanced))
