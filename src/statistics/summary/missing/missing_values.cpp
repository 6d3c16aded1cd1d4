// Multiple imputation under a normal model. EM gives a start for one chain of data
// augmentation, which draws the missing values and the parameters in turn; each imputation is the end of a
// stretch of it.

#include <algorithm>

#include "statistics/summary/missing/incomplete_data.hpp"
#include "statistics/summary/missing/posterior.hpp"
#include "statistics/summary/request.hpp"

namespace qox::summary {
namespace {

template <class T>
struct Parameters {
  static constexpr int64_t kCount = 5;

  int64_t em_iterations = 50;
  int64_t steps_per_imputation = 30;
  T em_accuracy = by_precision<T>(0.001f, 0.001);
  int64_t imputations;
  int64_t missing;

  explicit Parameters(const T* given) : imputations(truncated(given[3])), missing(truncated(given[4])) {
    if (given[0] >= 1) em_iterations = truncated(given[0]);
    if (given[1] >= 1) steps_per_imputation = truncated(given[1]);
    if (!(given[2] <= 0)) em_accuracy = given[2];  // A NaN is never reached, so all iterations run.
  }
};

// Whether `length` is the product of the factors, without overflow.
bool is_product(int64_t length, int64_t product, auto... factors) {
  return (!__builtin_mul_overflow(product, factors, &product) && ...) && product == length;
}

// The length of a mean followed by a packed covariance matrix.
int64_t packed_length(int64_t p) {
  constexpr int64_t kTooWide = int64_t{1} << 31;
  return p < kTooWide ? p * (p + 3) / 2 : INT64_MAX - 2;
}

template <class T>
bool wants_estimates(const Task<T>& task) {
  return task.mi_est && task.count(task.mi_est_count) != 0;
}

// A prior that is too short counts as none.
template <class T>
const T* prior_of(const Task<T>& task) {
  return task.count(task.mi_prior_count) >= packed_length(task.integer(task.dim)) + 2 ? task.mi_prior
                                                                                      : nullptr;
}

template <class T>
int check_fields(const Task<T>& task, uint32_t method) {
  if (task.count(task.dim) < 1) return SS_ERROR_DIM;
  if (!is_layout_code(task.count(task.obs_storage))) return SS_ERROR_OBS_STORAGE;
  if (!task.mi_params) return SS_ERROR_MI_PARAMS;
  if (!task.mi_param_count) return SS_ERROR_MI_PARAM_COUNT;
  if (task.integer(task.mi_param_count) != Parameters<T>::kCount) return SS_ERROR_MI_PARAM_LENGTH;
  if (task.mi_sim_vals && !task.mi_sim_count) return SS_ERROR_MI_SIM_COUNT;
  if (task.mi_sim_count && !task.mi_sim_vals) return SS_ERROR_MI_SIM_VALS;
  if (!(task.mi_est && task.mi_est_count) && task.count(task.mi_sim_count) == 0) return SS_ERROR_MI_NO_OUTPUT;
  if (!(method & SS_METHOD_IMPUTATION)) return SS_ERROR_METHOD;
  // A count of observations below 1 leaves no entry to find missing, which the check of the stated number
  // of missing values then reports. A null count, or a null array with observations in it, would be read
  // through, so those are refused here.
  if (!task.nobs) return SS_ERROR_NOBS;
  return task.integer(task.nobs) >= 1 && !task.obs ? SS_ERROR_OBS : SS_OK;
}

template <class T>
int check_sizes(const Task<T>& task, const Parameters<T>& parameters) {
  // Every step draws a variate for each degree of freedom, so the chain would never end.
  constexpr int64_t kTooManyDegrees = int64_t{1} << 31;
  const auto x = observations_of(task);
  const int64_t packed = packed_length(x.p);
  if (task.mi_init_est && task.mi_init_est_count && task.integer(task.mi_init_est_count) < packed) {
    return SS_ERROR_MI_INIT_EST_COUNT;
  }
  const int64_t entries = x.n >= 1 ? x.p * x.n : 0;
  if (std::count_if(x.data, x.data + entries, is_missing<T>) != parameters.missing) {
    return SS_ERROR_MI_MISSING_COUNT;
  }
  if (parameters.imputations < 1 || parameters.missing < 1) return SS_ERROR_MI_NOTHING_TO_DRAW;
  if (!is_product(task.count(task.mi_sim_count), parameters.imputations, parameters.missing)) {
    return SS_ERROR_MI_SIM_LENGTH;
  }
  if (wants_estimates(task) && !is_product(task.integer(task.mi_est_count), parameters.imputations,
                                           parameters.steps_per_imputation, packed)) {
    return SS_ERROR_MI_EST_LENGTH;
  }
  const T* const prior = prior_of(task);
  return prior && truncated(prior[x.p + 1]) >= kTooManyDegrees ? SS_ERROR_MI_PRIOR : SS_OK;
}

// The caller's estimates, or else the standard normal distribution.
template <class T>
void set_start(Bordered<T>& model, const T* given) {
  model.set(0, 0, -1);
  model.for_each_packed([&](int64_t i, int64_t j) { model.set(i, j, given ? *given++ : i == j); });
}

// Returns the end of what it wrote. Writes nothing to a null array.
template <class T>
T* write_estimates(const Bordered<T>& model, T* estimates) {
  if (estimates) model.for_each_packed([&](int64_t i, int64_t j) { *estimates++ = model(i, j); });
  return estimates;
}

template <class T>
int run_chain(const Task<T>& task, const Parameters<T>& parameters) {
  const auto x = observations_of(task);
  NormalStream<T> stream;
  if (stream.status() < 0) return stream.status();
  IncompleteData<T> data({const_cast<T*>(x.data), x.p, x.n, x.layout});
  Posterior<T> posterior(x.p, prior_of(task));
  Bordered<T> model(x.p);
  if (!data || !posterior || !model) return SS_ERROR_MEMORY;

  set_start(model, task.mi_init_est);
  data.estimate_by_em(model, parameters.em_iterations, parameters.em_accuracy);
  model.set(0, 0, -1);
  T* estimates = wants_estimates(task) ? task.mi_est : nullptr;
  write_estimates(model, estimates);  // These stay only if the first step fails.

  for (int64_t imputation = 0; imputation < parameters.imputations; ++imputation) {
    T* const simulated = task.mi_sim_vals + imputation * parameters.missing;
    for (int64_t step = 0; step < parameters.steps_per_imputation; ++step) {
      if (const int status = data.impute(model, stream, simulated); status != SS_OK) return status;
      if (const int status = posterior.step(data.completed(), x.n, stream, model); status != SS_OK)
        return status;
      estimates = write_estimates(model, estimates);
    }
  }
  return SS_OK;
}

template <class T>
int impute_missing_values(const Task<T>& task, uint32_t method) {
  if (const int status = check_fields(task, method); status != SS_OK) return status;
  const Parameters<T> parameters(task.mi_params);
  const int status = check_sizes(task, parameters);
  return status != SS_OK ? status : run_chain(task, parameters);
}

}  // namespace
}  // namespace qox::summary

using namespace qox::summary;

int _rudsSSMissingValues(SSTask* task, uint64_t /*estimates*/, uint32_t method) {
  return compute_on<float>(task, impute_missing_values<float>, method);
}

int _ruddSSMissingValues(SSTask* task, uint64_t /*estimates*/, uint32_t method) {
  return compute_on<double>(task, impute_missing_values<double>, method);
}
