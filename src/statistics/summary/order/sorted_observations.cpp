// The observations with each variable sorted.

#include "statistics/summary/order/variable_work.hpp"

namespace qox::summary {
namespace {

template <class T>
int check_request(const Task<T>& task, uint32_t method) {
  if (!task.sorted_obs) return SS_ERROR_SORTED_OBS;
  if (!task.sorted_obs_storage) return SS_ERROR_NO_STORAGE_CODE;
  if (task.obs == task.sorted_obs && task.obs_storage) {
    // The exclusive or keeps the rows bit only when one code has it and the other does not.
    // Sorting in place between the two layouts would write one variable over values of others
    // still to be read.
    const int64_t differences = task.integer(task.obs_storage) ^ task.integer(task.sorted_obs_storage);
    if (differences & SS_STORAGE_ROWS) return SS_ERROR_NO_STORAGE_CODE;
    // Results go to the slot, not to the variable's own place: with variables 0 and 2 selected,
    // variable 2 would be written over variable 1.
    if (task.indices) return SS_ERROR_IN_PLACE_SELECTION;
  }
  if (names_no_layout(task, task.obs_storage) || names_no_layout(task, task.sorted_obs_storage)) {
    return SS_ERROR_OBS_STORAGE;
  }
  if (!(method & SS_METHOD_RADIX)) return SS_ERROR_METHOD;
  return check_has_observations(task);
}

template <class T>
int sort_observations(const Task<T>& task, uint32_t method, Threading threading) {
  if (const int status = check_request(task, method); status != SS_OK) return status;
  const auto x = observations_of(task);
  // The layout is dereferenced untested, which holds only because check_request has refused codes
  // that name none.
  const Observations<T> sorted{task.sorted_obs, x.p, x.n, *layout_of(task.integer(task.sorted_obs_storage))};
  const auto sort = [&](int64_t variable, int64_t slot, T* work) {
    sort_variable(x.variable(variable), x.n, sorted.variable(slot), work);
  };
  // Each thread may work within a gibibyte.
  const auto budget = [](int64_t limit) { return limit * kGibibyte; };
  // With a limit of 8 threads and 2^28 doubles in one vector each, 8 GiB over 2 GiB lets 4 threads
  // run.
  return for_each_selected_variable(task, sorting_vectors(sorted), budget, threading, sort);
}

}  // namespace
}  // namespace qox::summary

using namespace qox::summary;

int _rudsSSSort(SSTask* task, uint64_t /*estimates*/, uint32_t method, const ThreadingOps* threading) {
  return compute_on<float>(task, sort_observations<float>, method, qox::Threading(threading));
}

int _ruddSSSort(SSTask* task, uint64_t /*estimates*/, uint32_t method, const ThreadingOps* threading) {
  return compute_on<double>(task, sort_observations<double>, method, qox::Threading(threading));
}
