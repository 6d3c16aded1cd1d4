// The linear spline: each cell gets its left value and its secant.
#include "data_fitting/construction/entry.hpp"
#include "data_fitting/construction/grid.hpp"
#include "data_fitting/construction/work_items.hpp"

namespace qox::fitting {
namespace {

// Construction validates the task, chooses one secant formula for its partition and passes it to a
// shared writer, which covers the work items on the calling thread or in parallel.
constexpr int64_t kMostValuesWhenSmall = 127;
constexpr int64_t kBlockCells = 1024;
constexpr int64_t kMostItemsUnthreaded = 4;

// Besides threading, this decides how slopes on a given partition round, so moving the limit can
// change last bits.
bool is_small(const DFTask1D& task) { return task.ny * task.nx <= kMostValuesWhenSmall; }

// secant(rise, k) is the slope of cell k.
template <class T>
void write_lines(const DFTask1D& task, IndexRange functions, IndexRange cells, auto secant) {
  for (int64_t j = functions.first; j < functions.end; ++j) {
    const FunctionValues<T> y = function_values<T>(task, j);
    T* const coefficients = coefficient_arrays<T>(task)[j];
    for_each_index<T>(cells.first, cells.end, [=](auto k) {
      // The last cell, nx - 2, reads the value at nx - 1; piece k fills coefficients 2k and 2k +
      // 1.
      put_piece(coefficients, k, at(y, k), secant(at(y, k + 1) - at(y, k), k));
    });
  }
}

template <class T>
void write_all_lines(const ConstructionRequest& request, auto secant) {
  const WorkItems items(request.task, kBlockCells, 0);
  const auto run = [&](int64_t item, int64_t) {
    write_lines<T>(request.task, items.functions(item), items.cells(item), secant);
  };
  // Without functions the product is 0, so this branch also keeps threads_for() from clamping
  // between 1 and 0, which std::clamp forbids.
  if (is_small(request.task) || items.count() <= kMostItemsUnthreaded) {
    for (int64_t item = 0; item < items.count(); ++item) run(item, 0);
  } else {
    request.threading.parallel_for(items.count(), request.threads_for(items.count()), run);
  }
}

template <class T>
int construct_linear(const ConstructionRequest& request) {
  const DFTask1D& task = request.task;
  if (request.method != 0) return QOX_DF_BAD_METHOD;
  if (const int status = check_shape(task, 2)) return status;
  if (const int status = check_arrays_if_any(task)) return status;
  // This reads the first and last values, so the shape and array checks must come first.
  if (const int status = check_periods<T>(task)) return status;

  const T* const x = breakpoints<T>(task);
  const GivenGrid<T> grid{x};
  if (is_uniform(task.xhint)) {
    // Here x holds just the two ends: from 0 to 2 with nx = 5 this is 4 / 2 = 2, and a rise of 3
    // gives slope 6.
    const T inverse_step = static_cast<T>(task.nx - 1) / (x[1] - x[0]);
    write_all_lines<T>(request, [=](auto rise, auto) { return rise * inverse_step; });
  } else if (is_small(task)) {
    write_all_lines<T>(request, [=](auto rise, auto k) { return rise / grid.width(k); });
  } else {
    // Rounding the reciprocal before the product can give other last bits than the direct quotient
    // above.
    write_all_lines<T>(request, [=](auto rise, auto k) { return rise * grid.inverse_width(k); });
  }
  return QOX_DF_OK;
}

}  // namespace
}  // namespace qox::fitting

QOX_DEFINE_CONSTRUCTION(Linear, construct_linear)
