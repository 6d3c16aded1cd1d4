// From the cell of a site to the piece of the spline that serves it. Cells may come from a caller, so
// every rule answers within the spline whatever it is given.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "data_fitting/evaluation/arguments.hpp"
#include "data_fitting/task/subbotin_knots.hpp"

namespace qox::fitting {

// The Subbotin and step kinds have a piece for each breakpoint, the others one for each interval.
constexpr int64_t last_piece(SplineKind kind, int64_t nx) {
  using enum SplineKind;
  return kind == kSubbotin || kind == kStepLeft || kind == kStepRight ? nx - 1 : nx - 2;
}

// The breakpoint at the left end of a cell, but at most number `last`; cell 0 takes the first.
constexpr int64_t left_of_cell(int64_t cell, int64_t last) {
  // One unsigned comparison passes every cell in range.
  if (static_cast<uint64_t>(cell) - 1 <= static_cast<uint64_t>(last)) [[likely]]
    return cell - 1;
  return cell < 1 ? 0 : last;
}

// The end polynomials continue beyond the partition.
constexpr int64_t polynomial_piece(int64_t nx, int64_t cell) { return left_of_cell(cell, nx - 2); }

// Each interval is cut at its knot, which belongs to the piece on its right.
template <class T>
int64_t subbotin_piece(const SubbotinKnots<T>& knots, int64_t nx, T t, int64_t cell) {
  const int64_t interval = polynomial_piece(nx, cell);
  return interval + (t >= knots.subbotin_knot(interval + 1));
}

template <class T>
SubbotinKnots<T> knots_of(const Spline<T>& spline) {
  const Partition<T>& partition = spline.partition;
  const int64_t xhint = partition.uniform ? QOX_DF_X_UNIFORM : QOX_DF_X_ANY;
  return {partition.nx, partition.x, xhint, spline.ic, spline.ic_type};
}

// The step that is continuous from the right: the value of the cell's left end, and the last value on
// the last breakpoint, where only a cell of nx would step past the last value and takes it instead.
template <class T>
int64_t step_right_index(const Partition<T>& partition, T t, int64_t cell) {
  const int64_t last = partition.nx - 1;
  const int64_t left = left_of_cell(cell, last);
  if (t == partition.last()) return std::min(left + 1, last);
  // The uniform search may leave a site on a breakpoint in the cell on its left, which a polynomial
  // forgives and a step does not: taken as given, the cell would give the site the value left of its
  // own breakpoint.
  const bool short_by_one = partition.uniform && cell >= 1 && cell < last && t >= partition.breakpoint(cell);
  return left + short_by_one;
}

// The step that is continuous from the left: the value at the piece's origin holds up to there.
template <class T>
int64_t step_left_index(int64_t nx, T t, int64_t piece, T origin) {
  return piece + (piece < nx - 1 && !(t <= origin));
}

// From a cell: the value of the cell's right end, except on its left end or left of it. A site left of
// its cell is one that the uniform search has put a cell too far right, within rounding of the
// breakpoint that ends its own cell: the value of the next breakpoint's step would not be its own.
template <class T>
int64_t step_left_index(const Partition<T>& partition, T t, int64_t cell) {
  if (cell < 1) return 0;
  const int64_t piece = left_of_cell(cell, partition.nx - 1);
  return step_left_index(partition.nx, t, piece, partition.breakpoint(piece));
}

inline constexpr int64_t kNoBreakpoint = -1;

// Which breakpoint a site is: one of the ends of its cell, or the last. Generated breakpoints are
// matched within a tolerance, and on a fine partition both ends may lie within it: the nearer is taken,
// since taking the left end whenever it is within reach would give a site that is exactly the right end
// its neighbour's value. A NaN is no breakpoint on either partition, although its distance to the left
// end is no greater than the tolerance: a value looked up for it would be a success reported for a
// site that has none.
template <class T>
int64_t matching_breakpoint(const Partition<T>& partition, T t, int64_t cell) {
  if (cell < 1) return kNoBreakpoint;
  const int64_t last = partition.nx - 1;
  if (t == partition.last()) return last;
  const int64_t left = left_of_cell(cell, last);
  const int64_t right = std::min(left + 1, last);
  if (!partition.uniform)
    return t == partition.x[left] ? left : t == partition.x[right] ? right : kNoBreakpoint;

  const T to_left = std::abs(t - partition.breakpoint(left));
  const T to_right = std::abs(t - partition.breakpoint(right));
  if (to_right < kBreakpointTolerance<T> && to_right < to_left) return right;
  return to_left <= kBreakpointTolerance<T> ? left : kNoBreakpoint;
}

}  // namespace qox::fitting
