#pragma once

#include <cstdint>

#include "data_fitting/task/task.hpp"

namespace qox::fitting {

// The breakpoints as search and evaluation see them, whether stored or generated from the two ends.
template <class T>
struct Partition {
  int64_t nx;
  const T* x;
  bool uniform;
  T step;  // of a uniform partition, else 0

  T first() const { return x[0]; }
  T last() const { return x[uniform ? 1 : nx - 1]; }

  // On a uniform partition breakpoint nx - 1 may miss `last()` by rounding.
  T generated_breakpoint(int64_t i) const { return static_cast<T>(i) * step + x[0]; }
  T breakpoint(int64_t i) const { return uniform ? generated_breakpoint(i) : x[i]; }
};

template <class T>
Partition<T> partition_of(const DFTask1D& task) {
  const T* x = breakpoints<T>(task);
  const bool uniform = is_uniform(task.xhint);
  return {task.nx, x, uniform, uniform ? (x[1] - x[0]) / static_cast<T>(task.nx - 1) : T(0)};
}

// Whether the caller's integers can hold every cell, 0 to nx.
inline bool cells_fit_caller(const DFTask1D& task) { return task.int64_flag != 0 || task.nx <= INT32_MAX; }

}  // namespace qox::fitting
