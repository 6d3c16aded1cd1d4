// The slope of a local cubic spline at an end of the partition, given `next`, its slope at the
// breakpoint beside that end.
#pragma once

#include "data_fitting/construction/cubic_formulas.hpp"
#include "data_fitting/construction/slope_rules.hpp"

namespace qox::fitting {

// The cubic of the end cell passes through the third point too.
template <class T, class Grid>
T not_a_knot_slope(const Curve<T, Grid>& curve, const End<T>& end, T next) {
  if constexpr (Grid::kUniform) {
    const auto y = [&](int depth) { return curve.y[end.breakpoint(depth)]; };
    // Subtracting in the order of each end, not negating, keeps a flat end's slope at +0.
    const T outer = 5 * y(0), inner = 4 * y(1) + y(2);
    const T rises = end.is_left() ? inner - outer : outer - inner;
    return (T(0.5) * curve.grid.inverse_step) * rises - 2 * next;
  } else {
    const T sum = not_a_knot_sum(end, curve.grid, curve.secant(end.cell(0)), curve.secant(end.cell(1)));
    return (sum - end.span(curve.grid) * next) / curve.grid.width(end.cell(1));
  }
}

template <class Rule, class T, class Grid>
T second_derivative_slope(const Curve<T, Grid>& curve, const End<T>& end, T next) {
  const T along = T(1.5) * curve.secant(end.cell(0));
  const T back = T(0.5) * next;
  if constexpr (Grid::kUniform) {
    return (along - back) + end.outward(T(0.25) * end.value / curve.grid.inverse_step);
  } else {
    const T bend = T(0.25) * curve.grid.width(end.cell(0)) * end.value;
    if (end.is_left() && !Rule::kLeftBendLast) return (along - bend) - back;
    return (along - back) + end.outward(bend);
  }
}

template <class Rule, class T, class Grid>
T end_slope(const Curve<T, Grid>& curve, const End<T>& end, T next) {
  switch (end.condition) {
    case Condition::kNotAKnot: return not_a_knot_slope(curve, end, next);
    case Condition::kSlope: return end.value;
    case Condition::kSecondDerivative:
      // A free end adds no bend at all: a bend of +0 would turn a slope of -0 into +0.
      if (curve.task.bc_type == QOX_DF_BC_FREE_END) return T(1.5) * curve.secant(end.cell(0)) - T(0.5) * next;
      return second_derivative_slope<Rule>(curve, end, next);
    case Condition::kPeriodic: return Rule::periodic(curve, end);
    case Condition::kNone: break;
  }
  // The parabola through the three end points, as if they were evenly spaced.
  return (3 * curve.secant(end.cell(0)) - curve.secant(end.cell(1))) * T(0.5);
}

}  // namespace qox::fitting
