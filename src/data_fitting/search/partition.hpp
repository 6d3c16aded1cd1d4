#pragma once

#include <cstdint>

#include "data_fitting/search/cell_rules.hpp"
#include "data_fitting/task/task.hpp"

namespace qox::fitting {

// Breakpoint i of a uniform partition from `first` by `step`, where the span overflows, and with it i * step.
template <class T>
T breakpoint_from_halves(T first, T step, int64_t i) {
  return (static_cast<T>(i) * (step / 2) + first / 2) * 2;
}

// The breakpoints as search and evaluation see them, whether stored or generated from the two ends.
template <class T>
struct Partition {
  int64_t nx;
  const T* x;
  bool uniform;
  T step;  // of a uniform partition, else 0
  bool overflows = uniform && span_overflows(x[0], x[1]);

  T first() const { return x[0]; }
  T last() const { return x[uniform ? 1 : nx - 1]; }

  // On a uniform partition breakpoint nx - 1 may miss `last()` by rounding.
  T generated_breakpoint(int64_t i) const { return static_cast<T>(i) * step + x[0]; }
  T breakpoint_from_halves(int64_t i) const { return fitting::breakpoint_from_halves(x[0], step, i); }

  T breakpoint(int64_t i) const {
    if (!uniform) return x[i];
    return overflows ? breakpoint_from_halves(i) : generated_breakpoint(i);
  }
};

// (ends[1] - ends[0]) / (nx - 1), also where the step fits and the span does not.
template <class T>
T uniform_step(const T* ends, int64_t nx) {
  const T intervals = static_cast<T>(nx - 1);
  if (span_overflows(ends[0], ends[1])) [[unlikely]]
    return (ends[1] / 2 - ends[0] / 2) / intervals * 2;
  return (ends[1] - ends[0]) / intervals;
}

template <class T>
Partition<T> partition_of(const DFTask1D& task) {
  const T* x = breakpoints<T>(task);
  const bool uniform = is_uniform(task.xhint);
  return {task.nx, x, uniform, uniform ? uniform_step(x, task.nx) : T(0)};
}

// Whether the caller's integers can hold every cell, 0 to nx.
inline bool cells_fit_caller(const DFTask1D& task) { return task.int64_flag != 0 || task.nx <= INT32_MAX; }

}  // namespace qox::fitting
