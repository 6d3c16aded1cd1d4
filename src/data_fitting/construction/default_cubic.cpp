// The cubic spline with given second derivatives at the interior breakpoints. Two values and two
// second derivatives fix an interior cell; the boundary condition completes the two end cells.
#include "common/scratch.hpp"
#include "data_fitting/construction/cubic_formulas.hpp"
#include "data_fitting/construction/entry.hpp"
#include "data_fitting/construction/grid.hpp"

namespace qox::fitting {
namespace {

template <class T, class Grid>
void write_interior_cells(const DFTask1D& task, Grid grid, FunctionValues<T> y, T* coefficients) {
  const T* const second_derivatives = internal_conditions<T>(task);
  for_each_index<T>(1, task.nx - 2, [=](auto k) {
    const auto left = at(second_derivatives, k - 1);
    const auto right = at(second_derivatives, k);
    const auto inverse = grid.inverse_width(k);
    const auto secant = (at(y, k + 1) - at(y, k)) * inverse;
    put_piece(coefficients, k, at(y, k), (left * (-2 * kSixth<T>)-right * kSixth<T>)*grid.width(k) + secant,
              left * T(0.5), (right - left) * kSixth<T> * inverse);
  });
}

template <class T>
struct EndCell {
  EndCell(const DFTask1D& task, const auto& grid, FunctionValues<T> y, const End<T>& end, T* coefficients)
      : c(coefficients + 4 * end.cell(0)),
        neighbour(task.nx > 3 ? coefficients + 4 * end.cell(1) : nullptr),
        width(grid.width(end.cell(0))),
        inverse(grid.inverse_width(end.cell(0))),
        secant((y[end.cell(0) + 1] - y[end.cell(0)]) * inverse),
        inner(internal_conditions<T>(task)[end.breakpoint(1) - 1]) {}

  T* c;                // the cell's coefficients
  const T* neighbour;  // those of the interior cell beside it, if there is one
  T width;
  T inverse;
  T secant;
  T inner;  // the second derivative at the cell's interior breakpoint

  T continued_c3() const { return neighbour != nullptr ? neighbour[3] : T(0); }

  // The c1 with which the cubic meets the value at the right of the cell, once c2 and c3 are set.
  T interpolating_c1() const { return secant - (c[3] * width + c[2]) * width; }

  // The same from the second derivatives at both ends, with a single rounding in float.
  T interpolating_c1(double left, double right) const {
    return static_cast<T>(secant - (2 * left + right) * (width * kSixth<T>));
  }
};

template <class T>
void complete_left(const DFTask1D& task, const EndCell<T>& cell) {
  T* const c = cell.c;
  const T* const bc = boundary_values<T>(task);
  if (task.bc_type == QOX_DF_BC_NOT_A_KNOT) {
    c[3] = cell.continued_c3();
    c[2] = cell.inner * T(0.5) - 3 * cell.width * c[3];
    c[1] = cell.interpolating_c1();
  } else if (task.bc_type == QOX_DF_BC_FREE_END) {
    c[3] = cell.inner * kSixth<T> * cell.inverse;
    c[2] = 0;
    c[1] = cell.secant - cell.width * cell.width * c[3];
  } else if ((task.bc_type & QOX_DF_BC_LEFT_SLOPE) != 0) {
    c[3] = ((bc[0] - cell.secant) * T(0.5) * cell.inverse + cell.inner * T(0.25)) * cell.inverse;
    c[2] = cell.inner * T(0.5) - 3 * cell.width * c[3];
    c[1] = bc[0];
  } else if (task.bc_type == QOX_DF_BC_PERIODIC) {
    c[3] = (cell.inner - bc[0]) * kSixth<T> * cell.inverse;
    c[2] = bc[0] * T(0.5);
    c[1] = cell.interpolating_c1(bc[0], cell.inner);
  } else {
    // The second derivatives are halved before they are subtracted, so that the change between them stays
    // finite for any finite pair; among subnormals the halves round first, and c3 follows them.
    c[2] = bc[0] * T(0.5);
    c[3] = (cell.inner * T(0.5) - c[2]) * kThird<T> * cell.inverse;
    c[1] = cell.interpolating_c1();
  }
}

template <class T>
void complete_right(const DFTask1D& task, const EndCell<T>& cell, const End<T>& end) {
  T* const c = cell.c;
  if (end.condition == Condition::kPeriodic) {
    const T at_seam = boundary_values<T>(task)[0];
    c[3] = (at_seam - cell.inner) * kSixth<T> * cell.inverse;
    c[1] = cell.interpolating_c1(cell.inner, at_seam);
    return;
  }
  if (end.condition == Condition::kNotAKnot) {
    c[3] = cell.continued_c3();
  } else if (end.condition == Condition::kSlope) {
    c[3] = ((end.value - cell.secant) * cell.inverse - c[2]) * (T(0.5) * cell.inverse);
  } else if (task.bc_type == QOX_DF_BC_FREE_END) {
    c[3] = -cell.inner * kSixth<T> * cell.inverse;  // not (0 - inner), which is +0 for inner = +0
  } else {
    c[3] = (end.value - cell.inner) * kSixth<T> * cell.inverse;
  }
  c[1] = cell.interpolating_c1();
}

template <class T, class Grid>
int build_function(const DFTask1D& task, Grid grid, int64_t function) {
  const FunctionValues<T> y = function_values<T>(task, function);
  T* const coefficients = coefficient_arrays<T>(task)[function];
  const Boundary<T> boundary(task);
  const EndCell<T> first(task, grid, y, boundary.left, coefficients);
  const EndCell<T> last(task, grid, y, boundary.right, coefficients);

  // What no boundary condition affects is written before the period is checked.
  first.c[0] = y[0];
  last.c[0] = y[task.nx - 2];
  last.c[2] = last.inner * T(0.5);
  write_interior_cells(task, grid, y, coefficients);
  if (const int status = check_period<T>(task, function)) return status;

  complete_left(task, first);
  complete_right(task, last, boundary.right);
  return QOX_DF_OK;
}

template <class T>
int construct_default_cubic(const ConstructionRequest& request) {
  const DFTask1D& task = request.task;
  if (const int status = check_shape(task, 3)) return status;
  if (const int status = check_cubic_boundary(task)) return status;
  if (const int status = check_given_derivatives(task)) return status;
  if (const int status = check_arrays(task)) return status;

  // The work area of the widths, their reciprocals and one function's slopes, or of the slopes alone on a
  // uniform partition, is taken after the checks, so that its refusal leaves every coefficient unwritten.
  // The cells are formed from values read where they lie, and it stays unused.
  const Scratch<T> work_area(is_uniform(task.xhint) ? 3 * task.nx - 2 : 6 * task.nx - 5);
  if (!work_area) return QOX_DF_NO_MEMORY;
  return with_grid<T>(task, [&](auto grid) -> int {
    for (int64_t j = 0; j < task.ny; ++j) {
      if (const int status = build_function<T>(task, grid, j)) return status;
    }
    return QOX_DF_OK;
  });
}

}  // namespace
}  // namespace qox::fitting

QOX_DEFINE_CONSTRUCTION(DefaultCubic, construct_default_cubic)
