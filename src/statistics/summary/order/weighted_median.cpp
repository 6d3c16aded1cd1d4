#include "statistics/summary/order/weighted_median.hpp"

#include <algorithm>
#include <numeric>

#include "common/floating_point.hpp"
#include "statistics/summary/request.hpp"
#include "statistics/summary/sorting/quick_sort.hpp"

namespace qox::summary {
namespace {

template <class T>
struct Weighted {
  T value;
  T weight;
};

// Weights such as 0.1 do not sum exactly, so sums count as equal within this share of the weight at hand.
constexpr long double kSlack = 1e-6L;

// The first value whose weight takes the running sum up to the target, or else the last that has any weight.
template <class T>
struct Crossing {
  const Weighted<T>* at = nullptr;
  const Weighted<T>* previous = nullptr;  // the nearest before it that has weight, if any
  long double sum_before = 0;
};

template <class T>
Crossing<T> find_crossing(const Scratch<Weighted<T>>& sorted, long double target) {
  Crossing<T> crossing;
  long double sum = 0;
  for (const Weighted<T>& entry : sorted) {
    if (entry.weight > 0) {
      crossing = {&entry, crossing.at, sum};
      if (sum + entry.weight >= target - kSlack * entry.weight) break;
    }
    sum += entry.weight;
  }
  return crossing;
}

template <class T>
T quantile_of_sorted(const Scratch<Weighted<T>>& sorted, long double total, T order) {
  const long double target = total * order;
  const auto [at, previous, sum_before] = find_crossing(sorted, target);
  if (!at) return sorted.end()[-1].value;
  const auto [value, weight] = *at;
  const long double slack = kSlack * weight;
  const bool odd = sorted.size() % 2 == 1;

  if (sum_before + weight > target + slack) {
    const bool central = odd && magnitude(sum_before - (total - weight) * order) <= slack;
    if (!previous || sum_before <= 0 || central) return value;
    return (value - previous->value) * static_cast<T>(target - sum_before) / weight + previous->value;
  }

  // The target falls between this value's weight and the next.
  const Weighted<T>* const end = sorted.end();
  const Weighted<T>* const next =
      std::find_if(at + 1, end, [](Weighted<T> entry) { return entry.weight > 0; });
  return odd || next == end ? value : (value + next->value) * T{0.5};
}

template <class T>
int weighted_median(const Task<T>& task) {
  if (const int status = check_has_observations(task); status != SS_OK) return status;
  if (!task.weights) return SS_ERROR_WEIGHTS;
  if (!task.quant_orders) return SS_ERROR_QUANT_ORDERS;
  if (!task.quantiles) return SS_ERROR_QUANTILES;
  return weighted_quantiles(observations_by_exact_code(task), task.weights, task.quant_orders[0],
                            task.quantiles);
}

}  // namespace

template <class T>
int weighted_quantiles(const Observations<const T>& x, const T* weights, T order, T* quantiles) {
  const Scratch<Weighted<T>> entries(x.n);
  if (!entries) return SS_ERROR_MEMORY;
  const long double total = std::accumulate(weights, weights + x.n, 0.0L);
  for (int64_t j = 0; j < x.p; ++j) {
    for (int64_t i = 0; i < x.n; ++i) entries[i] = {x(j, i), weights[i]};
    quick_sort(entries.data(), x.n, [](const Weighted<T>& entry) { return entry.value; });
    quantiles[j] = quantile_of_sorted(entries, total, order);
  }
  return SS_OK;
}

template int weighted_quantiles(const Observations<const float>&, const float*, float, float*);
template int weighted_quantiles(const Observations<const double>&, const double*, double, double*);

}  // namespace qox::summary

using namespace qox::summary;

int _rudsSSWMedian(SSTask* task) { return compute_on<float>(task, weighted_median<float>); }

int _ruddSSWMedian(SSTask* task) { return compute_on<double>(task, weighted_median<double>); }
