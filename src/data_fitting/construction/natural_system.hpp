// The equations for the slopes s[i] of the natural cubic spline.
//
// With widths h and secants D, the second derivative is continuous at interior breakpoint i when
//   h[i] s[i-1] + 2 (h[i-1] + h[i]) s[i] + h[i-1] s[i+1] = 3 (h[i] D[i-1] + h[i-1] D[i]),
// and each boundary condition adds a row at its end. On a uniform partition the rows are divided by the step.
//
// The periodic system has the unknowns s[0..nx-2] and two corner entries. It is split as M + u v', with M
// tridiagonal and v = (1, 0, ..., 0, 1), and solved by the Sherman-Morrison formula. A trivial last row keeps
// the order at nx.
#pragma once

#include "data_fitting/construction/cubic_formulas.hpp"
#include "data_fitting/construction/grid.hpp"
#include "data_fitting/construction/tiles.hpp"
#include "data_fitting/construction/tridiagonal.hpp"

namespace qox::fitting {

template <class T, class Grid>
struct NaturalSystem {
  Grid grid;
  Boundary<T> boundary;
  int64_t nx;

  auto secant(FunctionValues<T> y, auto k) const { return (at(y, k + 1) - at(y, k)) * grid.inverse_width(k); }

  void build_matrix(Tridiagonal<T> matrix) const {
    const Grid widths = row_widths();
    for_each_index<T>(1, nx - 1, [=](auto i) {
      put(matrix.lower, i, widths.width(i));
      put(matrix.diagonal, i, 2 * widths.span(i - 1));
      put(matrix.upper, i, widths.width(i - 1));
    });
    if (boundary.periodic()) {
      const T last = widths.width(nx - 2);
      matrix.set_row(0, 0, 2 * last + widths.width(0), last);
      matrix.set_row(nx - 2, last, 2 * last + widths.width(nx - 3), 0);
      matrix.set_row(nx - 1, 0, 1, 0);
    } else {
      const EndRow left = end_row(boundary.left), right = end_row(boundary.right);
      matrix.set_row(0, 0, left.own, left.neighbour);
      matrix.set_row(nx - 1, right.neighbour, right.own, 0);
    }
  }

  // The right side of at most kTileCells interior rows.
  void build_interior_sides(FunctionValues<T> y, IndexRange rows, T* rhs) const {
    const Grid cells = grid;
    if constexpr (Grid::kUniform) {
      const T factor = 3 * cells.inverse_step;
      for_each_index<T>(rows.first, rows.end,
                        [=](auto i) { put(rhs, i, (at(y, i + 1) - at(y, i - 1)) * factor); });
    } else {
      T secants[kTileCells + 1];
      const int64_t base = rows.first - 1;
      for_each_index<T>(base, rows.end, [&](auto k) { put(secants, k - base, secant(y, k)); });
      for_each_index<T>(rows.first, rows.end, [&](auto i) {
        put(rhs, i,
            3 * (cells.width(i) * at(secants, i - base - 1) + cells.width(i - 1) * at(secants, i - base)));
      });
    }
  }

  void build_end_sides(FunctionValues<T> y, T* rhs) const {
    rhs[0] = end_side(y, boundary.left);
    rhs[nx - 1] = end_side(y, boundary.right);
  }

  // The vector u of the periodic splitting.
  void build_corners(T* u) const {
    std::fill_n(u, nx, T(0));
    u[0] = row_widths().width(0);
    u[nx - 2] = row_widths().width(nx - 3);
  }

  void write_cubics(FunctionValues<T> y, const T* slopes, IndexRange cells, T* coefficients) const {
    for_each_index<T>(cells.first, cells.end, [=, *this](auto k) {
      const auto terms = hermite_terms(secant(y, k), at(slopes, k), at(slopes, k + 1));
      put_piece(coefficients, k, at(y, k), at(slopes, k), terms.quadratic * grid.inverse_width(k),
                terms.cubic * inverse_square_width(k));
    });
  }

 private:
  // The factors of the slope at an end and of the slope beside it.
  struct EndRow {
    T own;
    T neighbour;
  };

  // The widths as they stand in the matrix.
  Grid row_widths() const {
    if constexpr (Grid::kUniform) {
      return Grid(1);
    } else {
      return grid;
    }
  }

  auto inverse_square_width([[maybe_unused]] auto k) const {
    if constexpr (Grid::kUniform) {
      return grid.inverse_square_step;
    } else {
      return grid.inverse_width(k) * grid.inverse_width(k);
    }
  }

  EndRow end_row(const End<T>& end) const {
    switch (end.condition) {
      case Condition::kNotAKnot: return {row_widths().width(end.cell(1)), end.span(row_widths())};
      case Condition::kSlope: return {1, 0};
      default: return {2, 1};
    }
  }

  T end_side(FunctionValues<T> y, const End<T>& end) const {
    const T outer = secant(y, end.cell(0));
    switch (end.condition) {
      case Condition::kNotAKnot: {
        const T inner = secant(y, end.cell(1));
        return Grid::kUniform ? (5 * outer + inner) * T(0.5) : not_a_knot_sum(end, grid, outer, inner);
      }
      case Condition::kSlope: return end.value;
      case Condition::kPeriodic: return end.is_left() ? seam_side(y) : 0;
      default: return 3 * outer + end.outward((grid.width(end.cell(0)) * T(0.5)) * end.value);
    }
  }

  // The interior rule, with the last cell standing to the left of the first.
  T seam_side(FunctionValues<T> y) const {
    const int64_t last = nx - 2;
    if constexpr (Grid::kUniform) {
      return (y[1] - y[last]) * (3 * grid.inverse_step);
    } else {
      return 3 * (grid.width(0) * secant(y, last) + grid.width(last) * secant(y, 0));
    }
  }
};

}  // namespace qox::fitting
