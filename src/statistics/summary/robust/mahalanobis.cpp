// The Mahalanobis distance, sqrt((x - mean)' C (x - mean)), where C is an inverse covariance matrix.

#include "statistics/summary/robust/mahalanobis.hpp"

#include <algorithm>
#include <numeric>

#include "common/linear_algebra.hpp"
#include "common/simd.hpp"
#include "statistics/summary/request.hpp"
#include "statistics/summary/robust/covariance_inverse.hpp"

namespace qox::summary {
namespace {

// The observations [first, end) and where their distances go.
template <class T>
struct Request {
  Observations<const T> x;
  int64_t first;
  int64_t end;
  const T* mean;
  const T* inverse;  // read at i + j * p for i >= j
  T* distances;

  void centre(int64_t i, T* centred) const {
    const Strided<const T> observation = x.observation(i);
    for (int64_t j = 0; j < x.p; ++j) centred[j] = observation[j] - mean[j];
  }

  // The form of a point at the centre may round to below zero. Its square root would be NaN, which passes no
  // cut-off, and so would count the most central observation as an outlier: it is taken as zero.
  void set_form(int64_t i, T form) const { distances[i - first] = form < 0 ? 0 : square_root(form); }
};

template <class T>
void measure_one_variable(const Request<T>& request) {
  for (int64_t i = request.first; i < request.end; ++i) {
    const T centred = request.x.data[i] - request.mean[0];
    request.set_form(i, centred * centred * request.inverse[0]);
  }
}

// One observation at a time, with p values of work space.
template <class T>
void measure_singly(const Request<T>& request, T* centred) {
  const int64_t p = request.x.p;
  for (int64_t i = request.first; i < request.end; ++i) {
    request.centre(i, centred);
    T form = 0;
    for (int64_t j = 0; j < p; ++j) {
      const T* const column = request.inverse + j * p;
      const T half =
          std::inner_product(column + j + 1, column + p, centred + j + 1, T{0.5} * column[j] * centred[j]);
      form += centred[j] * (half + half);
    }
    request.set_form(i, form);
  }
}

// One matrix product for each block of observations, with 2 p values of work space for each of them.
template <class T>
void measure_in_blocks(const Request<T>& request, int64_t block_length, T* work) {
  const int64_t p = request.x.p;
  if (p == 1) return measure_one_variable(request);
  T* const centred = work;
  T* const products = work + block_length * p;
  for (int64_t first = request.first; first < request.end; first += block_length) {
    const int64_t count = std::min(block_length, request.end - first);
    for (int64_t r = 0; r < count; ++r) request.centre(first + r, centred + r * p);
    linear_algebra::symm('L', 'L', p, count, 1, request.inverse, p, centred, p, 0, products, p);
    for (int64_t r = 0; r < count; ++r) {
      request.set_form(first + r,
                       std::inner_product(centred + r * p, centred + (r + 1) * p, products + r * p, T{0}));
    }
  }
}

// Without work space from the caller: an observation at a time.
template <class T>
int measure_without_work(const Request<T>& request) {
  constexpr int64_t kMostOnStack = 1024;
  const int64_t p = request.x.p;
  if (p == 1) {
    measure_one_variable(request);
  } else if (p <= kMostOnStack) {
    T centred[kMostOnStack];
    measure_singly(request, centred);
  } else {
    const Scratch<T> centred(p);
    if (!centred) return SS_ERROR_MEMORY;
    measure_singly(request, centred.data());
  }
  return SS_OK;
}

template <class T>
int distances_of_task(const Task<T>& task) {
  const Observations<const T> x = observations_by_exact_code(task);
  if (x.p < 1) return SS_ERROR_DIM;
  return mahalanobis_distances(x, task.integer(task.mah_first_obs), task.integer(task.mah_end_obs),
                               task.mah_mean, task.mah_inv_cov, task.mah_distances, task.mah_buffer,
                               task.mah_buffer ? task.count(task.mah_buffer_count) : 0);
}

constexpr int64_t kLeastThreadedValues = 10000;

// The observations are cut into as many ranges as the limit allows, up to one each, and the blocks of a
// range start with it. The matrix product rounds an observation's distance by where it stands in its block,
// so the ranges follow the limit, and the distances with them; the threads, and their work space, follow the
// amount of work.
int64_t parts_for(int64_t p, int64_t n, Threading threading) {
  return n <= (kLeastThreadedValues - 1) / p ? 1 : std::clamp<int64_t>(threading.max_threads(), 1, n);
}

int64_t threads_for(int64_t p, int64_t n, int64_t parts) {
  return std::clamp<int64_t>(p * n / kLeastThreadedValues, 1, parts);
}

// A block and its product then stay in the second-level cache. No block is longer than a range.
int64_t block_length_for(int64_t p, int64_t n, int64_t parts) {
  constexpr int64_t kBlockValues = 8192;
  constexpr int64_t kShortestBlock = 32;
  return std::min(std::max(kBlockValues / p, kShortestBlock), n / parts + n % parts);
}

// For the budget cuts: each of as many ranges as the limit allows, once n p reaches 10,000, takes an equal
// share of 10,000,000 bytes, and its blocks fill half of it with centred observations; a share too small for
// two observations measures one at a time.
struct BudgetCuts {
  int64_t parts, range_length, block_length;

  BudgetCuts(int64_t p, int64_t n, int64_t value_bytes, Threading threading) {
    constexpr int64_t kBudget = 10'000'000;
    const bool threaded =
        static_cast<uint64_t>(n) * static_cast<uint64_t>(p) >= static_cast<uint64_t>(kLeastThreadedValues);
    const int64_t limit = threaded ? std::max<int64_t>(threading.max_threads(), 1) : 1;
    range_length = n / limit + (n % limit != 0);
    parts = n / range_length + (n % range_length != 0);
    // The share counts a last range that the rounding up may leave empty.
    const int64_t sharing = n % limit == 0 ? limit : n / range_length + 1;
    const int64_t observations_per_share = kBudget / sharing / value_bytes / p;
    block_length = observations_per_share >= 2 ? observations_per_share / 2 : 0;
  }
};

// The first of the items [0, items) that fall to `thread` of `threads`, in runs of nearly equal length.
int64_t first_of_run(int64_t items, int64_t threads, int64_t thread) {
  return thread * (items / threads) + std::min(thread, items % threads);
}

}  // namespace

template <class T>
int mahalanobis_distances(const Observations<const T>& x, int64_t first, int64_t end, const T* mean,
                          const T* inverse, T* distances, T* work, int64_t work_count) {
  const Request<T> request{x, first, end, mean, inverse, distances};
  const int64_t block_length = work ? work_count / 2 / x.p : 0;
  if (block_length == 0) return measure_without_work(request);
  measure_in_blocks(request, block_length, work);
  return SS_OK;
}

template int mahalanobis_distances(const Observations<const float>&, int64_t, int64_t, const float*,
                                   const float*, float*, float*, int64_t);
template int mahalanobis_distances(const Observations<const double>&, int64_t, int64_t, const double*,
                                   const double*, double*, double*, int64_t);

template <class T>
DistancePass<T>::DistancePass(const Observations<const T>& x, Threading threading, Cuts cuts)
    : x_(x), threading_(threading) {
  if (cuts == kBudgetBlocks) {
    const BudgetCuts budget(x.p, x.n, sizeof(T), threading);
    parts_ = budget.parts;
    range_length_ = budget.range_length;
    // A block never reaches past its range, so none needs more work space than a range.
    block_length_ = std::min(budget.block_length, range_length_);
  } else {
    parts_ = parts_for(x.p, x.n, threading);
    range_length_ = x.n / parts_;
    block_length_ = block_length_for(x.p, x.n, parts_);
  }
  threads_ = threads_for(x.p, x.n, parts_);
  buffers_ = Scratch<T>(threads_, 2, std::max<int64_t>(block_length_, 1), x.p);
}

template <class T>
int DistancePass<T>::measure(const T* mean, T* cov, T* distances) const {
  if (const int status = lift_and_invert(x_.p, cov); status != SS_OK) return status;
  SharedStatus status;
  threading_.parallel_region(threads_, [&](int64_t, int64_t thread) {
    T* const work = &buffers_[thread * 2 * std::max<int64_t>(block_length_, 1) * x_.p];
    for (int64_t part = first_of_run(parts_, threads_, thread),
                 end_part = first_of_run(parts_, threads_, thread + 1);
         part < end_part; ++part) {
      const int64_t first = part * range_length_, end = part == parts_ - 1 ? x_.n : first + range_length_;
      const Request<T> request{x_, first, end, mean, cov, distances + first};
      if (block_length_ == 0) {
        status.report(measure_without_work(request));
      } else {
        measure_in_blocks(request, block_length_, work);
      }
    }
  });
  return status.get();
}

template <class T>
int DistancePass<T>::measure_each(const T* mean, T* cov, T* distances) const {
  if (const int status = lift_and_invert(x_.p, cov); status != SS_OK) return status;
  return measure_without_work<T>({x_, 0, x_.n, mean, cov, distances});
}

template class DistancePass<float>;
template class DistancePass<double>;

}  // namespace qox::summary

using namespace qox::summary;

int _rudsSSMahDistance(SSTask* task, uint64_t, uint32_t, const ThreadingOps*) {
  return compute_on<float>(task, distances_of_task<float>);
}

int _ruddSSMahDistance(SSTask* task, uint64_t, uint32_t, const ThreadingOps*) {
  return compute_on<double>(task, distances_of_task<double>);
}
