// Work on one variable at a time, shared among threads.
#pragma once

#include <algorithm>
#include <cstdint>

#include "common/threading.hpp"
#include "statistics/summary/request.hpp"
#include "statistics/summary/sorting/radix_sort.hpp"

namespace qox::summary {

inline constexpr int64_t kGibibyte = int64_t{1} << 30;

// Calls body(variable, slot, work) for each selected variable, where `slot` counts the selected ones and
// `work` is the thread's own `vectors` times n values. The thread limit is asked once; no more threads run
// than there are variables, selected or not, and fewer if that keeps their work within `budget(limit)`
// bytes. The work is taken before the list of the selected variables.
template <class T>
int for_each_selected_variable(const Task<T>& task, int64_t vectors, const auto& budget, Threading threading,
                               const auto& body) {
  const int64_t p = task.integer(task.dim), n = task.integer(task.nobs);
  const int64_t limit = threading.max_threads();
  const int64_t affordable = budget(limit) / (vectors * int64_t{sizeof(T)}) / n;
  const int64_t threads = std::max<int64_t>(std::min({limit, p, affordable}), 1);
  const Scratch<T> work(threads, vectors, n);
  if (!work) return SS_ERROR_MEMORY;
  const IndexList variables = selected_variables(task);
  if (!variables) return SS_ERROR_MEMORY;
  threading.parallel_for(variables.size(), threads, [&](int64_t slot, int64_t thread) {
    body(variables[slot], slot, &work[thread * vectors * n]);
  });
  return SS_OK;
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
