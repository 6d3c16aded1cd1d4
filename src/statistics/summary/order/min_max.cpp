// Minimum and maximum. Only a strict comparison moves an extreme, so NaNs never do, and of two zeros the
// one already held stays.

#include <algorithm>

#include "common/scratch.hpp"
#include "common/simd.hpp"
#include "statistics/summary/order/extremes.hpp"
#include "statistics/summary/request.hpp"

namespace qox::summary {
namespace {

// The arrays that are asked for; the other is null.
template <class T>
struct Extremes {
  T* lowest;
  T* highest;
};

template <class T>
void scan_variable(const T* values, int64_t n, Extremes<T> extremes, int64_t variable) {
  T low = extremes.lowest ? extremes.lowest[variable] : -kInfinity<T>;
  T high = extremes.highest ? extremes.highest[variable] : kInfinity<T>;
  take_in_extremes(values, n, low, high);
  if (extremes.lowest) extremes.lowest[variable] = low;
  if (extremes.highest) extremes.highest[variable] = high;
}

// held[j] = choose(values[j], held[j]) for j in [first, end).
template <class T>
void update(const T* values, T* held, int64_t first, int64_t end, auto choose) {
  int64_t j = first;
  for (; j + kLanes<T> <= end; j += kLanes<T>) store(held + j, choose(load(values + j), load(held + j)));
  for (; j < end; ++j) held[j] = choose(values[j], held[j]);
}

// The neighbouring variables [first, end), an observation at a time.
template <class T>
void scan_observations(const Observations<const T>& x, Extremes<T> extremes, int64_t first, int64_t end) {
  const auto lower = [](auto value, auto held) { return value < held ? value : held; };
  const auto higher = [](auto value, auto held) { return value > held ? value : held; };
  for (int64_t i = 0; i < x.n; ++i) {
    if (extremes.lowest) update(&x(0, i), extremes.lowest, first, end, lower);
    if (extremes.highest) update(&x(0, i), extremes.highest, first, end, higher);
  }
}

// Variables that lie in rows are scanned from a list of those selected. Columns are scanned an observation at
// a time, on the caller's arrays, or with a selection on a copy of them of which only the selected entries go
// back. Both work arrays are taken whatever the counts, so a refusal is reported also for no observations.
// Counts below 1 scan nothing: no variable or no observation has an extreme to give, so the call succeeds
// and changes nothing.
template <class T>
int min_max(const Task<T>& task, uint64_t estimates, uint32_t method) {
  const bool wants_min = estimates & SS_EST_MIN, wants_max = estimates & SS_EST_MAX;
  if (names_no_layout(task, task.obs_storage)) return SS_ERROR_OBS_STORAGE;
  if (wants_min && !task.min) return SS_ERROR_MIN;
  if (wants_max && !task.max) return SS_ERROR_MAX;
  if (!(method & (SS_METHOD_FAST | SS_METHOD_1PASS))) return SS_ERROR_METHOD;
  // A missing count, layout or array is reported, but the last two only where there is something to read.
  if (!task.dim) return SS_ERROR_DIM;
  if (!task.nobs) return SS_ERROR_NOBS;
  const int64_t p = std::max<int64_t>(task.integer(task.dim), 0), n = task.integer(task.nobs);
  const bool reads = p > 0 && n > 0;
  if (reads && !task.obs_storage) return SS_ERROR_NO_STORAGE_CODE;
  if (reads && !task.obs) return SS_ERROR_OBS;
  if ((!wants_min && !wants_max) || !task.obs_storage) return SS_OK;

  const Observations<const T> x{task.obs, p, std::max<int64_t>(n, 0),
                                *layout_of(task.integer(task.obs_storage))};
  const Extremes<T> extremes{wants_min ? task.min : nullptr, wants_max ? task.max : nullptr};
  if (x.layout == Layout::kRows) {
    const IndexList variables(p, [&](int64_t j) { return task.selects(j); });
    if (!variables) return SS_ERROR_MEMORY;
    // Without observations the array may be null, and there is no first value to point at.
    for (int64_t k = 0; k < variables.size() && x.n > 0; ++k)
      scan_variable(&x(variables[k], 0), x.n, extremes, variables[k]);
    return SS_OK;
  }
  if (!task.indices) {
    scan_observations(x, extremes, 0, p);
    return SS_OK;
  }
  const Scratch<T> copy(int64_t{wants_min} + int64_t{wants_max}, p);
  if (!copy) return SS_ERROR_MEMORY;
  const Extremes<T> copied{wants_min ? copy.data() : nullptr,
                           wants_max ? copy.data() + (wants_min ? p : 0) : nullptr};
  const auto copy_in = [&](const T* from, T* to) {
    if (from) std::copy(from, from + p, to);
  };
  const auto copy_back = [&](const T* from, T* to) {
    for (int64_t j = 0; to && j < p; ++j) {
      if (task.selects(j)) to[j] = from[j];
    }
  };
  copy_in(extremes.lowest, copied.lowest);
  copy_in(extremes.highest, copied.highest);
  scan_observations(x, copied, 0, p);
  copy_back(copied.lowest, extremes.lowest);
  copy_back(copied.highest, extremes.highest);
  return SS_OK;
}

}  // namespace
}  // namespace qox::summary

using namespace qox::summary;

int _rudsSSMinmax(SSTask* task, uint64_t estimates, uint32_t method) {
  return compute_on<float>(task, min_max<float>, estimates, method);
}

int _ruddSSMinmax(SSTask* task, uint64_t estimates, uint32_t method) {
  return compute_on<double>(task, min_max<double>, estimates, method);
}
