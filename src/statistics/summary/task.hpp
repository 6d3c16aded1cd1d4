// The record behind an SSTask handle.
#pragma once

#include <cstdint>
#include <type_traits>

#include <qox/summary.h>

namespace qox::summary {

// The task owns `internal_buffer` and what its clean-up routine releases; every other pointer is
// the caller's. `const void*` fields point at integers of the task's width: see `integer`.
//
// Routines that call one another fill a zeroed `Task<T> inner{}` on their stack. Callers may rely
// on the order of the fields, so new ones go at the end.
template <class T>
struct Task {
  static constexpr uint8_t kTag = 2;
  static constexpr uint32_t kPrecision = std::is_same_v<T, double> ? 1 : 0;

  uint32_t int64_flag;
  uint8_t task_tag;
  uint32_t precision;

  const void* dim;
  const void* nobs;
  const void* indices;
  const T* obs;  // Imputation alone writes here, filling in the missing values.
  const T* weights;
  T* accum_weights;  // The sums of the weights and of their squares, over all calls so far.
  const void* obs_storage;

  T* param_cor;
  const void* param_cor_storage;

  T* mean;
  T* raw_mom2;
  T* raw_mom3;
  T* raw_mom4;
  T* central_mom2;
  T* central_mom3;
  T* central_mom4;
  T* sum;
  T* raw_sum2;
  T* raw_sum3;
  T* raw_sum4;
  T* central_sum2;
  T* central_sum3;
  T* central_sum4;
  T* kurtosis;
  T* skewness;
  T* variation;
  T* min;
  T* max;

  const void* cov_storage;
  T* cov;
  const void* cor_storage;
  T* cor;
  const void* cross_prod_storage;
  T* cross_prod;

  const void* group_indices;
  const void* group_cov_indices;
  T* group_means;
  T* group_covs;
  const void* group_cov_storage;
  T* pooled_mean;
  T* pooled_cov;
  const void* pooled_cov_storage;

  const void* quant_order_count;
  const T* quant_orders;
  T* quantiles;
  T* order_stats;
  const void* order_stats_storage;

  const void* stream_quant_order_count;
  const T* stream_quant_orders;
  T* stream_quantiles;
  void* stream_quant_state;
  const void* stream_quant_param_count;
  const T* stream_quant_params;

  T* mean_abs_dev;
  T* median_abs_dev;

  const void* robust_param_count;
  const T* robust_params;
  T* robust_mean;
  T* robust_cov;
  const void* robust_cov_storage;

  const void* outlier_param_count;
  const T* outlier_params;
  T* outlier_weights;

  const void* partial_cov_roles;
  T* partial_cov;
  const void* partial_cov_storage;
  T* partial_cor;
  const void* partial_cor_storage;

  const void* mi_param_count;
  const T* mi_params;
  const void* mi_init_est_count;
  const T* mi_init_est;
  const void* mi_prior_count;
  const T* mi_prior;
  const void* mi_sim_count;
  T* mi_sim_vals;
  const void* mi_est_count;
  T* mi_est;

  // A request for Mahalanobis distances. No editor sets these.
  const void* mah_first_obs;
  const void* mah_end_obs;
  const T* mah_mean;
  const T* mah_inv_cov;
  T* mah_distances;
  T* mah_buffer;
  const void* mah_buffer_count;

  // Routines that deletion runs. Only the streaming quantiles register one.
  int32_t cleanup_count;
  void (*cleanup_routines[1])(Task&);

  T* sorted_obs;
  const void* sorted_obs_storage;

  // The centre of the last call with a given mean, and how many values it has.
  T* internal_buffer;
  int64_t internal_buffer_length;

  // Element `index` of the integers that a field points at.
  int64_t integer(const void* field, int64_t index = 0) const {
    if (int64_flag) return static_cast<const int64_t*>(field)[index];
    return static_cast<const int32_t*>(field)[index];
  }

  // A count, or 0 when its field was never set.
  int64_t count(const void* field) const { return field ? integer(field) : 0; }

  // Whether element `index` of an array of flags is set. Only its low 32 bits count.
  bool flag(const void* field, int64_t index) const {
    return static_cast<int32_t>(integer(field, index)) != 0;
  }

  // Whether the caller wants results for this variable.
  bool selects(int64_t variable) const { return !indices || flag(indices, variable); }
};

template <class T>
Task<T>* record_of(SSTask* handle) {
  return reinterpret_cast<Task<T>*>(handle);
}
template <class T>
Task<T>& task_of(SSTask* handle) {
  return *record_of<T>(handle);
}

// What a compute routine gives for the record behind a handle: compute(record, arguments...). A null handle
// is refused before anything else is read.
template <class T>
int compute_on(SSTask* handle, const auto& compute, const auto&... arguments) {
  return handle ? compute(task_of<T>(handle), arguments...) : SS_ERROR_TASK;
}

// For the routines that take a task of either precision.
bool is_double_precision(const SSTask* task);

}  // namespace qox::summary
