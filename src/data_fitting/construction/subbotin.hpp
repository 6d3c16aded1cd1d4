// Subbotin's quadratic spline, whose pieces join at a knot inside every cell.
//
// The unknowns are the slopes m[i] at the breakpoints. The slope is a broken line with its corners
// at the knots, and must integrate to the rise of the values over each cell; that fixes it at the
// knot of a cell from m at the cell's two ends. Asking that m[i] lie on the line between the two
// knots around it gives one row of a diagonally dominant system.
#pragma once

#include "common/scratch.hpp"
#include "data_fitting/construction/entry.hpp"
#include "data_fitting/construction/lanes.hpp"
#include "data_fitting/construction/tridiagonal.hpp"
#include "data_fitting/task/subbotin_knots.hpp"

namespace qox::fitting {

// On a uniform partition the caller's end knots are held, within a tolerance, to the first breakpoint and
// to the generated last one, as the interior knots are held to the generated cells. The stored right end
// is the spline's last knot all the same, and rounding can set it further than the tolerance from the
// generated one: it is then refused as the caller's end knot.
template <class T>
bool end_knots_fit(const DFTask1D& task, const SubbotinKnots<T>& knots) {
  const T* const x = breakpoints<T>(task);
  const T* const ic = internal_conditions<T>(task);
  const T right = knots.breakpoint(task.nx - 1);
  if (knots.layout() == KnotLayout::kEvenlySpaced) return !(x[0] >= ic[0] || ic[1] >= right);
  if (!is_uniform(task.xhint)) return ic[0] - x[0] == 0 && ic[task.nx] - right == 0;

  const auto misses = [](T knot, T end) { return magnitude(knot - end) > kBreakpointTolerance<T>; };
  return !misses(ic[0], x[0]) && !misses(ic[task.nx], right);
}

// A NaN between the ends passes, and shows in the coefficients.
template <class T>
bool knots_fit(const DFTask1D& task, const SubbotinKnots<T>& knots) {
  if (task.ic == nullptr) return true;
  if (!end_knots_fit(task, knots)) return false;
  for (int64_t k = 1; k < task.nx; ++k) {
    const T knot = knots.subbotin_knot(k);
    if (knots.breakpoint(k - 1) >= knot || knot >= knots.breakpoint(k)) return false;
  }
  return true;
}

// The spline of one function.
template <class T>
struct SubbotinSpline {
  const SubbotinKnots<T>& knots;
  const Boundary<T>& boundary;
  FunctionValues<T> y;

  struct Cell {
    T width;
    T before_knot;
    T after_knot;
    T rise;
  };

  Cell cell(int64_t k) const {
    const T knot = knots.subbotin_knot(k + 1);
    return {knots.span(k, 1), knot - knots.breakpoint(k), knots.breakpoint(k + 1) - knot, y[k + 1] - y[k]};
  }

  void build_interior_rows(const Tridiagonal<T>& matrix, T* rhs) const {
    Cell left = cell(0);
    for (int64_t i = 1; i < matrix.order - 1; ++i) {
      const Cell right = cell(i);
      const T span = knots.span(i - 1, 2);
      const T left_weight = right.width / (left.after_knot * span);
      const T right_weight = left.width / (span * right.before_knot);
      const T lower = left.before_knot * left_weight;
      const T upper = right_weight * right.after_knot;
      matrix.set_row(i, lower, (upper + 2) + lower, upper);
      rhs[i] = 2 * (right_weight * right.rise + left_weight * left.rise);
      left = right;
    }
  }

  // The rows that give the end pieces their second derivatives.
  void build_end_rows(const Tridiagonal<T>& matrix, T* rhs) const {
    const Cell first = cell(0);
    const T first_share = first.after_knot / first.width;
    matrix.set_row(0, 0, 2 - first_share, first_share);
    rhs[0] = 2 * first.rise / first.width - first.before_knot * boundary.left.value;

    const int64_t end = matrix.order - 1;
    const Cell last = cell(end - 1);
    const T last_share = last.after_knot / last.width;
    matrix.set_row(end, 1 - last_share, last_share + 1, 0);
    rhs[end] = 2 * last.rise / last.width + last.after_knot * boundary.right.value;
  }

  int find_slopes(const Tridiagonal<T>& matrix, T* slopes) const {
    build_interior_rows(matrix, slopes);
    build_end_rows(matrix, slopes);

    // A given slope is no unknown: its row goes, and its term moves to the next row's right side.
    const bool left_given = boundary.left.condition == Condition::kSlope;
    const bool right_given = boundary.right.condition == Condition::kSlope;
    const int64_t first = left_given ? 1 : 0;
    const int64_t last = matrix.order - (right_given ? 2 : 1);
    if (left_given) slopes[0] = boundary.left.value;
    if (right_given) slopes[matrix.order - 1] = boundary.right.value;
    if (first > last) return QOX_DF_OK;
    if (left_given) slopes[first] -= boundary.left.value * matrix.lower[first];
    if (right_given) slopes[last] -= boundary.right.value * matrix.upper[last];
    return matrix.block(first, last - first + 1).factor_and_solve(slopes + first);
  }

  void write_pieces(const T* m, int64_t pieces, T* coefficients) const {
    // The curvature of a piece follows from the slope at the knot to its right.
    const int64_t direct = std::max<int64_t>(pieces - 2, 1);
    T c2 = 0;
    for (int64_t k = 0; k < direct; ++k) {
      const Cell c = cell(k);
      c2 = (m[k + 1] - m[k]) / (2 * c.width) +
           (2 * c.rise - (m[k] + m[k + 1]) * c.width) / (c.before_knot * (2 * c.width));
      put_piece(coefficients, k, y[k], m[k], c2);
    }
    // The last piece has no such knot, so the end is reached by the jumps in curvature.
    for (int64_t k = direct; k < pieces; ++k) {
      const Cell c = cell(k - 1);
      c2 += (c.rise - (T(0.5) * c.width) * (m[k - 1] + m[k])) / ((c.after_knot - c.width) * c.after_knot);
      put_piece(coefficients, k, y[k], m[k], c2);
    }
  }
};

inline int check_subbotin(const DFTask1D& task) {
  if ((task.ic_type & QOX_DF_IC_KNOTS) == 0) return QOX_DF_BAD_IC_TYPE;
  if (task.bc_type != QOX_DF_BC_FREE_END) {
    if (!gives_derivatives(task.bc_type)) return QOX_DF_BAD_BC_TYPE;
    if (task.bc == nullptr) return QOX_DF_NO_BC;
  }
  if (task.nx > kLargestSolverCount) return QOX_DF_BAD_NX;
  return check_arrays_if_any(task);
}

template <class T>
int construct_subbotin(const DFTask1D& task) {
  if (const int status = check_subbotin(task)) return status;
  // The block has room for eight arrays of nx + 1 elements: the knots, steps, knot offsets and
  // differences, the three diagonals and the right side. The matrix and its right side take the first
  // 4 nx elements; the rest is formed where it is needed.
  const Scratch<T> scratch(8, task.nx + 1);
  if (!scratch) return QOX_DF_NO_MEMORY;
  const SubbotinKnots<T> knots(task);
  if (!knots_fit(task, knots)) return QOX_DF_BAD_IC;

  const Boundary<T> boundary(task);
  const auto matrix = Tridiagonal<T>::in(scratch.data(), task.nx);
  T* const slopes = scratch.data() + 3 * task.nx;
  for (int64_t j = 0; j < task.ny; ++j) {
    const SubbotinSpline<T> spline{knots, boundary, function_values<T>(task, j)};
    if (const int status = spline.find_slopes(matrix, slopes)) return status;
    spline.write_pieces(slopes, task.nx, coefficient_arrays<T>(task)[j]);
  }
  return QOX_DF_OK;
}

}  // namespace qox::fitting
