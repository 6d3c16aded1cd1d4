// The median and the mean of the absolute deviations from the median and the mean.

#include "statistics/summary/basic.hpp"
#include "statistics/summary/order/quantile_rule.hpp"
#include "statistics/summary/order/variable_work.hpp"

namespace qox::summary {
namespace {

constexpr int64_t kNoBudget = INT64_MAX;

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
