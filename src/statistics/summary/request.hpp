// What the compute routines share in reading a task and in sharing out its work.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/scratch.hpp"
#include "statistics/summary/observations.hpp"
#include "statistics/summary/task.hpp"

namespace qox::summary {

// A task may be created without observations and edited later, so each call checks that they are there.
template <class T>
int check_has_observations(const Task<T>& task) {
  if (task.count(task.dim) < 1) return SS_ERROR_DIM;
  if (task.count(task.nobs) < 1) return SS_ERROR_NOBS;
  if (!task.obs_storage) return SS_ERROR_NO_STORAGE_CODE;
  return task.obs ? SS_OK : SS_ERROR_OBS;
}

// Whether a storage code is given, yet has the bit of neither layout.
template <class T>
bool names_no_layout(const Task<T>& task, const void* code) {
  return code && !layout_of(task.integer(code));
}

// The observations of a task that has passed its checks.
template <class T>
Observations<const T> observations_of(const Task<T>& task) {
  return {task.obs, task.integer(task.dim), task.integer(task.nobs),
          *layout_of(task.integer(task.obs_storage))};
}

// The same for the routines that take every code but that of rows, exactly, for columns.
template <class T>
Observations<const T> observations_by_exact_code(const Task<T>& task) {
  const bool rows = task.integer(task.obs_storage) == SS_STORAGE_ROWS;
  return {task.obs, task.integer(task.dim), task.integer(task.nobs), rows ? Layout::kRows : Layout::kColumns};
}

// The numbers in [0, bound) that pass a test, in ascending order. False if there is no memory.
class IndexList {
 public:
  IndexList(int64_t bound, const auto& passes) : indices_(bound) {
    for (int64_t i = 0; indices_ && i < bound; ++i) {
      if (passes(i)) indices_[size_++] = i;
    }
  }

  explicit operator bool() const { return static_cast<bool>(indices_); }
  int64_t size() const { return size_; }
  int64_t operator[](int64_t k) const { return indices_[k]; }

 private:
  Scratch<int64_t> indices_;
  int64_t size_ = 0;
};

template <class T>
IndexList selected_variables(const Task<T>& task) {
  return IndexList(task.integer(task.dim), [&](int64_t j) { return task.selects(j); });
}

// A real parameter as an integer: cut toward zero and saturated. NaN gives 0.
inline int64_t truncated(double x) {
  if (x >= 0x1p63) return INT64_MAX;
  if (x <= -0x1p63) return INT64_MIN;
  return x == x ? static_cast<int64_t>(x) : 0;
}

// SS_OK, or the status of one of the workers that failed.
class SharedStatus {
 public:
  void report(int status) {
    if (status != SS_OK) status_.store(status, std::memory_order_relaxed);
  }
  int get() const { return status_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int> status_ = SS_OK;
};

}  // namespace qox::summary
