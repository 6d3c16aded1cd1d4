// Basic statistics, for the routines that ask for them on a task of their own.
#pragma once

#include <cstdint>

#include "common/threading.hpp"
#include "statistics/summary/observations.hpp"
#include "statistics/summary/task.hpp"
#include "statistics/summary/working_task.hpp"

namespace qox::summary {

// What _rudsSSBasic and _ruddSSBasic do. The method is judged first, and then a null task refused.
// SS_METHOD_GIVEN_MEAN leaves the task owning an `internal_buffer`, so that method is not for tasks on the
// stack.
template <class T>
int compute_basic(Task<T>* task, uint64_t estimates, uint32_t method, Threading threading);

// The means of `x`, and its full covariance matrix unless `cov` is null. `weights` may be null, and so may
// `weight_sums`, to which the sums of the weights and of their squares are added.
template <class T>
int mean_and_covariance(const Observations<const T>& x, const T* weights, uint32_t method,
                        Threading threading, T* mean, T* cov = nullptr, T* weight_sums = nullptr) {
  const int64_t layout = storage_code(x.layout), full = SS_MATRIX_FULL;
  Task<T> task = working_task(x, layout);
  task.weights = weights;
  task.accum_weights = weight_sums;
  task.mean = mean;
  task.cov = cov;
  task.cov_storage = &full;
  return compute_basic(&task, cov ? SS_EST_COV : SS_EST_MEAN, method, threading);
}

}  // namespace qox::summary
