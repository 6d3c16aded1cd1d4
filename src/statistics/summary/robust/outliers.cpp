// BACON, after Billor, Hadi and Velleman: a small central subset is replaced, over and over, by all the
// observations whose Mahalanobis distance from it is below a chi-square cut-off.

#include <algorithm>
#include <span>

#include "common/simd.hpp"
#include "statistics/summary/basic.hpp"
#include "statistics/summary/order/quantiles.hpp"
#include "statistics/summary/order/weighted_median.hpp"
#include "statistics/summary/request.hpp"
#include "statistics/summary/robust/covariance_inverse.hpp"
#include "statistics/summary/robust/mahalanobis.hpp"

namespace qox::summary {
namespace {

// Sizes of subsets, per variable.
constexpr int64_t kFirstSubset = 5;
constexpr int64_t kTooSmallSubset = 4;

// The next subset is a function of the current one alone, its cut-off following its size, so the sizes
// either settle or run round a cycle; where each step of the cycle changes the size by the stopping share
// or more, nothing ends the loop but this bound. The tests hold such a sample: 32 observations of one
// variable, with the Mahalanobis start, a significance of 0.63 and the default stopping share.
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

// The 5p observations of least distance, offered in index order. A tie with the farthest held does not
// enter, and of equal farthest the first held goes first.
template <class T>
class Nearest {
 public:
  Nearest(int64_t* indices, T* distances, int64_t size)
      : indices_(indices), distances_(distances), size_(size) {}

  void offer(int64_t i, T distance) {
    if (held_ < size_) {
      if (held_ == 0 || distance > distances_[farthest_]) farthest_ = held_;
      indices_[held_] = i;
      distances_[held_++] = distance;
      return;
    }
    if (!(distance < distances_[farthest_])) return;
    indices_[farthest_] = i;
    distances_[farthest_] = distance;
    farthest_ = 0;
    for (int64_t k = 1; k < size_; ++k) {
      if (distances_[k] > distances_[farthest_]) farthest_ = k;
    }
  }

 private:
  int64_t* const indices_;
  T* const distances_;
  const int64_t size_;
  int64_t held_ = 0;
  int64_t farthest_ = 0;
};

// The work space of the threads' matrix products, whatever the size of the data. A thread measures blocks
// that fill half its share with centred observations, the other half taking their products; a share too
// small for two observations measures them one at a time, in blocks of 2048.
template <class T>
constexpr int64_t kSharedWorkBytes = by_precision<T>(10'000'000, 5'000'000);

constexpr int64_t kLeastThreadedValues = 10'000;
constexpr int64_t kUnbufferedBlock = 2048;

template <class T>
struct Cuts {
  int64_t threads;
  int64_t share;         // values of the shared work space, for each thread
  int64_t block_length;  // observations
  bool buffered;         // or measured one at a time

  Cuts(int64_t p, int64_t n, int64_t limit) {
    int64_t values = 0;
    const bool threaded = __builtin_mul_overflow(n, p, &values) || values >= kLeastThreadedValues;
    // Every thread the limit allows takes a kept count and a block of distances, also beyond a thread per
    // observation, where all but the last have empty ranges; a limit too large for that memory is refused
    // as any other request is.
    threads = threaded ? std::max<int64_t>(limit, 1) : 1;
    share = kSharedWorkBytes<T> / threads / int64_t{sizeof(T)};
    const int64_t fit = share / p;
    buffered = fit >= 2;
    block_length = buffered ? fit / 2 : kUnbufferedBlock;
  }
};

// The subset is held in the caller's result array, as the weights of its members.
template <class T>
class Bacon {
 public:
  Bacon(const Task<T>& task, Threading threading)
      : x_(observations_of(task)),
        weights_(task.weights),
        subset_(task.outlier_weights),
        parameters_(task),
        threading_(threading),
        cuts_(x_.p, x_.n, threading.max_threads()) {}

  int run() {
    if (const int status = take_memory(); status != SS_OK) return status;
    std::fill_n(kept_.data(), cuts_.threads, 0);
    std::fill_n(subset_, x_.n, 0);
    const int status = parameters_.mahalanobis_start ? start_from_mean() : start_from_median();
    if (status != SS_OK) return status;
    for (const int64_t i : nearest_) subset_[i] = weight(i);
    return iterate();
  }

 private:
  // In this order, each only once the one before it was granted.
  int take_memory() {
    const int64_t p = x_.p, threads = cuts_.threads;
    if (!(nearest_ = Scratch<int64_t>(kFirstSubset, p)) || !(kept_ = Scratch<int64_t>(threads)) ||
        !(nearest_distances_ = Scratch<T>(kFirstSubset, p)) || !(centre_ = Scratch<T>(p)) ||
        !(cov_ = Scratch<T>(p, p)) ||
        !(shared_work_ = Scratch<T>(kSharedWorkBytes<T> / int64_t{sizeof(T)})) ||
        !(blocks_ = Scratch<T>(threads, cuts_.block_length))) {
      return SS_ERROR_MEMORY;
    }
    return SS_OK;
  }

  T weight(int64_t i) const { return weights_ ? weights_[i] : 1; }

  // The start measures its distances a block at a time, and keeps the nearest of each block.
  template <class Measure>
  int choose_nearest(const Measure& measure) {
    Nearest<T> nearest(nearest_.data(), nearest_distances_.data(), kFirstSubset * x_.p);
    T block[kUnbufferedBlock];
    for (int64_t first = 0; first < x_.n; first += kUnbufferedBlock) {
      const int64_t end = std::min(first + kUnbufferedBlock, x_.n);
      if (const int status = measure(first, end, block); status != SS_OK) return status;
      for (int64_t i = first; i < end; ++i) nearest.offer(i, block[i - first]);
    }
    return SS_OK;
  }

  int start_from_mean() {
    int status = mean_and_covariance(x_, weights_, SS_METHOD_1PASS, threading_, centre_.data(), cov_.data());
    if (status == SS_OK) status = lift_and_invert(x_.p, cov_.data());
    if (status != SS_OK) return status;
    return choose_nearest([&](int64_t first, int64_t end, T* distances) {
      return mahalanobis_distances<T>(x_, first, end, centre_.data(), cov_.data(), distances);
    });
  }

  int start_from_median() {
    const int status = weights_ ? weighted_quantiles(x_, weights_, T{0.5}, centre_.data())
                                : medians(x_, threading_, centre_.data());
    if (status != SS_OK) return status;
    return choose_nearest([&](int64_t first, int64_t end, T* distances) {
      for (int64_t i = first; i < end; ++i) {
        T squares = 0;
        for (int64_t j = 0; j < x_.p; ++j) squares += (x_(j, i) - centre_[j]) * (x_(j, i) - centre_[j]);
        distances[i - first] = square_root(squares);
      }
      return SS_OK;
    });
  }

  // The chi-square cut-off is widened for a small sample, and again while the subset holds less than half.
  T widening(int64_t subset_size) const {
    const T n = static_cast<T>(x_.n), p = static_cast<T>(x_.p), size = static_cast<T>(subset_size);
    const T half = (p + n) * T{0.5} + T{0.5};
    const T for_sample = 1 + (p + 1) / (n - p) + 2 / ((n - 1) - 3 * p);
    return std::max<T>(0, (half - size) / (half + size)) + for_sample;
  }

  // Each thread measures its own range of observations, in blocks, and drops from the subset those not
  // within the cut-off. It counts the rest.
  int keep_within(T cutoff) {
    const int64_t threads = cuts_.threads, range = x_.n / threads;
    SharedStatus status;
    threading_.parallel_region(threads, [&](int64_t, int64_t thread) {
      T* const distances = &blocks_[thread * cuts_.block_length];
      T* const work = cuts_.buffered ? &shared_work_[thread * cuts_.share] : nullptr;
      const int64_t first = thread * range, end = thread == threads - 1 ? x_.n : first + range;
      for (int64_t block = first; block < end; block += cuts_.block_length) {
        const int64_t block_end = std::min(block + cuts_.block_length, end);
        const int measured = mahalanobis_distances<T>(x_, block, block_end, centre_.data(), cov_.data(),
                                                      distances, work, cuts_.share);
        if (measured != SS_OK) return status.report(measured);
        int64_t kept = 0;
        for (int64_t i = block; i < block_end; ++i) {
          const bool within = cutoff > distances[i - block];
          if (!within) subset_[i] = 0;
          kept += within;
        }
        kept_[thread] += kept;
      }
    });
    return status.get();
  }

  int iterate() {
    const T chi = square_root(static_cast<T>(__ruddChi2ICDF(x_.p, 1.0 - parameters_.significance)));
    int64_t size = kFirstSubset * x_.p;
    for (int iteration = 0; iteration < kMostIterations; ++iteration) {
      int status = mean_and_covariance(x_, subset_, SS_METHOD_1PASS, threading_, centre_.data(), cov_.data());
      if (status == SS_OK) status = lift_and_invert(x_.p, cov_.data());
      if (status != SS_OK) return status;
      const T cutoff = widening(size) * chi;
      for (int64_t i = 0; i < x_.n; ++i) subset_[i] = weight(i);
      if (const int measured = keep_within(cutoff); measured != SS_OK) return measured;
      const int64_t previous = std::exchange(size, 0);
      for (int64_t& kept : std::span(kept_.data(), cuts_.threads)) size += std::exchange(kept, 0);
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
  const Cuts<T> cuts_;
  Scratch<int64_t> nearest_, kept_;
  Scratch<T> nearest_distances_, centre_, cov_, shared_work_, blocks_;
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
