// What the construction entry points share: their checks and their definition.
#pragma once

#include "common/threading.hpp"
#include "data_fitting/construction/boundary.hpp"

namespace qox::fitting {

inline int check_shape(const DFTask1D& task, int64_t fewest_breakpoints) {
  if (task.nx < fewest_breakpoints) return QOX_DF_BAD_NX;
  return is_storage_hint(task.yhint) ? QOX_DF_OK : QOX_DF_BAD_Y_HINT;
}

inline int check_arrays(const DFTask1D& task) {
  if (!has_values(task)) return QOX_DF_NO_VALUES;
  return has_coefficients(task) ? QOX_DF_OK : QOX_DF_NO_COEFFICIENTS;
}

// For the kinds that take a task without functions as nothing to do.
inline int check_arrays_if_any(const DFTask1D& task) { return task.ny == 0 ? QOX_DF_OK : check_arrays(task); }

inline int check_cubic_boundary(const DFTask1D& task) {
  if (task.bc_type == QOX_DF_BC_NOT_A_KNOT || task.bc_type == QOX_DF_BC_FREE_END) return QOX_DF_OK;
  if (task.bc_type == QOX_DF_BC_PERIODIC) {
    if (task.type != QOX_DF_TYPE_DEFAULT && task.type != QOX_DF_TYPE_HERMITE) return QOX_DF_OK;
  } else if (!gives_derivatives(task.bc_type)) {
    return QOX_DF_BAD_BC_TYPE;
  }
  return task.bc != nullptr ? QOX_DF_OK : QOX_DF_NO_BC;
}

// For the kinds whose derivatives all come from the caller, that at a periodic seam included.
inline int check_given_derivatives(const DFTask1D& task) {
  if (task.bc_type == QOX_DF_BC_PERIODIC && task.bc == nullptr) return QOX_DF_NO_BC;
  return task.ic != nullptr ? QOX_DF_OK : QOX_DF_BAD_IC;
}

// Under the periodic condition the function must end on exactly the value it starts with.
template <class T>
int check_period(const DFTask1D& task, int64_t function) {
  if (task.bc_type != QOX_DF_BC_PERIODIC) return QOX_DF_OK;
  const FunctionValues<T> y = function_values<T>(task, function);
  return y[0] == y[task.nx - 1] ? QOX_DF_OK : QOX_DF_NOT_PERIODIC;
}

template <class T>
int check_periods(const DFTask1D& task) {
  for (int64_t j = 0; j < task.ny; ++j) {
    if (const int status = check_period<T>(task, j)) return status;
  }
  return QOX_DF_OK;
}

// What a construction is called with.
struct ConstructionRequest {
  const DFTask1D& task;
  int64_t method;
  Threading threading;

  int64_t threads_for(int64_t items) const { return std::clamp<int64_t>(threading.max_threads(), 1, items); }
};

}  // namespace qox::fitting

#define QOX_DEFINE_CONSTRUCTION_ENTRY(name, construct)                                     \
  int name(const DFTask1D* task, int64_t, int64_t method, const ThreadingOps* threading) { \
    if (task == nullptr) return QOX_DF_NULL_TASK;                                          \
    return qox::fitting::construct({*task, method, qox::Threading(threading)});            \
  }

// Defines both entry points of a spline kind from `template <class T> int construct(ConstructionRequest)`.
#define QOX_DEFINE_CONSTRUCTION(Kind, construct)                                      \
  QOX_DEFINE_CONSTRUCTION_ENTRY(qox_df_kernel_dDF##Kind##Spline1D, construct<double>) \
  QOX_DEFINE_CONSTRUCTION_ENTRY(qox_df_kernel_sDF##Kind##Spline1D, construct<float>)
