// Work on one variable at a time, shared among threads.
#pragma once

#include <algorithm>
#include <cstdint>

#include "common/threading.hpp"
#include "statistics/summary/request.hpp"
#include "statistics/summary/sorting/radix_sort.hpp"

namespace qox::summary {

inline constexpr int64_t kGibibyte = int64_t{1} << 30;

// Calls body(item, work) for each item, where `work` is the thread's own `vectors` times n values. Fewer
// threads run if that keeps all of them within `budget` bytes.
template <class T>
int for_each_with_work(int64_t items, int64_t vectors, int64_t n, int64_t budget, Threading threading,
                       const auto& body) {
  const int64_t affordable = budget / (vectors * int64_t{sizeof(T)}) / n;
  const int64_t threads = std::max<int64_t>(std::min({threading.max_threads(), items, affordable}), 1);
  const Scratch<T> work(threads, vectors, n);
  if (!work) return SS_ERROR_MEMORY;
  threading.parallel_for(items, threads,
                         [&](int64_t item, int64_t thread) { body(item, &work[thread * vectors * n]); });
  return SS_OK;
}

// The same with body(variable, slot, work) for each selected variable; `slot` counts the selected ones.
template <class T>
int for_each_selected_variable(const Task<T>& task, int64_t vectors, int64_t budget, Threading threading,
                               const auto& body) {
  const IndexList variables = selected_variables(task);
  if (!variables) return SS_ERROR_MEMORY;
  return for_each_with_work<T>(variables.size(), vectors, task.integer(task.nobs), budget, threading,
                               [&](int64_t slot, T* work) { body(variables[slot], slot, work); });
}

// The vectors of n values that `sort_variable` needs: a variable that lies in a column is sorted on the side.
template <class T>
int64_t sorting_vectors(const Observations<T>& sorted) {
  return sorted.observation_stride() == 1 ? 1 : 2;
}

// Sorts n values into `sorted`, which may be where they are. Returns the result as adjoining values.
template <class T>
const T* sort_variable(Strided<const T> values, int64_t n, Strided<T> sorted, T* work) {
  T* const adjoining = sorted.stride == 1 ? sorted.data : work + n;
  if (adjoining != values.data) values.copy_to(adjoining, n);
  sort_ascending(adjoining, n, work);
  if (sorted.stride != 1) {
    for (int64_t i = 0; i < n; ++i) sorted[i] = adjoining[i];
  }
  return adjoining;
}

}  // namespace qox::summary
