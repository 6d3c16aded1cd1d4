// The median and the mean of the absolute deviations from the median and the mean.

#include <algorithm>

#include "common/floating_point.hpp"
#include "statistics/summary/basic.hpp"
#include "statistics/summary/order/quantiles.hpp"
#include "statistics/summary/request.hpp"

namespace qox::summary {
namespace {

template <class T>
int check_median_request(const Task<T>& task, uint32_t method) {
  if (!task.median_abs_dev) return SS_ERROR_MEDIAN_ABS_DEV;
  return method & SS_METHOD_FAST ? SS_OK : SS_ERROR_METHOD;
}

template <class T>
int check_mean_request(const Task<T>& task, uint32_t method) {
  if (!task.mean_abs_dev) return SS_ERROR_MEAN_ABS_DEV;
  if (!(method & (SS_METHOD_FAST | SS_METHOD_GIVEN_MEAN))) return SS_ERROR_METHOD;
  return (method & SS_METHOD_GIVEN_MEAN) && !task.mean ? SS_ERROR_MEAN : SS_OK;
}

// Runs body(variable, work) for each selected variable, with `work` the thread's own n values. Every
// variable is an item, and the threads number at most the variables.
template <class T>
int for_each_variable(const Task<T>& task, Threading threading, const auto& body) {
  const int64_t p = task.integer(task.dim), n = task.integer(task.nobs);
  const int64_t threads = std::max<int64_t>(std::min(p, threading.max_threads()), 1);
  const Scratch<T> work(threads, n);
  if (!work) return SS_ERROR_MEMORY;
  SharedStatus status;
  threading.parallel_for(p, threads, [&](int64_t variable, int64_t thread) {
    if (task.selects(variable)) status.report(body(variable, &work[thread * n]));
  });
  return status.get();
}

// A variable's values as adjoining ones: where they lie, or copied into `work`.
template <class T>
const T* adjoining_values(const Observations<const T>& x, int64_t variable, T* work) {
  if (x.observation_stride() == 1) return &x(variable, 0);
  x.variable(variable).copy_to(work, x.n);
  return work;
}

template <class T>
Observations<const T> one_variable(const T* values, int64_t n) {
  return {values, 1, n, Layout::kRows};
}

// Each median is found by the quantile routine on a task of its own.
template <class T>
int median_deviation(const Observations<const T>& x, int64_t variable, T* work, Threading threading,
                     T& deviation) {
  const T* const values = adjoining_values(x, variable, work);
  T centre = 0;
  if (const int status = medians(one_variable(values, x.n), threading, &centre); status != SS_OK)
    return status;
  for (int64_t i = 0; i < x.n; ++i) work[i] = magnitude(values[i] - centre);
  return medians(one_variable<T>(work, x.n), threading, &deviation);
}

template <class T>
int median_deviations(const Task<T>& task, Threading threading) {
  const auto x = observations_of(task);
  return for_each_variable(task, threading, [&](int64_t variable, T* work) {
    T deviation = 0;
    const int status = median_deviation(x, variable, work, threading, deviation);
    if (status == SS_OK) task.median_abs_dev[variable] = deviation;
    return status;
  });
}

// Each mean is found by the basic statistics on a task of its own.
template <class T>
int mean_deviation(const Task<T>& task, int64_t variable, bool given_mean, T* work, Threading threading) {
  const auto x = observations_of(task);
  const auto mean_of = [&](const T* values, T& mean) {
    return mean_and_covariance<T>(one_variable(values, x.n), task.weights, SS_METHOD_FAST, threading, &mean);
  };
  const T* const values = adjoining_values(x, variable, work);
  T centre = given_mean ? task.mean[variable] : 0;
  if (const int status = given_mean ? SS_OK : mean_of(values, centre); status != SS_OK) return status;
  for (int64_t i = 0; i < x.n; ++i) work[i] = magnitude(values[i] - centre);
  return mean_of(work, task.mean_abs_dev[variable]);
}

template <class T>
int mean_deviations(const Task<T>& task, bool given_mean, Threading threading) {
  return for_each_variable(task, threading, [&](int64_t variable, T* work) {
    return mean_deviation(task, variable, given_mean, work, threading);
  });
}

// The arguments of the mean deviations are looked at only once the median deviations are written, so that
// a refusal of the means keeps the medians.
template <class T>
int absolute_deviations(const Task<T>& task, uint64_t estimates, uint32_t method, Threading threading) {
  const bool medians = estimates & SS_EST_MEDIAN_ABS_DEV, means = estimates & SS_EST_MEAN_ABS_DEV;
  const int data_status = check_has_observations(task);
  if (data_status != SS_OK && data_status != SS_ERROR_OBS) return data_status;
  if (!is_layout_code(task.integer(task.obs_storage))) return SS_ERROR_OBS_STORAGE;
  if (const int status = medians ? check_median_request(task, method) : SS_OK; status != SS_OK) return status;
  if (data_status != SS_OK) {  // Nothing can run, so every argument is looked at before that is said.
    const int status = means ? check_mean_request(task, method) : SS_OK;
    return status != SS_OK ? status : data_status;
  }
  if (const int status = medians ? median_deviations(task, threading) : SS_OK; status != SS_OK) return status;
  if (!means) return SS_OK;
  if (const int status = check_mean_request(task, method); status != SS_OK) return status;
  return mean_deviations(task, method & SS_METHOD_GIVEN_MEAN, threading);
}

}  // namespace
}  // namespace qox::summary

using namespace qox::summary;

int _rudsSSMAD(SSTask* task, uint64_t estimates, uint32_t method, const ThreadingOps* threading) {
  return compute_on<float>(task, absolute_deviations<float>, estimates, method, qox::Threading(threading));
}

int _ruddSSMAD(SSTask* task, uint64_t estimates, uint32_t method, const ThreadingOps* threading) {
  return compute_on<double>(task, absolute_deviations<double>, estimates, method, qox::Threading(threading));
}
