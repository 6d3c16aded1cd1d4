// Tasks that a routine fills on its own stack to call another one.
#pragma once

#include <cstdint>

#include "statistics/summary/observations.hpp"
#include "statistics/summary/task.hpp"

namespace qox::summary {

inline int64_t storage_code(Layout layout) {
  return layout == Layout::kRows ? SS_STORAGE_ROWS : SS_STORAGE_COLS;
}

// A task over `x` with 64-bit integers and nothing else set. Its storage code is read from `code`, which
// must outlive it, as must `x`.
template <class T>
Task<T> working_task(const Observations<const T>& x, const int64_t& code) {
  Task<T> task{};
  task.int64_flag = 1;
  task.dim = &x.p;
  task.nobs = &x.n;
  task.obs = x.data;
  task.obs_storage = &code;
  return task;
}

}  // namespace qox::summary
