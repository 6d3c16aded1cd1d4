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

}  // namespace qox::summary

using namespace qox::summary;

int _rudsSSMahDistance(SSTask* task, uint64_t, uint32_t, const ThreadingOps*) {
  return compute_on<float>(task, distances_of_task<float>);
}

int _ruddSSMahDistance(SSTask* task, uint64_t, uint32_t, const ThreadingOps*) {
  return compute_on<double>(task, distances_of_task<double>);
}
