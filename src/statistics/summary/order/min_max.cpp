// Minimum and maximum. Only a strict comparison moves an extreme, so NaNs never do, and of two zeros the
// one already held stays.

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

template <class T>
int min_max(const Task<T>& task, uint64_t estimates, uint32_t method) {
  const bool wants_min = estimates & SS_EST_MIN, wants_max = estimates & SS_EST_MAX;
  if (names_no_layout(task, task.obs_storage)) return SS_ERROR_OBS_STORAGE;
  if (wants_min && !task.min) return SS_ERROR_MIN;
  if (wants_max && !task.max) return SS_ERROR_MAX;
  if (!(method & (SS_METHOD_FAST | SS_METHOD_1PASS))) return SS_ERROR_METHOD;
  const int status = check_has_observations(task);
  if (status == SS_ERROR_NOBS && task.nobs && task.integer(task.nobs) == 0) return SS_OK;
  if (status != SS_OK || (!wants_min && !wants_max)) return status;

  const auto x = observations_of(task);
  const Extremes<T> extremes{wants_min ? task.min : nullptr, wants_max ? task.max : nullptr};
  for (int64_t first = 0, end; first < x.p; first = end) {
    end = first + 1;
    if (!task.selects(first)) continue;
    if (x.observation_stride() == 1) {
      scan_variable(&x(first, 0), x.n, extremes, first);
    } else {
      while (end < x.p && task.selects(end)) ++end;
      scan_observations(x, extremes, first, end);
    }
  }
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
