#include "statistics/summary/order/weighted_median.hpp"

#include <algorithm>
#include <limits>
#include <type_traits>

#include "common/double_double.hpp"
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

// The rule's tests ask whether a running sum of the sorted weights reaches, passes or equals a share of the
// whole, and equal weights give the ordinary median only if those tests are exact. In double, 0.1 + 0.1 + 0.1
// less 0.1, halved, is not 0.1, and the weighted median of 1, 2 and 3 with weights of 0.1 would be 1.5. So
// the tests compare sums carried as double-doubles, which hold the sums of equal weights of either precision
// and their halves without rounding. Only the tests read them: the share of a weight that the target takes,
// which places the result between two sorted values, is measured on the sums as the working precision forms
// them.
using Exact = Pair<double>;

// Pairs whose high part is the nearest double to their value, as sums and products of pairs are, compare as
// their high parts and then their low parts.
bool at_least(Exact a, Exact b) { return a.hi > b.hi || (a.hi == b.hi && a.lo >= b.lo); }
bool exceeds(Exact a, Exact b) { return a.hi > b.hi || (a.hi == b.hi && a.lo > b.lo); }
bool equal(Exact a, Exact b) { return a.hi == b.hi && a.lo == b.lo; }

// A running sum of weights in both forms. The double-double is kept as the sum rounded at each step and the
// sum of the rounding errors, which is quick, since neither waits on the other; it is exact while the errors
// sum exactly, as they do for equal weights: every one is a multiple of the weight's last bit, and folding
// them into the head every 4096 terms keeps their sum below 2^53 such bits for any count up to 2^41.
template <class T>
struct WeightSum {
  T rounded = 0;
  Exact exact{0, 0};

  void add(T weight) {
    const auto [sum, error] = two_sum(head_, static_cast<double>(weight));
    head_ = sum;
    errors_ += error;
    exact = fast_two_sum(head_, errors_);
    if (++terms_ % kFoldEvery == 0) {
      head_ = exact.hi;
      errors_ = exact.lo;
    }
    rounded += weight;
  }

 private:
  static constexpr int64_t kFoldEvery = 4096;
  double head_ = 0, errors_ = 0;
  int64_t terms_ = 0;
};

// Double weights whose largest magnitude lies beyond 2^900 either way are multiplied by 2^-1000 or 2^1000.
// Then a sum of up to 2^63 of them cannot overflow, and the halves into which a product splits its factors
// keep every bit clear of the subnormal range, so that the tests stay exact for equal weights of any size.
// Scaling up is exact; scaling down rounds only weights below 2^-22, beside a largest one above 2^900. The
// result is measured on the scaled sums and scaled back. Float weights need nothing: doubles span their
// range.
template <class T>
T weight_scale(const T* weights, int64_t n) {
  if constexpr (std::is_same_v<T, float>) {
    return 1;
  } else {
    double largest = 0;
    for (int64_t i = 0; i < n; ++i) largest = std::max(largest, magnitude(weights[i]));
    if (largest > 0x1p900 && largest <= std::numeric_limits<double>::max()) return 0x1p-1000;
    if (largest > 0 && largest < 0x1p-900) return 0x1p1000;
    return 1;
  }
}

// The whole weight W, the target T = W q, and what the sums are measured in.
template <class T>
struct Target {
  WeightSum<T> total;
  Exact exact;
  T rounded;
  T order;
  T scale;

  Target(const T* weights, int64_t n, T q) : order(q), scale(weight_scale(weights, n)) {
    for (int64_t i = 0; i < n; ++i) total.add(weights[i] * scale);
    exact = total.exact * static_cast<double>(q);
    rounded = total.rounded * q;
  }
};

template <class T>
T quantile_of_sorted(const Scratch<Weighted<T>>& sorted, const Target<T>& target) {
  const int64_t n = sorted.size();
  const bool odd = n % 2 == 1;
  // The first value whose weight takes the running sum to the target, or else the last.
  WeightSum<T> sum;
  int64_t i = 0;
  for (;; ++i) {
    sum.add(sorted[i].weight * target.scale);
    if (at_least(sum.exact, target.exact) || i == n - 1) break;
  }
  const auto [value, weight] = sorted[i];

  if (exceeds(sum.exact, target.exact)) {
    // The target lies inside this value's weight. It stands alone when nothing before it has weight, and
    // for an odd count when the weights before it are the target's share of all the others, which makes it
    // the middle value for equal weights. Otherwise the result lies between it and the last value before it
    // that has weight, as far as the target lies into its weight.
    const T scaled = weight * target.scale;
    const Exact before = sum.exact + -static_cast<double>(scaled);
    if (before.hi <= 0) return value;
    const Exact share_of_others =
        (target.total.exact + -static_cast<double>(scaled)) * static_cast<double>(target.order);
    if (odd && equal(before, share_of_others)) return value;
    int64_t previous = i - 1;
    while (previous >= 0 && !(sorted[previous].weight > 0)) --previous;
    // Weights that are all non-negative leave a positive weight before a positive sum; negative or NaN ones
    // may not, and then this value stands.
    if (previous < 0) return value;
    const T into = (target.rounded - (sum.rounded - scaled)) / target.scale;
    return (value - sorted[previous].value) * into / weight + sorted[previous].value;
  }

  // The sum meets the target exactly at this value, or never reaches it. An even count then takes the mean
  // with the next value that has weight, or with the last value when none has.
  if (odd || i == n - 1) return value;
  int64_t next = i + 1;
  while (next < n - 1 && !(sorted[next].weight > 0)) ++next;
  return (value + sorted[next].value) * T{0.5};
}

template <class T>
int weighted_median(const Task<T>& task) {
  // No variables ask for nothing, and nothing is written. A negative count is still refused: success would
  // vouch for a dimension that means nothing.
  if (task.dim && task.integer(task.dim) == 0) return SS_OK;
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
  const Target<T> target(weights, x.n, order);
  for (int64_t j = 0; j < x.p; ++j) {
    for (int64_t i = 0; i < x.n; ++i) entries[i] = {x(j, i), weights[i]};
    quick_sort(entries.data(), x.n, [](const Weighted<T>& entry) { return entry.value; });
    quantiles[j] = quantile_of_sorted(entries, target);
  }
  return SS_OK;
}

template int weighted_quantiles(const Observations<const float>&, const float*, float, float*);
template int weighted_quantiles(const Observations<const double>&, const double*, double, double*);

}  // namespace qox::summary

using namespace qox::summary;

int _rudsSSWMedian(SSTask* task) { return compute_on<float>(task, weighted_median<float>); }

int _ruddSSWMedian(SSTask* task) { return compute_on<double>(task, weighted_median<double>); }
