// Robust mean and covariance by Rocke's S-estimator: observations are weighted by the translated biweight of
// their Mahalanobis distance, and the distances measured again, until the weights settle.

#include <algorithm>
#include <span>

#include "common/simd.hpp"
#include "statistics/summary/basic.hpp"
#include "statistics/summary/matrix_storage.hpp"
#include "statistics/summary/order/quantiles.hpp"
#include "statistics/summary/request.hpp"
#include "statistics/summary/robust/biweight_constants.hpp"
#include "statistics/summary/robust/covariance_inverse.hpp"
#include "statistics/summary/robust/mahalanobis.hpp"
#include "statistics/summary/robust/ogk_start.hpp"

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

constexpr int64_t kLeastThreadedValues = 10'000;

// The work space of the threads' matrix products in the distance step, whatever the size of the data.
constexpr int64_t kDistanceWorkBytes = 10'000'000;

// All the threads of the start together hold three vectors of n values each within this many values, unless
// one thread alone needs more.
template <class T>
constexpr int64_t kStartVectorValues = by_precision<T>(2'500'000, 1'250'000);

template <class T>
class SEstimator {
 public:
  SEstimator(const Task<T>& task, Threading threading, MatrixStorage storage)
      : x_(observations_of(task)),
        parameters_(task, x_.p, x_.n),
        threading_(threading),
        mean_(task.robust_mean),
        full_result_(storage == MatrixStorage::kFull ? task.robust_cov : nullptr) {}

  // The distances, their order statistics, the weights before and after a step and, for a packed result,
  // the full matrix follow the distance step's work space in one block.
  int run(const SymmetricMatrix<T>& result) {
    const int64_t p = x_.p, n = x_.n;
    const int64_t limit = std::max<int64_t>(threading_.max_threads(), 1);
    const Scratch<T> block(kDistanceWorkBytes / int64_t{sizeof(T)} + 4 * n + (full_result_ ? 0 : p * p));
    if (!block) return SS_ERROR_MEMORY;
    distance_work_ = block.data();
    distances_ = distance_work_ + kDistanceWorkBytes / int64_t{sizeof(T)};
    sorted_ = distances_ + n;
    previous_weights_ = sorted_ + n;
    weights_ = previous_weights_ + n;
    cov_ = full_result_ ? full_result_ : weights_ + n;

    const Biweight shape = choose_biweight(p, parameters_.breakdown, parameters_.rejection);
    int status = start();
    if (status == SS_OK && parameters_.most_iterations > 0) status = iterate(shape, limit);
    if (status == SS_OK && !full_result_) result.assign(SymmetricMatrix<T>{cov_, p});
    return status;
  }

 private:
  T chi_square_quantile(T probability) const { return static_cast<T>(__ruddChi2ICDF(x_.p, probability)); }

  // The weighted mean, and the weighted covariance times factor(W, d), W being the sum of the weights and d
  // the covariance's own divisor W - W2 / W, so that the factor can undo it.
  int estimate(const T* weights, const auto& factor) {
    T sums[2] = {0, 0};
    const int status = mean_and_covariance<T>(x_, weights, SS_METHOD_FAST, threading_, mean_, cov_, sums);
    if (status != SS_OK) return status;
    const T scale = factor(sums[0], sums[0] - sums[1] / sums[0]);
    for (T& element : std::span(cov_, x_.p * x_.p)) element *= scale;
    return SS_OK;
  }

  // Keeps the nearest nine tenths, as they would be if the distances were chi-square with their own median.
  // The start takes its own work space, given back once the estimate stands.
  int start() {
    const int64_t p = x_.p, n = x_.n;
    const int64_t cap = 3 * n <= kStartVectorValues<T> ? kStartVectorValues<T> / (3 * n) : 1;
    const int64_t threads = std::max<int64_t>(std::min(threading_.max_threads(), cap), 1);
    const Scratch<T> space_block(OgkSpace<T>::values(p, n, threads));
    if (!space_block) return SS_ERROR_MEMORY;
    const OgkSpace<T> space(space_block.data(), p, n, threads);
    T* const scratch = space.vector(0, OgkSpace<T>::kSelection);
    int status = medians_and_deviations(x_, threading_, space.medians, space.deviations, scratch);
    if (status == SS_OK) status = squared_ogk_distances(x_, threading_, space);
    T* const distances = space.distances();
    if (status == SS_OK) {
      status = medians_and_deviations<T>({distances, 1, n, Layout::kRows}, threading_, space.medians,
                                         space.deviations, scratch);
    }
    if (status != SS_OK) return status;
    const T cut =
        chi_square_quantile(by_precision<T>(0.9f, 0.9)) * space.medians[0] / chi_square_quantile(0.5);
    int64_t kept = 0;
    for (int64_t i = 0; i < n; ++i) {
      distances[i] = distances[i] < cut;
      kept += distances[i] != 0;
    }
    // With none kept the start covariance would be 0 / 0, and no step could begin from it.
    if (kept == 0) return SS_ERROR_TOO_FEW_KEPT;
    return estimate(distances, [](T total, T divisor) { return 1 / total * divisor; });
  }

  // Each of as many ranges of ceil(n / limit) observations as are needed goes to a thread, with an equal
  // share of the work space, counted over the ranges that the rounding up leaves, the last one even if
  // empty. A thread measures blocks that fill half its share with centred observations; a share too small
  // for two observations measures them one at a time, in blocks of 2048. The region has a thread for each
  // the limit allows; beyond the ranges they return at once.
  int measure(int64_t limit) const {
    const int64_t p = x_.p, n = x_.n;
    const int64_t range_length = n / limit + (n % limit != 0);
    const int64_t ranges = n % limit == 0 ? limit : n / range_length + 1;
    const int64_t share = kDistanceWorkBytes / ranges / int64_t{sizeof(T)};
    const int64_t fit = share / p;
    const int64_t block_length = fit >= 2 ? fit / 2 : 2048;
    SharedStatus status;
    threading_.parallel_region(limit, [&](int64_t, int64_t thread) {
      if (thread >= ranges) return;
      T* const work = fit >= 2 ? distance_work_ + thread * share : nullptr;
      const int64_t first = thread * range_length, end = std::min(first + range_length, n);
      for (int64_t block = first; block < end; block += block_length) {
        const int measured = mahalanobis_distances<T>(x_, block, std::min(block + block_length, end), mean_,
                                                      cov_, distances_ + block, work, share);
        if (measured != SS_OK) return status.report(measured);
      }
    });
    return status.get();
  }

  int iterate(Biweight shape, int64_t limit) {
    // Weights are refined only while the square of the accuracy is a positive finite number. One that
    // underflows to zero or overflows stops before the first step, as a limit of no steps does, and the start
    // estimate stands.
    const T squared_accuracy = parameters_.accuracy * parameters_.accuracy;
    if (!(2 * squared_accuracy > squared_accuracy)) return SS_OK;
    const int64_t n = x_.n, p = x_.p;
    // Distances are scaled so that the one of this rank is where normal data would have it.
    const int64_t rank = (n + p + 1) / 2;
    const T expected = square_root(chi_square_quantile(static_cast<T>(rank) / static_cast<T>(n + 1)));
    const bool threaded =
        static_cast<uint64_t>(n) * static_cast<uint64_t>(p) >= static_cast<uint64_t>(kLeastThreadedValues);
    const auto translation = static_cast<T>(shape.translation), width = static_cast<T>(shape.width);

    std::fill_n(weights_, n, 1);
    for (int64_t iteration = 0; iteration < parameters_.most_iterations; ++iteration) {
      std::copy_n(weights_, n, previous_weights_);
      int status = lift_and_invert(p, cov_);
      if (status == SS_OK) status = measure(threaded ? limit : 1);
      // The order statistics sort in IEEE 754's total order, which puts NaNs with the sign bit set first
      // and other NaNs last. A distance is NaN where terms of a far point's form overflow with opposite
      // signs.
      if (status == SS_OK)
        status = order_statistics<T>({distances_, 1, n, Layout::kRows}, threading_, sorted_);
      if (status != SS_OK) return status;
      const T distance_scale = expected / sorted_[rank - 1];
      T weighted_squares = 0;
      for (int64_t i = 0; i < n; ++i) {
        const T distance = distances_[i] * distance_scale;
        weights_[i] = biweight(distance, translation, width);
        // A rejected observation adds nothing, though its square may overflow: 0 times infinity would make
        // the sum, and so the whole covariance, NaN because of a single far outlier.
        if (weights_[i] > 0) weighted_squares += weights_[i] * (distance * distance);
      }
      // Weights only at distance 0 leave nothing to scale the covariance by, as no weights at all do:
      // dividing by the zero sum would report an infinite covariance as a success.
      if (!(weighted_squares > 0)) return SS_ERROR_TOO_FEW_KEPT;
      const auto factor = [&](T, T divisor) { return static_cast<T>(p) * divisor / weighted_squares; };
      if (const int estimated = estimate(weights_, factor); estimated != SS_OK) return estimated;
      T squared_change = 0;
      for (int64_t i = 0; i < n; ++i) {
        const T change = weights_[i] - previous_weights_[i];
        squared_change += change * change;
      }
      if (squared_change <= squared_accuracy) break;
    }
    return SS_OK;
  }

  const Observations<const T> x_;
  const Parameters<T> parameters_;
  const Threading threading_;
  T* const mean_;
  T* const full_result_;
  T* distance_work_ = nullptr;
  T* distances_ = nullptr;
  T* sorted_ = nullptr;
  T* previous_weights_ = nullptr;
  T* weights_ = nullptr;
  T* cov_ = nullptr;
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
  return SEstimator<T>(task, threading, matrix_storage_of(storage))
      .run({task.robust_cov, p, matrix_storage_of(storage)});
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
