// The quadratic entry points, and the spline whose pieces join at the breakpoints.
//
// A piece is the parabola through the cell's two values and a value at its midpoint. The caller
// gives the first midpoint value; continuity of the slope at each breakpoint gives the next.
#include "common/small_scratch.hpp"
#include "data_fitting/construction/entry.hpp"
#include "data_fitting/construction/grid.hpp"
#include "data_fitting/construction/subbotin.hpp"

namespace qox::fitting {
namespace {

// Each cell's parabola, and from it the next cell's midpoint value, which the work area keeps. The
// recurrence itself runs on the value just formed, not on its stored copy.
template <class T>
void write_parabolas(GivenGrid<T> grid, FunctionValues<T> y, int64_t cells, T* middles, T* coefficients) {
  T middle = middles[0];
  for (int64_t k = 0;; ++k) {
    const T h = grid.width(k);
    const T half_squared = (h * T(0.5)) * (h * T(0.5));
    const T c2 = (y[k] - 2 * middle + y[k + 1]) * T(0.5) / half_squared;
    put_piece(coefficients, k, y[k], 2 * (middle - (half_squared * c2 + y[k])) / h, c2);
    if (k + 1 == cells) return;

    const T next_h = grid.width(k + 1);
    const T slopes = (y[k] + 3 * y[k + 1]) / h + (3 * y[k + 1] + y[k + 2]) / next_h;
    middle = (next_h * T(0.25)) * slopes - middle * next_h / h;
    middles[k + 1] = middle;
  }
}

template <class T>
void write_uniform_parabolas(T half_step, FunctionValues<T> y, int64_t cells, T* middles, T* coefficients) {
  const T half_squared = half_step * half_step;
  const T inverse_half = 1 / half_step;
  const T inverse_half_squared = 1 / half_squared;
  T middle = middles[0];
  for (int64_t k = 0;; ++k) {
    const T c2 = (y[k] - 2 * middle + y[k + 1]) * T(0.5) * inverse_half_squared;
    put_piece(coefficients, k, y[k], (middle - (half_squared * c2 + y[k])) * inverse_half, c2);
    if (k + 1 == cells) return;

    middle = (y[k] + y[k + 2]) * T(0.25) + (T(1.5) * y[k + 1] - middle);
    middles[k + 1] = middle;
  }
}

// The midpoint values of a function lie on the stack for partitions of up to this many breakpoints.
constexpr int64_t kMiddlesOnStack = 4094;

template <class T>
int construct_standard(const DFTask1D& task) {
  if (task.bc_type != QOX_DF_BC_FIRST_MIDPOINT) return QOX_DF_BAD_BC_TYPE;
  if (task.bc == nullptr) return QOX_DF_NO_BC;
  if (const int status = check_arrays_if_any(task)) return status;

  // One slot beyond the cells, as the breakpoints number one more.
  const SmallScratch<T, kMiddlesOnStack + 1> middles(task.nx + 1);
  if (!middles) return QOX_DF_NO_MEMORY;
  const T* const x = breakpoints<T>(task);
  middles[0] = boundary_values<T>(task)[0];
  const int64_t cells = task.nx - 1;
  for (int64_t j = 0; j < task.ny; ++j) {
    const FunctionValues<T> y = function_values<T>(task, j);
    T* const coefficients = coefficient_arrays<T>(task)[j];
    if (is_uniform(task.xhint)) {
      const T half_step = ((x[1] - x[0]) * T(0.5)) * (1 / static_cast<T>(cells));
      write_uniform_parabolas(half_step, y, cells, middles.data(), coefficients);
    } else {
      write_parabolas(GivenGrid<T>{x}, y, cells, middles.data(), coefficients);
    }
  }
  return QOX_DF_OK;
}

template <class T>
int construct_quadratic(const ConstructionRequest& request) {
  const DFTask1D& task = request.task;
  if (const int status = check_shape(task, 2)) return status;
  switch (task.type) {
    case QOX_DF_TYPE_DEFAULT: return construct_standard<T>(task);
    case QOX_DF_TYPE_SUBBOTIN: return construct_subbotin<T>(task);
    default: return QOX_DF_BAD_METHOD;
  }
}

}  // namespace
}  // namespace qox::fitting

QOX_DEFINE_CONSTRUCTION(Quadratic, construct_quadratic)
