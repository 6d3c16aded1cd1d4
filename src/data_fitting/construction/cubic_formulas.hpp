// Formulas that several cubic splines share.
#pragma once

#include "data_fitting/construction/boundary.hpp"

namespace qox::fitting {

template <class T>
inline constexpr T kThird = T(1) / 3;
template <class T>
inline constexpr T kSixth = T(1) / 6;

// The cubic with given slopes at the ends of a cell of width h has c2 = quadratic / h and
// c3 = cubic / h^2.
template <class V>
struct HermiteTerms {
  V quadratic;
  V cubic;
};

template <class V>
HermiteTerms<V> hermite_terms(V secant, V left_slope, V right_slope) {
  return {(3 * secant - right_slope) - 2 * left_slope, (left_slope + right_slope) - 2 * secant};
}

// The cubic of an end cell, continued, passes through the third point from that end if
//   inner width * (slope at the end) + span * (slope at the next breakpoint)
// has this value. The secants are those of the end cell and of its neighbour.
template <class T>
T not_a_knot_sum(const End<T>& end, const auto& grid, T outer_secant, T inner_secant) {
  const T outer = grid.width(end.cell(0));
  const T inner = grid.width(end.cell(1));
  const T span = end.span(grid);
  return (outer * outer * inner_secant + (2 * span + outer) * inner * outer_secant) / span;
}

}  // namespace qox::fitting
