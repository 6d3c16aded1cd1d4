// Editors only store pointers. Whether an array is needed, and whether its contents make sense, is
// for the compute routine that uses it to decide.

#include <array>
#include <cstddef>
#include <cstring>

#include "statistics/summary/task.hpp"

namespace qox::summary {
namespace {

// The two precisions differ only in what their pointers point at, so one set of offsets serves.
using Record = Task<double>;
// Offsets below are taken from the double record and applied to float tasks as well. The build
// stops here if the two records ever differ in size, for instance after a field of type T itself
// is added in place of a pointer to T.
static_assert(sizeof(Task<float>) == sizeof(Record));

// Says which typed entry point may set a parameter: kReal goes through the float and double
// editors, kInteger through the integer one. Storage codes, counts and index arrays are kInteger.
enum Kind { kInteger, kReal };

// One row per parameter, enough to set it without a switch: the public number, where its pointer
// lies in the task, which editor may set it, and what a null is answered with.
struct Parameter {
  // Equals the row's position in the table plus one, so it takes no part in the lookup itself and
  // serves the order check.
  int id;
  // In bytes from the start of the task, so store() must add it to a byte pointer.
  std::size_t offset;
  // Compared by edit() alone. The group editors fix the pairing of argument and parameter in their
  // source and don't look at it.
  Kind kind;
  // Returned by edit() when the caller passes null for this parameter. The storage codes share one
  // status, so that status alone does not tell which storage code was null.
  int null_status;
};

// Row i holds parameter i + 1, which lets both editing paths index the table directly: the mean is
// parameter 7 and sits in row 6. The length is deduced, and edit() takes its upper bound from it,
// so a row appended with the next number, 80 after the present 79, is accepted with no other
// change. A row inserted in the middle would shift the ones behind it and fail the order check.
constexpr auto kParameters = std::to_array<Parameter>({
    {SS_PARAM_DIM, offsetof(Record, dim), kInteger, SS_ERROR_DIM},
    {SS_PARAM_NOBS, offsetof(Record, nobs), kInteger, SS_ERROR_NOBS},
    {SS_PARAM_OBS, offsetof(Record, obs), kReal, SS_ERROR_OBS},
    {SS_PARAM_OBS_STORAGE, offsetof(Record, obs_storage), kInteger, SS_ERROR_NO_STORAGE_CODE},
    {SS_PARAM_INDICES, offsetof(Record, indices), kInteger, SS_ERROR_INDICES},
    {SS_PARAM_WEIGHTS, offsetof(Record, weights), kReal, SS_ERROR_WEIGHTS},
    {SS_PARAM_MEAN, offsetof(Record, mean), kReal, SS_ERROR_MEAN},
    {SS_PARAM_RAW_MOM2, offsetof(Record, raw_mom2), kReal, SS_ERROR_RAW_MOM2},
    {SS_PARAM_RAW_MOM3, offsetof(Record, raw_mom3), kReal, SS_ERROR_RAW_MOM3},
    {SS_PARAM_RAW_MOM4, offsetof(Record, raw_mom4), kReal, SS_ERROR_RAW_MOM4},
    {SS_PARAM_CENTRAL_MOM2, offsetof(Record, central_mom2), kReal, SS_ERROR_CENTRAL_MOM2},
    {SS_PARAM_CENTRAL_MOM3, offsetof(Record, central_mom3), kReal, SS_ERROR_CENTRAL_MOM3},
    {SS_PARAM_CENTRAL_MOM4, offsetof(Record, central_mom4), kReal, SS_ERROR_CENTRAL_MOM4},
    {SS_PARAM_KURTOSIS, offsetof(Record, kurtosis), kReal, SS_ERROR_KURTOSIS},
    {SS_PARAM_SKEWNESS, offsetof(Record, skewness), kReal, SS_ERROR_SKEWNESS},
    {SS_PARAM_MIN, offsetof(Record, min), kReal, SS_ERROR_MIN},
    {SS_PARAM_MAX, offsetof(Record, max), kReal, SS_ERROR_MAX},
    {SS_PARAM_VARIATION, offsetof(Record, variation), kReal, SS_ERROR_VARIATION},
    {SS_PARAM_COV, offsetof(Record, cov), kReal, SS_ERROR_COV},
    {SS_PARAM_COV_STORAGE, offsetof(Record, cov_storage), kInteger, SS_ERROR_NO_STORAGE_CODE},
    {SS_PARAM_COR, offsetof(Record, cor), kReal, SS_ERROR_COR},
    {SS_PARAM_COR_STORAGE, offsetof(Record, cor_storage), kInteger, SS_ERROR_NO_STORAGE_CODE},
    {SS_PARAM_ACCUM_WEIGHTS, offsetof(Record, accum_weights), kReal, SS_ERROR_ACCUM_WEIGHTS},
    {SS_PARAM_QUANT_ORDER_COUNT, offsetof(Record, quant_order_count), kInteger, SS_ERROR_QUANT_ORDER_COUNT},
    {SS_PARAM_QUANT_ORDERS, offsetof(Record, quant_orders), kReal, SS_ERROR_QUANT_ORDERS},
    {SS_PARAM_QUANTILES, offsetof(Record, quantiles), kReal, SS_ERROR_QUANTILES},
    {SS_PARAM_ORDER_STATS, offsetof(Record, order_stats), kReal, SS_ERROR_ORDER_STATS},
    {SS_PARAM_GROUP_INDICES, offsetof(Record, group_indices), kInteger, SS_ERROR_GROUP_INDICES},
    {SS_PARAM_POOLED_COV_STORAGE, offsetof(Record, pooled_cov_storage), kInteger, SS_ERROR_NO_STORAGE_CODE},
    {SS_PARAM_POOLED_MEAN, offsetof(Record, pooled_mean), kReal, SS_ERROR_POOLED_MEAN},
    {SS_PARAM_POOLED_COV, offsetof(Record, pooled_cov), kReal, SS_ERROR_POOLED_COV},
    {SS_PARAM_GROUP_COV_INDICES, offsetof(Record, group_cov_indices), kInteger, SS_ERROR_GROUP_INDICES},
    {SS_PARAM_GROUP_MEANS, offsetof(Record, group_means), kReal, SS_ERROR_GROUP_MEANS},
    {SS_PARAM_GROUP_COV_STORAGE, offsetof(Record, group_cov_storage), kInteger, SS_ERROR_NO_STORAGE_CODE},
    {SS_PARAM_GROUP_COVS, offsetof(Record, group_covs), kReal, SS_ERROR_GROUP_COVS},
    {SS_PARAM_ROBUST_COV_STORAGE, offsetof(Record, robust_cov_storage), kInteger, SS_ERROR_NO_STORAGE_CODE},
    {SS_PARAM_ROBUST_PARAM_COUNT, offsetof(Record, robust_param_count), kInteger,
     SS_ERROR_ROBUST_PARAM_COUNT},
    {SS_PARAM_ROBUST_PARAMS, offsetof(Record, robust_params), kReal, SS_ERROR_ROBUST_PARAMS},
    {SS_PARAM_ROBUST_MEAN, offsetof(Record, robust_mean), kReal, SS_ERROR_ROBUST_MEAN},
    {SS_PARAM_ROBUST_COV, offsetof(Record, robust_cov), kReal, SS_ERROR_ROBUST_COV},
    {SS_PARAM_OUTLIER_PARAM_COUNT, offsetof(Record, outlier_param_count), kInteger,
     SS_ERROR_OUTLIER_PARAM_COUNT},
    {SS_PARAM_OUTLIER_PARAMS, offsetof(Record, outlier_params), kReal, SS_ERROR_OUTLIER_PARAMS},
    {SS_PARAM_OUTLIER_WEIGHTS, offsetof(Record, outlier_weights), kReal, SS_ERROR_OUTLIER_WEIGHTS},
    {SS_PARAM_ORDER_STATS_STORAGE, offsetof(Record, order_stats_storage), kInteger, SS_ERROR_NO_STORAGE_CODE},
    {SS_PARAM_PARTIAL_COV_ROLES, offsetof(Record, partial_cov_roles), kInteger, SS_ERROR_PARTIAL_COV_ROLES},
    {SS_PARAM_PARTIAL_COV, offsetof(Record, partial_cov), kReal, SS_ERROR_PARTIAL_COV},
    {SS_PARAM_PARTIAL_COV_STORAGE, offsetof(Record, partial_cov_storage), kInteger, SS_ERROR_NO_STORAGE_CODE},
    {SS_PARAM_PARTIAL_COR, offsetof(Record, partial_cor), kReal, SS_ERROR_PARTIAL_COR},
    {SS_PARAM_PARTIAL_COR_STORAGE, offsetof(Record, partial_cor_storage), kInteger, SS_ERROR_NO_STORAGE_CODE},
    {SS_PARAM_MI_PARAM_COUNT, offsetof(Record, mi_param_count), kInteger, SS_ERROR_MI_PARAM_COUNT},
    {SS_PARAM_MI_PARAMS, offsetof(Record, mi_params), kReal, SS_ERROR_MI_PARAMS},
    {SS_PARAM_MI_INIT_EST_COUNT, offsetof(Record, mi_init_est_count), kInteger, SS_ERROR_MI_INIT_EST_COUNT},
    {SS_PARAM_MI_INIT_EST, offsetof(Record, mi_init_est), kReal, SS_ERROR_MI_INIT_EST},
    {SS_PARAM_MI_SIM_COUNT, offsetof(Record, mi_sim_count), kInteger, SS_ERROR_MI_SIM_COUNT},
    {SS_PARAM_MI_SIM_VALS, offsetof(Record, mi_sim_vals), kReal, SS_ERROR_MI_SIM_VALS},
    {SS_PARAM_MI_EST_COUNT, offsetof(Record, mi_est_count), kInteger, SS_ERROR_MI_EST_COUNT},
    {SS_PARAM_MI_EST, offsetof(Record, mi_est), kReal, SS_ERROR_MI_EST},
    {SS_PARAM_MI_PRIOR_COUNT, offsetof(Record, mi_prior_count), kInteger, SS_ERROR_MI_PRIOR_COUNT},
    {SS_PARAM_MI_PRIOR, offsetof(Record, mi_prior), kReal, SS_ERROR_MI_PRIOR},
    {SS_PARAM_PARAM_COR, offsetof(Record, param_cor), kReal, SS_ERROR_PARAM_COR},
    {SS_PARAM_PARAM_COR_STORAGE, offsetof(Record, param_cor_storage), kInteger, SS_ERROR_NO_STORAGE_CODE},
    {SS_PARAM_STREAM_QUANT_PARAM_COUNT, offsetof(Record, stream_quant_param_count), kInteger,
     SS_ERROR_STREAM_QUANT_PARAM_COUNT},
    {SS_PARAM_STREAM_QUANT_PARAMS, offsetof(Record, stream_quant_params), kReal,
     SS_ERROR_STREAM_QUANT_PARAMS},
    {SS_PARAM_STREAM_QUANT_ORDER_COUNT, offsetof(Record, stream_quant_order_count), kInteger,
     SS_ERROR_STREAM_QUANT_ORDER_COUNT},
    {SS_PARAM_STREAM_QUANT_ORDERS, offsetof(Record, stream_quant_orders), kReal,
     SS_ERROR_STREAM_QUANT_ORDERS},
    {SS_PARAM_STREAM_QUANTILES, offsetof(Record, stream_quantiles), kReal, SS_ERROR_STREAM_QUANTILES},
    {SS_PARAM_SUM, offsetof(Record, sum), kReal, SS_ERROR_SUM},
    {SS_PARAM_RAW_SUM2, offsetof(Record, raw_sum2), kReal, SS_ERROR_RAW_SUM2},
    {SS_PARAM_RAW_SUM3, offsetof(Record, raw_sum3), kReal, SS_ERROR_RAW_SUM3},
    {SS_PARAM_RAW_SUM4, offsetof(Record, raw_sum4), kReal, SS_ERROR_RAW_SUM4},
    {SS_PARAM_CENTRAL_SUM2, offsetof(Record, central_sum2), kReal, SS_ERROR_CENTRAL_SUM2},
    {SS_PARAM_CENTRAL_SUM3, offsetof(Record, central_sum3), kReal, SS_ERROR_CENTRAL_SUM3},
    {SS_PARAM_CENTRAL_SUM4, offsetof(Record, central_sum4), kReal, SS_ERROR_CENTRAL_SUM4},
    {SS_PARAM_CROSS_PROD, offsetof(Record, cross_prod), kReal, SS_ERROR_CROSS_PROD},
    {SS_PARAM_CROSS_PROD_STORAGE, offsetof(Record, cross_prod_storage), kInteger, SS_ERROR_NO_STORAGE_CODE},
    {SS_PARAM_MEDIAN_ABS_DEV, offsetof(Record, median_abs_dev), kReal, SS_ERROR_MEDIAN_ABS_DEV},
    {SS_PARAM_MEAN_ABS_DEV, offsetof(Record, mean_abs_dev), kReal, SS_ERROR_MEAN_ABS_DEV},
    {SS_PARAM_SORTED_OBS, offsetof(Record, sorted_obs), kReal, SS_ERROR_SORTED_OBS},
    {SS_PARAM_SORTED_OBS_STORAGE, offsetof(Record, sorted_obs_storage), kInteger, SS_ERROR_NO_STORAGE_CODE},
});

// Walks the table with a counter that must match each row's number. Gaps, duplicates and swapped
// rows all fail: were row 5 missing, the counter would be 5 when the row numbered 6 comes up.
constexpr bool in_id_order() {
  // Starts at 0 and is raised before the comparison, so the first row is held against 1.
  int id = 0;
  for (const Parameter& parameter : kParameters) {
    if (parameter.id != ++id) return false;
  }
  return true;
}
// Makes the numbering a condition of building. Without it a misplaced row would send a pointer to
// another parameter's field, and nothing at run time would notice.
static_assert(in_id_order());

// Writes the pointer itself into the task, not what it points at. Callers have already ruled out a
// null task and a null value. The const on `value` is there just to carry input and output arrays
// through one type; the field keeps its own declared type.
void store(SSTask* task, const Parameter& parameter, const void* value) {
  // `&value` is the address of the local pointer, so its own bytes are copied, eight of them on a
  // 64-bit platform. Copying bytes avoids writing a `const void*` through an lvalue of another
  // pointer type, which the aliasing rules forbid, and relies on data pointers sharing one
  // representation.
  std::memcpy(reinterpret_cast<std::byte*>(task) + parameter.offset, &value, sizeof value);
}

// Sets one parameter chosen at run time, for the three single-parameter entry points. The checks
// run from the outside in, and a failed one leaves the task as it was. Parameters that belong to
// no group, such as the dimension, the observations, the weights or the minimum, are set this way
// alone among the editors here.
int edit(SSTask* task, int64_t id, Kind kind, const void* value) {
  if (!task) return SS_ERROR_TASK;
  // The comparison is made in 64 bits, before any narrowing, so 2^32 + 1 is rejected rather than
  // taken for 1. Zero and negative numbers fail the first half, and this must come before the
  // table is indexed.
  if (id < 1 || id > std::ssize(kParameters)) return SS_ERROR_PARAMETER_ID;
  const Parameter& parameter = kParameters[id - 1];
  // A known parameter offered through the wrong editor gets the same status as an unknown number:
  // parameter 1, the dimension, is an integer, so the float and double editors answer
  // SS_ERROR_PARAMETER_ID for it, even if the value is null too.
  if (parameter.kind != kind) return SS_ERROR_PARAMETER_ID;
  // Null is an error here, unlike in edit_group(), and the pointer stored earlier stays. A
  // parameter once set can therefore be replaced through these editors but not cleared.
  if (!value) return parameter.null_status;
  store(task, parameter, value);
  return SS_OK;
}

// Stores the values that are not null in the parameters of `group`, in order.
template <class Id, class... Values>
int edit_group(SSTask* task, const std::array<Id, sizeof...(Values)>& group, const Values*... values) {
  // The one failure a group edit can report; the parameter numbers are constants of this file and
  // need no range check.
  if (!task) return SS_ERROR_TASK;
  // Brings the typed arguments to one type so that a loop can run over them. Arguments and group
  // entries are matched by position, and the array's length in the signature makes a missing or
  // extra argument a compile error. Two arguments in the wrong order would still compile and land
  // in each other's fields.
  const void* const pointers[] = {values...};
  for (std::size_t k = 0; k < group.size(); ++k) {
    // A null means "leave this one alone", so a caller can set part of a group and keep what
    // earlier calls stored. With just the third argument of the moments editor given, k = 2
    // selects parameter 9, row 8, and the other six fields are untouched.
    if (pointers[k]) store(task, kParameters[group[k] - 1], pointers[k]);
  }
  // Reached even when every value was null, in which case the task is unchanged.
  return SS_OK;
}

// The order of each group below is the argument order of its public editors, not a free choice:
// change one and the other must follow. The float and double editors of a pair share the group.
// The elements must have one common type for the array's type to be deduced.
constexpr std::array kMomentsGroup{SS_PARAM_MEAN,        SS_PARAM_RAW_MOM2,     SS_PARAM_RAW_MOM3,
                                   SS_PARAM_RAW_MOM4,    SS_PARAM_CENTRAL_MOM2, SS_PARAM_CENTRAL_MOM3,
                                   SS_PARAM_CENTRAL_MOM4};
// Built like the moments, with the sum in the place of the mean, but these are separate fields, so
// a task can hold both sets at once.
constexpr std::array kSumsGroup{SS_PARAM_SUM,         SS_PARAM_RAW_SUM2,     SS_PARAM_RAW_SUM3,
                                SS_PARAM_RAW_SUM4,    SS_PARAM_CENTRAL_SUM2, SS_PARAM_CENTRAL_SUM3,
                                SS_PARAM_CENTRAL_SUM4};
// The mean is the same field that the moments and cross-product editors set. A task has one mean
// array, and the last non-null pointer given wins, whichever editor it came through.
constexpr std::array kCovCorGroup{SS_PARAM_MEAN, SS_PARAM_COV, SS_PARAM_COV_STORAGE, SS_PARAM_COR,
                                  SS_PARAM_COR_STORAGE};
// Both the mean and the sum are shared with other groups, so passing null here keeps arrays set
// through the moments or sums editors.
constexpr std::array kCPGroup{SS_PARAM_MEAN, SS_PARAM_SUM, SS_PARAM_CROSS_PROD, SS_PARAM_CROSS_PROD_STORAGE};
// Covariance and correlation are the fields of the covariance editor, so a task prepared there
// needs just the roles and the partial results here, with nulls for the rest.
constexpr std::array kPartialCovCorGroup{
    SS_PARAM_PARTIAL_COV_ROLES,  SS_PARAM_COV,         SS_PARAM_COV_STORAGE,         SS_PARAM_COR,
    SS_PARAM_COR_STORAGE,        SS_PARAM_PARTIAL_COV, SS_PARAM_PARTIAL_COV_STORAGE, SS_PARAM_PARTIAL_COR,
    SS_PARAM_PARTIAL_COR_STORAGE};
// The storage code of the order statistics is parameter 44, far from the other four at 24 to 27,
// which is why groups list their members instead of giving a first number and a length.
constexpr std::array kQuantilesGroup{SS_PARAM_QUANT_ORDER_COUNT, SS_PARAM_QUANT_ORDERS, SS_PARAM_QUANTILES,
                                     SS_PARAM_ORDER_STATS, SS_PARAM_ORDER_STATS_STORAGE};
// Order count, orders and results come first and the method's parameters last, whereas the table
// numbers the latter first: the sequence is 64, 65, 66, 62, 63.
constexpr std::array kStreamQuantilesGroup{SS_PARAM_STREAM_QUANT_ORDER_COUNT, SS_PARAM_STREAM_QUANT_ORDERS,
                                           SS_PARAM_STREAM_QUANTILES, SS_PARAM_STREAM_QUANT_PARAM_COUNT,
                                           SS_PARAM_STREAM_QUANT_PARAMS};
// The storage codes of the pooled and the group covariances, parameters 29 and 34, are not part of
// this group. They have to be set one at a time through the integer editor.
constexpr std::array kPooledCovarianceGroup{SS_PARAM_GROUP_INDICES, SS_PARAM_POOLED_MEAN,
                                            SS_PARAM_POOLED_COV,    SS_PARAM_GROUP_COV_INDICES,
                                            SS_PARAM_GROUP_MEANS,   SS_PARAM_GROUP_COVS};
// Here the storage code leads, where the other groups that have one put it after its matrix.
constexpr std::array kRCovGroup{SS_PARAM_ROBUST_COV_STORAGE, SS_PARAM_ROBUST_PARAM_COUNT,
                                SS_PARAM_ROBUST_PARAMS, SS_PARAM_ROBUST_MEAN, SS_PARAM_ROBUST_COV};
// Follows the table, parameters 41 to 43. The weights are an output array of their own, distinct
// from the observation weights of parameter 6.
constexpr std::array kOutDetectGroup{SS_PARAM_OUTLIER_PARAM_COUNT, SS_PARAM_OUTLIER_PARAMS,
                                     SS_PARAM_OUTLIER_WEIGHTS};
// Five pairs of a count and its array. The prior pair stands third, though the table numbers it
// last, so the sequence is 50 to 53, then 58 and 59, then 54 to 57.
constexpr std::array kMissingValsGroup{
    SS_PARAM_MI_PARAM_COUNT, SS_PARAM_MI_PARAMS, SS_PARAM_MI_INIT_EST_COUNT, SS_PARAM_MI_INIT_EST,
    SS_PARAM_MI_PRIOR_COUNT, SS_PARAM_MI_PRIOR,  SS_PARAM_MI_SIM_COUNT,      SS_PARAM_MI_SIM_VALS,
    SS_PARAM_MI_EST_COUNT,   SS_PARAM_MI_EST};
// The correlation matrix is the field shared with the covariance editors, so a correlation array
// set there can be kept by passing null for it.
constexpr std::array kMtxParametrzGroup{SS_PARAM_COR, SS_PARAM_COR_STORAGE, SS_PARAM_PARAM_COR,
                                        SS_PARAM_PARAM_COR_STORAGE};

}  // namespace
}  // namespace qox::summary

using namespace qox::summary;

// The pointer's type is lost on the way into edit(), and the task is not asked for its precision.
// It must be a float task, since whoever reads the field takes the address for one of floats.
int __rudsSSEditTask(SSTask* task, int64_t parameter, const float* value) {
  return edit(task, parameter, kReal, value);
}

// Stores exactly as the float editor does; the separate name lets the compiler check the caller's
// array type.
int __ruddSSEditTask(SSTask* task, int64_t parameter, const double* value) {
  return edit(task, parameter, kReal, value);
}

// Takes an untyped pointer because the integers may be of either width; the task's int64_flag
// tells the reader which. Scalars such as the dimension are passed by address too, so the caller's
// variable must live until a compute routine has read it.
int __rudiSSEditTask(SSTask* task, int64_t parameter, const void* value) {
  return edit(task, parameter, kInteger, value);
}

// This and the group editors after it differ in argument types and group alone. Each may be called
// repeatedly and in any order, as later calls overwrite just the fields they are given.
int __rudsSSEditMoments(SSTask* task, float* mean, float* raw_mom2, float* raw_mom3, float* raw_mom4,
                        float* central_mom2, float* central_mom3, float* central_mom4) {
  return edit_group(task, kMomentsGroup, mean, raw_mom2, raw_mom3, raw_mom4, central_mom2, central_mom3,
                    central_mom4);
}

int __ruddSSEditMoments(SSTask* task, double* mean, double* raw_mom2, double* raw_mom3, double* raw_mom4,
                        double* central_mom2, double* central_mom3, double* central_mom4) {
  return edit_group(task, kMomentsGroup, mean, raw_mom2, raw_mom3, raw_mom4, central_mom2, central_mom3,
                    central_mom4);
}

int __rudsSSEditSums(SSTask* task, float* sum, float* raw_sum2, float* raw_sum3, float* raw_sum4,
                     float* central_sum2, float* central_sum3, float* central_sum4) {
  return edit_group(task, kSumsGroup, sum, raw_sum2, raw_sum3, raw_sum4, central_sum2, central_sum3,
                    central_sum4);
}

int __ruddSSEditSums(SSTask* task, double* sum, double* raw_sum2, double* raw_sum3, double* raw_sum4,
                     double* central_sum2, double* central_sum3, double* central_sum4) {
  return edit_group(task, kSumsGroup, sum, raw_sum2, raw_sum3, raw_sum4, central_sum2, central_sum3,
                    central_sum4);
}

// A storage code is passed by address and may be given in a call of its own, before or after its
// matrix, because nothing here checks that the two arrive together.
int __rudsSSEditCovCor(SSTask* task, float* mean, float* cov, const void* cov_storage, float* cor,
                       const void* cor_storage) {
  return edit_group(task, kCovCorGroup, mean, cov, cov_storage, cor, cor_storage);
}

int __ruddSSEditCovCor(SSTask* task, double* mean, double* cov, const void* cov_storage, double* cor,
                       const void* cor_storage) {
  return edit_group(task, kCovCorGroup, mean, cov, cov_storage, cor, cor_storage);
}

int __rudsSSEditCP(SSTask* task, float* mean, float* sum, float* cross_prod, const void* cross_prod_storage) {
  return edit_group(task, kCPGroup, mean, sum, cross_prod, cross_prod_storage);
}

int __ruddSSEditCP(SSTask* task, double* mean, double* sum, double* cross_prod,
                   const void* cross_prod_storage) {
  return edit_group(task, kCPGroup, mean, sum, cross_prod, cross_prod_storage);
}

// With nine arguments, several of them of the same type, the order is easy to get wrong; compare
// it entry by entry with the group when changing either.
int __rudsSSEditPartialCovCor(SSTask* task, const void* partial_cov_roles, float* cov,
                              const void* cov_storage, float* cor, const void* cor_storage,
                              float* partial_cov, const void* partial_cov_storage, float* partial_cor,
                              const void* partial_cor_storage) {
  return edit_group(task, kPartialCovCorGroup, partial_cov_roles, cov, cov_storage, cor, cor_storage,
                    partial_cov, partial_cov_storage, partial_cor, partial_cor_storage);
}

int __ruddSSEditPartialCovCor(SSTask* task, const void* partial_cov_roles, double* cov,
                              const void* cov_storage, double* cor, const void* cor_storage,
                              double* partial_cov, const void* partial_cov_storage, double* partial_cor,
                              const void* partial_cor_storage) {
  return edit_group(task, kPartialCovCorGroup, partial_cov_roles, cov, cov_storage, cor, cor_storage,
                    partial_cov, partial_cov_storage, partial_cor, partial_cor_storage);
}

// The orders are input and stay const to the caller, while quantiles and order statistics are
// written by the computation. Both are stored the same way.
int __rudsSSEditQuantiles(SSTask* task, const void* quant_order_count, const float* quant_orders,
                          float* quantiles, float* order_stats, const void* order_stats_storage) {
  return edit_group(task, kQuantilesGroup, quant_order_count, quant_orders, quantiles, order_stats,
                    order_stats_storage);
}

int __ruddSSEditQuantiles(SSTask* task, const void* quant_order_count, const double* quant_orders,
                          double* quantiles, double* order_stats, const void* order_stats_storage) {
  return edit_group(task, kQuantilesGroup, quant_order_count, quant_orders, quantiles, order_stats,
                    order_stats_storage);
}

int __rudsSSEditStreamQuantiles(SSTask* task, const void* stream_quant_order_count,
                                const float* stream_quant_orders, float* stream_quantiles,
                                const void* stream_quant_param_count, const float* stream_quant_params) {
  return edit_group(task, kStreamQuantilesGroup, stream_quant_order_count, stream_quant_orders,
                    stream_quantiles, stream_quant_param_count, stream_quant_params);
}

int __ruddSSEditStreamQuantiles(SSTask* task, const void* stream_quant_order_count,
                                const double* stream_quant_orders, double* stream_quantiles,
                                const void* stream_quant_param_count, const double* stream_quant_params) {
  return edit_group(task, kStreamQuantilesGroup, stream_quant_order_count, stream_quant_orders,
                    stream_quantiles, stream_quant_param_count, stream_quant_params);
}

// Group means and group covariances can be left null when just the pooled results are wanted;
// whether a combination suffices is not judged here.
int __rudsSSEditPooledCovariance(SSTask* task, const void* group_indices, float* pooled_mean,
                                 float* pooled_cov, const void* group_cov_indices, float* group_means,
                                 float* group_covs) {
  return edit_group(task, kPooledCovarianceGroup, group_indices, pooled_mean, pooled_cov, group_cov_indices,
                    group_means, group_covs);
}

int __ruddSSEditPooledCovariance(SSTask* task, const void* group_indices, double* pooled_mean,
                                 double* pooled_cov, const void* group_cov_indices, double* group_means,
                                 double* group_covs) {
  return edit_group(task, kPooledCovarianceGroup, group_indices, pooled_mean, pooled_cov, group_cov_indices,
                    group_means, group_covs);
}

int __rudsSSEditRCov(SSTask* task, const void* robust_cov_storage, const void* robust_param_count,
                     const float* robust_params, float* robust_mean, float* robust_cov) {
  return edit_group(task, kRCovGroup, robust_cov_storage, robust_param_count, robust_params, robust_mean,
                    robust_cov);
}

int __ruddSSEditRCov(SSTask* task, const void* robust_cov_storage, const void* robust_param_count,
                     const double* robust_params, double* robust_mean, double* robust_cov) {
  return edit_group(task, kRCovGroup, robust_cov_storage, robust_param_count, robust_params, robust_mean,
                    robust_cov);
}

int __rudsSSEditOutDetect(SSTask* task, const void* outlier_param_count, const float* outlier_params,
                          float* outlier_weights) {
  return edit_group(task, kOutDetectGroup, outlier_param_count, outlier_params, outlier_weights);
}

int __ruddSSEditOutDetect(SSTask* task, const void* outlier_param_count, const double* outlier_params,
                          double* outlier_weights) {
  return edit_group(task, kOutDetectGroup, outlier_param_count, outlier_params, outlier_weights);
}

// Counts are stored as addresses and not compared with their arrays, so a count without its array,
// or the reverse, still returns SS_OK.
int __rudsSSEditMissingVals(SSTask* task, const void* mi_param_count, const float* mi_params,
                            const void* mi_init_est_count, const float* mi_init_est,
                            const void* mi_prior_count, const float* mi_prior, const void* mi_sim_count,
                            float* mi_sim_vals, const void* mi_est_count, float* mi_est) {
  return edit_group(task, kMissingValsGroup, mi_param_count, mi_params, mi_init_est_count, mi_init_est,
                    mi_prior_count, mi_prior, mi_sim_count, mi_sim_vals, mi_est_count, mi_est);
}

int __ruddSSEditMissingVals(SSTask* task, const void* mi_param_count, const double* mi_params,
                            const void* mi_init_est_count, const double* mi_init_est,
                            const void* mi_prior_count, const double* mi_prior, const void* mi_sim_count,
                            double* mi_sim_vals, const void* mi_est_count, double* mi_est) {
  return edit_group(task, kMissingValsGroup, mi_param_count, mi_params, mi_init_est_count, mi_init_est,
                    mi_prior_count, mi_prior, mi_sim_count, mi_sim_vals, mi_est_count, mi_est);
}

int __rudsSSEditMtxParametrz(SSTask* task, float* cor, const void* cor_storage, float* param_cor,
                             const void* param_cor_storage) {
  return edit_group(task, kMtxParametrzGroup, cor, cor_storage, param_cor, param_cor_storage);
}

int __ruddSSEditMtxParametrz(SSTask* task, double* cor, const void* cor_storage, double* param_cor,
                             const void* param_cor_storage) {
  return edit_group(task, kMtxParametrzGroup, cor, cor_storage, param_cor, param_cor_storage);
}
