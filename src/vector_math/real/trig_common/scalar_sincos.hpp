// The sine and cosine of one double of any size, to about half an ulp: a reduction by pi/2, then a table of
// 64 nodes. Arguments must be finite.
#pragma once

#include "vector_math/frame/elements.hpp"
#include "vector_math/real/trig_common/sine_table_eval.hpp"

namespace qox::vm {

// The angle quadrant * pi/2 + (hi + lo), with the quadrant in 0..3 and |hi| at most about pi/4.
struct QuadrantAngle {
  int quadrant;
  double hi, lo;
};

// For |x| >= pi/4. The remainder is good to a relative 2^-75, however small it is.
QuadrantAngle reduce_by_half_pi(double x);

// Places x on the grid of steps pi/32. The nearest node is found under any rounding mode.
GridAngle<double> reduce_to_coarse_grid(double x);

// For |r| <= pi/64, by the Taylor series.
template <Real V>
inline SmallAngle<V> coarse_small_angle(V r) {
  constexpr double kSine[] = {-1.0 / 6, 1.0 / 120, -1.0 / 5040, 1.0 / 362880};
  constexpr double kCosine[] = {-1.0 / 2, 1.0 / 24, -1.0 / 720, 1.0 / 40320};
  const V z = r * r;
  return {horner(z, kSine) * z * r, horner(z, kCosine) * z};
}

// The sum of the terms that a row of `kCoarseSineTable` gives: without the leading one, and whole.
template <Real V>
inline V coarse_sine_tail(const SineTerms<V>& t) {
  return ((t.tail_error + (t.head_error + t.linear)) + t.cos_node * t.sin_minus_r) + t.sine_drop;
}
template <Real V>
inline V coarse_sine(const SineTerms<V>& t) {
  return coarse_sine_tail(t) + t.leading;
}

double scalar_sin(double x);
double scalar_cos(double x);
Both<double> scalar_sincos(double x);  // the sine first

}  // namespace qox::vm
