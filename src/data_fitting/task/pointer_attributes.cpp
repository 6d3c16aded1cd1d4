// Editing and reading a task's pointers, one by one or as a whole spline description.
#include "data_fitting/task/task.hpp"

namespace qox::fitting {
namespace {

template <class T>
int assign_coefficients(DFTask1D& task, const T* coefficients, int64_t hint) {
  if (task.ny == 0) return QOX_DF_BAD_NY;
  if (!task.coeff.reset(task.ny)) return QOX_DF_NO_MEMORY;
  const uint64_t pieces = task.type == QOX_DF_TYPE_SUBBOTIN ? task.nx : task.nx - 1;
  const bool separate = (hint & QOX_DF_STORAGE_SEPARATE) != 0;
  task.coeff.spread(coefficients, separate ? 1 : task.ny, pieces * task.order * sizeof(T));
  return QOX_DF_OK;
}

template <class T>
int edit_pointer(DFTask1D* task, int64_t attribute, const T* address) {
  if (task == nullptr) return QOX_DF_NULL_TASK;
  if (!is_complete(*task)) return QOX_DF_OK;
  switch (attribute) {
    case QOX_DF_ATTR_X:
      if (address == nullptr) return QOX_DF_NO_BREAKPOINTS;
      task->x = address;
      // The table describes the old breakpoints. With fewer breakpoints, the count given before or after
      // this, its pairs would send the hybrid search past the end of the new array, and whichever of x
      // and nx is given first drops it. With the count unchanged a stale table would give the right cells
      // all the same, each bracket being checked against its site, but every site that it brackets
      // wrongly would pay for a second, whole bisection. It is not rebuilt here, since nx may be about to
      // change too.
      release_bin_table(*task);
      return QOX_DF_OK;
    case QOX_DF_ATTR_Y:
      if (address == nullptr) return QOX_DF_NO_VALUES;
      return assign_values(*task, address);
    case QOX_DF_ATTR_IC:
      if (address == nullptr) return QOX_DF_BAD_IC;
      task->ic = address;
      return QOX_DF_OK;
    case QOX_DF_ATTR_BC:
      if (address == nullptr) return QOX_DF_NO_BC;
      task->bc = address;
      return QOX_DF_OK;
    case QOX_DF_ATTR_COEFFICIENTS:
      if (address == nullptr) return QOX_DF_NO_COEFFICIENTS;
      return assign_coefficients(*task, address, task->coeff_hint);
    default: return QOX_DF_BAD_ATTRIBUTE;
  }
}

bool is_function(const DFTask1D& task, int64_t function) { return function >= 0 && function < task.ny; }

// Whether the attribute has one pointer for each function.
int check_per_function(const DFTask1D& task, int64_t attribute) {
  if (attribute == QOX_DF_ATTR_COEFFICIENTS) return QOX_DF_OK;
  if (attribute != QOX_DF_ATTR_Y) return QOX_DF_BAD_ATTRIBUTE;
  return task.yhint == QOX_DF_STORAGE_COLUMNS ? QOX_DF_BAD_Y_HINT : QOX_DF_OK;
}

int edit_function_pointer(DFTask1D* task, int64_t attribute, int64_t function, const void* address) {
  if (task == nullptr) return QOX_DF_NULL_TASK;
  if (!is_complete(*task)) return QOX_DF_OK;
  if (const int status = check_per_function(*task, attribute)) return status;
  if (!is_function(*task, function)) return QOX_DF_BAD_FUNCTION_INDEX;
  const bool values = attribute == QOX_DF_ATTR_Y;
  if (address == nullptr) return values ? QOX_DF_NO_VALUES : QOX_DF_NO_COEFFICIENTS;

  PointerArray& array = values ? task->y : task->coeff;
  if (!array.grow(task->ny)) return QOX_DF_NO_MEMORY;
  array.entries[function] = const_cast<void*>(address);
  return QOX_DF_OK;
}

template <class T>
int give(const void* pointer, const T** address) {
  *address = static_cast<const T*>(pointer);
  return QOX_DF_OK;
}

template <class T>
int query_pointer(const DFTask1D* task, int64_t attribute, const T** address) {
  if (task == nullptr) return QOX_DF_NULL_TASK;
  if (address == nullptr) return QOX_DF_NULL_OUTPUT;
  if (!is_complete(*task)) return QOX_DF_OK;
  switch (attribute) {
    case QOX_DF_ATTR_X: return give(task->x, address);
    case QOX_DF_ATTR_Y: return give(task->y.at(0), address);
    case QOX_DF_ATTR_IC: return give(task->ic, address);
    case QOX_DF_ATTR_BC: return give(task->bc, address);
    case QOX_DF_ATTR_COEFFICIENTS: return give(task->coeff.at(0), address);
    default: return QOX_DF_BAD_ATTRIBUTE;
  }
}

template <class T>
int query_function_pointer(const DFTask1D* task, int64_t attribute, int64_t function, const T** address) {
  if (task == nullptr) return QOX_DF_NULL_TASK;
  if (address == nullptr) return QOX_DF_NULL_OUTPUT;
  // An incomplete record has no functions, so it ends here too.
  if (!is_function(*task, function)) return QOX_DF_BAD_FUNCTION_INDEX;
  if (const int status = check_per_function(*task, attribute)) return status;
  return give((attribute == QOX_DF_ATTR_Y ? task->y : task->coeff).at(function), address);
}

bool needs_no_values(int64_t bc_type) {
  return bc_type == QOX_DF_BC_NONE || bc_type == QOX_DF_BC_NOT_A_KNOT || bc_type == QOX_DF_BC_FREE_END ||
         bc_type == QOX_DF_BC_PERIODIC;
}

template <class T>
int edit_spline(DFTask1D* task, int64_t order, int64_t type, int64_t bc_type, const T* bc, int64_t ic_type,
                const T* ic, T* coeff, int64_t coeff_hint) {
  if (task == nullptr) return QOX_DF_NULL_TASK;
  if (order < 0) return QOX_DF_BAD_ORDER;
  if (type < 0) return QOX_DF_BAD_TYPE;
  task->order = order;
  task->type = type;

  if (bc == nullptr && !needs_no_values(bc_type)) return QOX_DF_NO_BC;
  task->bc_type = bc_type;
  task->bc = bc;

  if (ic_type != QOX_DF_IC_NONE && ic == nullptr) return QOX_DF_BAD_IC;
  if (ic_type == QOX_DF_IC_NONE && ic != nullptr) return QOX_DF_BAD_IC_TYPE;
  task->ic_type = ic_type;
  task->ic = ic;

  if (coeff != nullptr) {
    if (const int status = assign_coefficients(*task, coeff, coeff_hint)) return status;
  }
  task->coeff_hint = coeff_hint;
  return QOX_DF_OK;
}

}  // namespace
}  // namespace qox::fitting

#define QOX_DEFINE_POINTER_ATTRIBUTES(t, T)                                                                  \
  int qox_df_kernel_##t##EditPtr(DFTask1D* task, int64_t attribute, const T* address) {                      \
    return qox::fitting::edit_pointer(task, attribute, address);                                             \
  }                                                                                                          \
  int qox_df_kernel_##t##EditIdxPtr(DFTask1D* task, int64_t attribute, int64_t function, const T* address) { \
    return qox::fitting::edit_function_pointer(task, attribute, function, address);                          \
  }                                                                                                          \
  int qox_df_kernel_##t##QueryPtr(const DFTask1D* task, int64_t attribute, const T** address) {              \
    return qox::fitting::query_pointer(task, attribute, address);                                            \
  }                                                                                                          \
  int qox_df_kernel_##t##QueryIdxPtr(const DFTask1D* task, int64_t attribute, int64_t function,              \
                                     const T** address) {                                                    \
    return qox::fitting::query_function_pointer(task, attribute, function, address);                         \
  }                                                                                                          \
  int qox_df_kernel_##t##EditPPSpline1D(DFTask1D* task, int64_t order, int64_t type, int64_t bc_type,        \
                                        const T* bc, int64_t ic_type, const T* ic, T* coeff,                 \
                                        int64_t coeff_hint) {                                                \
    return qox::fitting::edit_spline(task, order, type, bc_type, bc, ic_type, ic, coeff, coeff_hint);        \
  }

QOX_DEFINE_POINTER_ATTRIBUTES(d, double)
QOX_DEFINE_POINTER_ATTRIBUTES(s, float)
