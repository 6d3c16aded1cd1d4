// BACON, after Billor, Hadi and Velleman: a small central subset is replaced, over and over, by all the
// observations whose Mahalanobis distance from it is below a chi-square cut-off.

#include <algorithm>
#include <span>

#include "common/simd.hpp"
#include "statistics/summary/basic.hpp"
#include "statistics/summary/order/quantiles.hpp"
#include "statistics/summary/order/weighted_median.hpp"
#include "statistics/summary/request.hpp"
#include "statistics/summary/robust/mahalanobis.hpp"

namespace qox::summary {
namespace {

// Sizes of subsets, per variable.
constexpr int64_t kFirstSubset = 5;
constexpr int64_t kTooSmallSubset = 4;

constexpr int kMostIterations = 1000;

template <class T>
struct Parameters {
  bool mahalanobis_start = false;
  T significance = by_precision<T>(0.05f, 0.05);
  T settled_change = by_precision<T>(0.005f, 0.005);

  explicit Parameters(const Task<T>& task) {
    const T* const given = task.outlier_params;
    if (!given || task.count(task.outlier_param_count) != 3) return;
    mahalanobis_start = truncated(given[0]) == SS_BACON_START_MAHALANOBIS;
    if (given[1] >= 0 && given[1] <= 1) significance = given[1];
    if (given[2] > 0) settled_change = given[2];
  }
};

// Fills `nearest` with the observations of least distance. A tie with the farthest held does not enter.
template <class T>
void find_nearest(std::span<const T> distances, const Scratch<int64_t>& nearest) {
  const auto find_farthest = [&] {
    return std::ranges::max_element(nearest, {}, [&](int64_t i) { return distances[i]; });
  };
  for (size_t i = 0; i < nearest.size(); ++i) nearest[i] = i;
  int64_t* farthest = find_farthest();
  for (size_t i = nearest.size(); i < distances.size(); ++i) {
    if (!(distances[i] < distances[*farthest])) continue;
    *farthest = i;
    farthest = find_farthest();
  }
}

// The subset is held in the caller's result array, as the weights of its members.
template <class T>
class Bacon {
 public:
  Bacon(const Task<T>& task, Threading threading)
      : x_(observations_of(task)),
        weights_(task.weights),
        subset_(task.outlier_weights),
        parameters_(task),
        threading_(threading) {}

  int run() {
    if (!pass_ || !nearest_ || !centre_ || !cov_ || !distances_) return SS_ERROR_MEMORY;
    std::fill_n(subset_, x_.n, 0);
    const int status =
        parameters_.mahalanobis_start ? measure_from_mean(weights_, true) : measure_from_median();
    if (status != SS_OK) return status;
    find_nearest<T>(distances_, nearest_);
    for (const int64_t i : nearest_) subset_[i] = weight(i);
    return iterate();
  }

 private:
  T weight(int64_t i) const { return weights_ ? weights_[i] : 1; }

  // The start measures an observation at a time, the iterations by blocks of observations.
  int measure_from_mean(const T* weights, bool at_start) {
    const int status =
        mean_and_covariance(x_, weights, SS_METHOD_1PASS, threading_, centre_.data(), cov_.data());
    if (status != SS_OK) return status;
    return at_start ? pass_.measure_each(centre_.data(), cov_.data(), distances_.data())
                    : pass_.measure(centre_.data(), cov_.data(), distances_.data());
  }

  int measure_from_median() {
    const int status = weights_ ? weighted_quantiles(x_, weights_, T{0.5}, centre_.data()) : find_medians();
    if (status != SS_OK) return status;
    for (int64_t i = 0; i < x_.n; ++i) {
      T squares = 0;
      for (int64_t j = 0; j < x_.p; ++j) squares += (x_(j, i) - centre_[j]) * (x_(j, i) - centre_[j]);
      distances_[i] = square_root(squares);
    }
    return SS_OK;
  }

  int find_medians() { return medians(x_, threading_, centre_.data()); }

  // The chi-square cut-off is widened for a small sample, and again while the subset holds less than half.
  T widening(int64_t subset_size) const {
    const T n = static_cast<T>(x_.n), p = static_cast<T>(x_.p), size = static_cast<T>(subset_size);
    const T half = (p + n) * T{0.5} + T{0.5};
    const T for_sample = 1 + (p + 1) / (n - p) + 2 / ((n - 1) - 3 * p);
    return std::max<T>(0, (half - size) / (half + size)) + for_sample;
  }

  int64_t keep_within(T cutoff) {
    int64_t kept = 0;
    for (int64_t i = 0; i < x_.n; ++i) {
      const bool within = distances_[i] < cutoff;
      subset_[i] = within ? weight(i) : 0;
      kept += within;
    }
    return kept;
  }

  int iterate() {
    const T chi = square_root(static_cast<T>(__ruddChi2ICDF(x_.p, 1.0 - parameters_.significance)));
    int64_t size = kFirstSubset * x_.p;
    for (int iteration = 0; iteration < kMostIterations; ++iteration) {
      if (const int status = measure_from_mean(subset_, false); status != SS_OK) return status;
      const int64_t previous = std::exchange(size, keep_within(widening(size) * chi));
      const T change = magnitude(static_cast<T>(size - previous)) / static_cast<T>(previous);
      if (size == x_.n || !(change >= parameters_.settled_change)) break;
    }
    return size > kTooSmallSubset * x_.p ? SS_OK : SS_ERROR_TOO_FEW_KEPT;
  }

  const Observations<const T> x_;
  const T* const weights_;
  T* const subset_;
  const Parameters<T> parameters_;
  const Threading threading_;
  const DistancePass<T> pass_{x_, threading_};
  const Scratch<int64_t> nearest_{kFirstSubset, x_.p};
  const Scratch<T> centre_{x_.p}, cov_{x_.p, x_.p}, distances_{x_.n};
};

template <class T>
int detect_outliers(const Task<T>& task, uint32_t method, Threading threading) {
  if (task.count(task.dim) < 1) return SS_ERROR_DIM;
  if (task.count(task.nobs) / kFirstSubset < task.integer(task.dim)) return SS_ERROR_NOBS;
  if (!is_layout_code(task.count(task.obs_storage))) return SS_ERROR_OBS_STORAGE;
  if (!task.obs) return SS_ERROR_OBS;
  if (!task.outlier_weights) return SS_ERROR_OUTLIER_WEIGHTS;
  if (!(method & SS_METHOD_BACON)) return SS_ERROR_METHOD;
  return Bacon<T>(task, threading).run();
}

}  // namespace
}  // namespace qox::summary

using namespace qox::summary;

int _rudsSSOutliersDetection(SSTask* task, uint64_t /*estimates*/, uint32_t method,
                             const ThreadingOps* threading) {
  return compute_on<float>(task, detect_outliers<float>, method, qox::Threading(threading));
}

int _ruddSSOutliersDetection(SSTask* task, uint64_t /*estimates*/, uint32_t method,
                             const ThreadingOps* threading) {
  return compute_on<double>(task, detect_outliers<double>, method, qox::Threading(threading));
}
