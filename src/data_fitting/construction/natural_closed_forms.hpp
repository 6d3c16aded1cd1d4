// The slopes of the natural cubic spline on two or three breakpoints: its system solved by hand.
//
// d0 and d1 are the secants, h0 and h1 the widths, and `left` and `right` the boundary values.
#pragma once

#include <array>

#include "data_fitting/construction/boundary.hpp"
#include "data_fitting/construction/cubic_formulas.hpp"
#include "data_fitting/construction/grid.hpp"

namespace qox::fitting {

// Three slopes at most, in room for a register's worth beyond the first, which the writer of the cubics
// may load.
template <class T>
using FewSlopes = std::array<T, kLanes<T> + 1>;

template <class T>
FewSlopes<T> two_point_slopes(int64_t bc_type, T left, T right, T h0, T d0) {
  switch (bc_type) {
    case QOX_DF_BC_PERIODIC: return {0, 0};
    case kBothSlopes: return {left, right};
    case kSlopeThenSecond: return {left, (T(1.5) * d0 - T(0.5) * left) + (T(0.25) * h0) * right};
    case kSecondThenSlope: return {(T(1.5) * d0 - T(0.5) * right) - (T(0.25) * h0) * left, right};
    default:  // second derivatives, given or free
      return {d0 - (h0 * kSixth<T>)*(2 * left + right), d0 + (h0 * kSixth<T>)*(left + 2 * right)};
  }
}

// With three points the not-a-knot conditions ask only for one cubic through them, which leaves a slope
// open. Here and below the middle slope is taken as 0.
template <class T>
FewSlopes<T> three_point_slopes(int64_t bc_type, T left, T right, GivenGrid<T> grid, T d0, T d1) {
  const T h0 = grid.width(0), h1 = grid.width(1), span = grid.span(0);
  switch (bc_type) {
    case QOX_DF_BC_NOT_A_KNOT:
      return {(h0 * h0 * d1 + d0 * h1 * (2 * span + h0)) / (h1 * span), 0,
              (h1 * h1 * d0 + d1 * h0 * (2 * span + h1)) / (span * h0)};
    case QOX_DF_BC_PERIODIC: {
      const T slope = (d0 * h1 + d1 * h0) / (h1 + h0);
      return {slope, slope, slope};
    }
    case kBothSlopes:
      return {left, (T(1.5) * (h1 * d0 + h0 * d1) - T(0.5) * (h1 * left + h0 * right)) / span, right};
    case kSlopeThenSecond: {
      const T scale = 1 / (3 * h0 + 4 * h1);
      return {left, scale * ((6 * h1 * d0 + 3 * h0 * d1) + h1 * (-2 * left - T(0.5) * h0 * right)),
              scale * ((3 * h0 * d1 + 6 * h1 * d1) + h1 * (left + span * right - 3 * d0))};
    }
    case kSecondThenSlope: {
      const T scale = 1 / (4 * h0 + 3 * h1);
      return {scale * (h0 * (right - span * left - 3 * d1) + (3 * h1 + 6 * h0) * d0),
              scale * (h0 * (T(0.5) * h1 * left - 2 * right) + (6 * h0 * d1 + 3 * h1 * d0)), right};
    }
    default: {
      const T middle = (((h0 * kSixth<T>)*(left - right) + d0) * h1 + d1 * h0) / span;
      return {T(-0.25) * h0 * left + T(1.5) * d0 - T(0.5) * middle, middle,
              T(0.25) * h1 * right + T(1.5) * d1 - T(0.5) * middle};
    }
  }
}

template <class T>
FewSlopes<T> three_point_slopes(int64_t bc_type, T left, T right, UniformGrid<T> grid, T d0, T d1) {
  constexpr T kSeventh = T(1) / 7;
  const T h = grid.step;
  switch (bc_type) {
    case QOX_DF_BC_NOT_A_KNOT:  // in double, so that a float is rounded once
      return {static_cast<T>((5.0 * d0 + d1) * 0.5), 0, static_cast<T>((5.0 * d1 + d0) * 0.5)};
    case QOX_DF_BC_PERIODIC: {
      const T slope = (d0 + d1) * T(0.5);
      return {slope, slope, slope};
    }
    case kBothSlopes: return {left, (d0 + d1) * T(0.75) - (left + right) * T(0.25), right};
    case kSlopeThenSecond:
      return {left, (((d1 * 3 - 2 * left) - (h * T(0.5)) * right) + d0 * 6) * kSeventh,
              ((d1 * 3 - d0) * 3 + (right * (2 * h) + left)) * kSeventh};
    case kSecondThenSlope:
      return {((d1 - d0 * 3) * 3 + ((2 * h) * left - right)) * -kSeventh,
              ((d1 * 6 + d0 * 3) + (left * (h * T(0.5)) - 2 * right)) * kSeventh, right};
    default: {
      const T twice_middle = (left - right) * (kSixth<T> * h) + (d0 + d1);
      return {(d0 * T(1.5) - (h * T(0.25)) * left) - twice_middle * T(0.25), twice_middle * T(0.5),
              (right * (h * T(0.25)) + d1 * T(1.5)) - twice_middle * T(0.25)};
    }
  }
}

}  // namespace qox::fitting
