// The median and the mean of the absolute deviations from the median and the mean.

#include "statistics/summary/basic.hpp"
#include "statistics/summary/order/quantile_rule.hpp"
#include "statistics/summary/order/variable_work.hpp"

namespace qox::summary {
namespace {

constexpr int64_t kNoBudget = INT64_MAX;

template <class T>
int check_request(const Task<T>& task, uint64_t estimates, uint32_t method) {
  const int data_status = check_has_observations(task);
  if (data_status != SS_OK && data_status != SS_ERROR_OBS) return data_status;
  if (!is_layout_code(task.integer(task.obs_storage))) return SS_ERROR_OBS_STORAGE;
  if (estimates & SS_EST_MEDIAN_ABS_DEV) {
    if (!task.median_abs_dev) return SS_ERROR_MEDIAN_ABS_DEV;
    if (!(method & SS_METHOD_FAST)) return SS_ERROR_METHOD;
  }
  if (estimates & SS_EST_MEAN_ABS_DEV) {
    if (!task.mean_abs_dev) return SS_ERROR_MEAN_ABS_DEV;
    if (!(method & (SS_METHOD_FAST | SS_METHOD_GIVEN_MEAN))) return SS_ERROR_METHOD;
    if ((method & SS_METHOD_GIVEN_MEAN) && !task.mean) return SS_ERROR_MEAN;
  }
  return data_status;
}

template <class T>
int median_deviations(const Task<T>& task, Threading threading) {
  const auto x = observations_of(task);
  return for_each_selected_variable(task, 1, kNoBudget, threading, [&](int64_t variable, int64_t, T* work) {
    task.median_abs_dev[variable] = median_and_deviation(x.variable(variable), x.n, work).deviation;
  });
}

template <class T>
int mean_deviation(const Task<T>& task, int64_t variable, bool given_mean, T* work, Threading threading) {
  const auto x = observations_of(task);
  const auto mean_of = [&](const T* values, T& mean) {
    return mean_and_covariance<T>({values, 1, x.n, Layout::kRows}, task.weights, SS_METHOD_FAST, threading,
                                  &mean);
  };
  const T* values = &x(variable, 0);
  if (x.observation_stride() != 1) {
    x.variable(variable).copy_to(work, x.n);
    values = work;
  }

  T centre = given_mean ? task.mean[variable] : 0;
  if (const int status = given_mean ? SS_OK : mean_of(values, centre); status != SS_OK) return status;
  for (int64_t i = 0; i < x.n; ++i) work[i] = magnitude(values[i] - centre);
  return mean_of(work, task.mean_abs_dev[variable]);
}

template <class T>
int mean_deviations(const Task<T>& task, bool given_mean, Threading threading) {
  SharedStatus status;
  status.report(
      for_each_selected_variable(task, 1, kNoBudget, threading, [&](int64_t variable, int64_t, T* work) {
        status.report(mean_deviation(task, variable, given_mean, work, threading));
      }));
  return status.get();
}

template <class T>
int absolute_deviations(const Task<T>& task, uint64_t estimates, uint32_t method, Threading threading) {
  int status = check_request(task, estimates, method);
  if (status == SS_OK && (estimates & SS_EST_MEDIAN_ABS_DEV)) status = median_deviations(task, threading);
  if (status == SS_OK && (estimates & SS_EST_MEAN_ABS_DEV)) {
    status = mean_deviations(task, method & SS_METHOD_GIVEN_MEAN, threading);
  }
  return status;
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
