// Robust mean and covariance by Rocke's S-estimator: observations are weighted by the translated biweight of
// their Mahalanobis distance, and the distances measured again, until the weights settle.

#include <algorithm>

#include "common/simd.hpp"
#include "statistics/summary/basic.hpp"
#include "statistics/summary/matrix_storage.hpp"
#include "statistics/summary/order/quantile_rule.hpp"
#include "statistics/summary/request.hpp"
#include "statistics/summary/robust/biweight_constants.hpp"
#include "statistics/summary/robust/mahalanobis.hpp"
#include "statistics/summary/robust/ogk_start.hpp"
#include "statistics/summary/sorting/radix_sort.hpp"

namespace qox::summary {
namespace {

template <class T>
struct Parameters {
  T breakdown;
  T rejection = by_precision<T>(0.001f, 0.001);
  T accuracy = by_precision<T>(0.001f, 0.001);
  int64_t most_iterations = 100;

  Parameters(const Task<T>& task, int64_t p, int64_t n)
      : breakdown(T{0.5} * static_cast<T>(n - p) / static_cast<T>(n)) {
    const T* const given = task.robust_params;
    if (!given || task.count(task.robust_param_count) != 4) return;
    if (given[0] < breakdown) breakdown = given[0];
    if (given[1] > 0 && given[1] < 1) rejection = given[1];
    if (given[2] > 0) accuracy = given[2];
    if (given[3] > -1) most_iterations = truncated(given[3]);
  }
};

template <class T>
T biweight(T distance, T translation, T width) {
  if (distance < translation) return 1;
  if (!(width > 0 && distance <= translation + width)) return 0;
  const T across = (distance - translation) / width;
  const double complement = 1.0 - across * across;
  return static_cast<T>(complement * complement);
}

template <class T>
class SEstimator {
 public:
  SEstimator(const Task<T>& task, Threading threading)
      : x_(observations_of(task)),
        parameters_(task, x_.p, x_.n),
        threading_(threading),
        mean_(task.robust_mean) {}

  int run(const SymmetricMatrix<T>& result) {
    if (!pass_ || !cov_ || !distances_ || !weights_ || !work_) return SS_ERROR_MEMORY;
    int status = start();
    if (status == SS_OK && parameters_.most_iterations > 0) status = iterate();
    if (status == SS_OK) result.assign(SymmetricMatrix<T>{cov_.data(), x_.p});
    return status;
  }

 private:
  T chi_square_quantile(T probability) const { return static_cast<T>(__ruddChi2ICDF(x_.p, probability)); }

  // The weighted mean, and the weighted covariance times factor(W, d), W being the sum of the weights and d
  // the covariance's own divisor W - W2 / W, so that the factor can undo it.
  int estimate(const auto& factor) {
    T sums[2] = {0, 0};
    const int status =
        mean_and_covariance<T>(x_, weights_.data(), SS_METHOD_FAST, threading_, mean_, cov_.data(), sums);
    if (status != SS_OK) return status;
    const T scale = factor(sums[0], sums[0] - sums[1] / sums[0]);
    for (T& element : cov_) element *= scale;
    return SS_OK;
  }

  // Keeps the nearest nine tenths, as they would be if the distances were chi-square with their own median.
  int start() {
    if (const int status = squared_ogk_distances(x_, threading_, distances_.data()); status != SS_OK) {
      return status;
    }
    const T middle = median<T>({distances_.data(), 1}, x_.n, work_.data());
    const T cut = chi_square_quantile(by_precision<T>(0.9f, 0.9)) * middle / chi_square_quantile(0.5);
    int64_t kept = 0;
    for (int64_t i = 0; i < x_.n; ++i) {
      weights_[i] = distances_[i] < cut;
      kept += distances_[i] < cut;
    }
    // With none kept the start covariance would be 0 / 0, and no step could begin from it.
    if (kept == 0) return SS_ERROR_TOO_FEW_KEPT;
    return estimate([](T total, T divisor) { return 1 / total * divisor; });
  }

  struct Reweighting {
    T weighted_squares = 0;  // of the distances
    T squared_change = 0;    // of the weights
  };

  Reweighting reweight(T distance_scale, Biweight shape) {
    const auto translation = static_cast<T>(shape.translation), width = static_cast<T>(shape.width);
    Reweighting sums;
    for (int64_t i = 0; i < x_.n; ++i) {
      const T distance = distances_[i] * distance_scale;
      const T weight = biweight(distance, translation, width);
      const T change = weight - std::exchange(weights_[i], weight);
      sums.squared_change += change * change;
      // A rejected observation adds nothing, though its square may overflow: 0 times infinity would make the
      // sum, and so the whole covariance, NaN because of a single far outlier.
      if (weight > 0) sums.weighted_squares += weight * (distance * distance);
    }
    return sums;
  }

  // The distance at `rank` among the distances sorted upwards as the order statistics sort them, in IEEE
  // 754's total order, which puts NaNs with the sign bit set first and other NaNs last. A distance is NaN
  // where terms of a far point's form overflow with opposite signs. While none is, selection finds the same
  // value without sorting; beside a NaN its comparisons all fail, and what it returned would depend on where
  // it met the NaN.
  int distance_of_rank(int64_t rank, T& ranked) {
    bool any_nan = false;
    for (int64_t i = 0; i < x_.n; ++i) {
      work_[i] = distances_[i];
      any_nan |= is_nan(distances_[i]);
    }
    if (!any_nan) {
      ranked = quick_select(work_.data(), x_.n, rank);
      return SS_OK;
    }
    const Scratch<T> sort_work(x_.n);
    if (!sort_work) return SS_ERROR_MEMORY;
    sort_ascending(work_.data(), x_.n, sort_work.data());
    ranked = work_[rank];
    return SS_OK;
  }

  int iterate() {
    // Weights are refined only while the square of the accuracy is a positive finite number. One that
    // underflows to zero or overflows stops before the first step, as a limit of no steps does, and the start
    // estimate stands.
    const T squared_accuracy = parameters_.accuracy * parameters_.accuracy;
    if (!(2 * squared_accuracy > squared_accuracy)) return SS_OK;
    const Biweight shape = choose_biweight(x_.p, parameters_.breakdown, parameters_.rejection);
    // Distances are scaled so that the one of this rank is where normal data would have it.
    const int64_t rank = (x_.n + x_.p + 1) / 2;
    const T expected = square_root(chi_square_quantile(static_cast<T>(rank) / static_cast<T>(x_.n + 1)));

    std::ranges::fill(weights_, 1);
    for (int64_t iteration = 0; iteration < parameters_.most_iterations; ++iteration) {
      if (const int status = pass_.measure(mean_, cov_.data(), distances_.data()); status != SS_OK) {
        return status;
      }
      T ranked = 0;
      if (const int status = distance_of_rank(rank - 1, ranked); status != SS_OK) return status;
      const Reweighting sums = reweight(expected / ranked, shape);
      // Weights only at distance 0 leave nothing to scale the covariance by, as no weights at all do:
      // dividing by the zero sum would report an infinite covariance as a success.
      if (!(sums.weighted_squares > 0)) return SS_ERROR_TOO_FEW_KEPT;
      const auto factor = [&](T, T divisor) {
        return static_cast<T>(x_.p) * divisor / sums.weighted_squares;
      };
      if (const int status = estimate(factor); status != SS_OK) return status;
      if (sums.squared_change <= squared_accuracy) break;
    }
    return SS_OK;
  }

  const Observations<const T> x_;
  const Parameters<T> parameters_;
  const Threading threading_;
  T* const mean_;
  const DistancePass<T> pass_{x_, threading_, DistancePass<T>::kBudgetBlocks};
  const Scratch<T> cov_{x_.p, x_.p}, distances_{x_.n}, weights_{x_.n}, work_{x_.n};
};

template <class T>
int robust_covariance(const Task<T>& task, uint32_t method, Threading threading) {
  const int64_t p = task.count(task.dim), n = task.count(task.nobs);
  if (p < 1) return SS_ERROR_DIM;
  if (n <= p || n - p <= p) return SS_ERROR_NOBS;
  if (!task.obs_storage) return SS_ERROR_NO_STORAGE_CODE;
  if (!is_layout_code(task.integer(task.obs_storage))) return SS_ERROR_OBS_STORAGE;
  if (!task.robust_mean) return SS_ERROR_ROBUST_MEAN;
  if (!task.robust_cov) return SS_ERROR_ROBUST_COV;
  if (!task.robust_cov_storage) return SS_ERROR_NO_STORAGE_CODE;
  const int64_t storage = task.integer(task.robust_cov_storage);
  if (!is_matrix_storage_code(storage)) return SS_ERROR_OBS_STORAGE;
  if (!(method & SS_METHOD_TBS)) return SS_ERROR_METHOD;
  if (!task.obs) return SS_ERROR_OBS;
  return SEstimator<T>(task, threading).run({task.robust_cov, p, matrix_storage_of(storage)});
}

}  // namespace
}  // namespace qox::summary

using namespace qox::summary;

int _rudsSSRobustCovariance(SSTask* task, uint64_t /*estimates*/, uint32_t method,
                            const ThreadingOps* threading) {
  return compute_on<float>(task, robust_covariance<float>, method, qox::Threading(threading));
}

int _ruddSSRobustCovariance(SSTask* task, uint64_t /*estimates*/, uint32_t method,
                            const ThreadingOps* threading) {
  return compute_on<double>(task, robust_covariance<double>, method, qox::Threading(threading));
}
