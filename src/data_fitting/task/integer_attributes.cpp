// Editing and reading a task's counts, hints and types.
#include <optional>

#include "data_fitting/task/task.hpp"

namespace qox::fitting {
namespace {

// The look-up and step types are set only by EditPPSpline1D.
bool is_polynomial_type(int64_t type) {
  return (type >= QOX_DF_TYPE_DEFAULT && type <= QOX_DF_TYPE_AKIMA) || type == QOX_DF_TYPE_HYMAN;
}

bool is_internal_condition_type(int64_t type) {
  return (type >= QOX_DF_IC_NONE && type <= QOX_DF_IC_SECOND_DERIVATIVES) || (type & QOX_DF_IC_KNOTS) != 0;
}

int edit_integer(DFTask1D& task, int64_t attribute, int64_t value) {
  const auto store_if = [value]<class Field>(bool valid, Field& field, int refusal) -> int {
    if (!valid) return refusal;
    field = static_cast<Field>(value);
    return QOX_DF_OK;
  };
  switch (attribute) {
    case QOX_DF_ATTR_NX:
      if (value < 2) return QOX_DF_BAD_NX;
      task.nx = value;
      // A table built for more breakpoints has pairs past the new count. Once x too is given for that
      // count, the hybrid search, which compares a site with the breakpoint at each end of its pair, would
      // read past the end of the new array. Whichever of nx and x is given first drops the table, and the
      // search bisects the whole partition until a hint of QOX_DF_X_IRREGULAR builds a new one; it is
      // not rebuilt here, since x may be about to change too.
      release_bin_table(task);
      return QOX_DF_OK;
    case QOX_DF_ATTR_X_HINT:
      if (!is_partition_hint(value)) return QOX_DF_BAD_X_HINT;
      task.xhint = value;
      return value == QOX_DF_X_IRREGULAR ? rebuild_bin_table(task) : QOX_DF_OK;
    case QOX_DF_ATTR_NY: return store_if(value >= 1, task.ny, QOX_DF_BAD_NY);
    case QOX_DF_ATTR_Y_HINT: return store_if(is_storage_hint(value), task.yhint, QOX_DF_BAD_Y_HINT);
    case QOX_DF_ATTR_ORDER: return store_if(value >= 0, task.order, QOX_DF_BAD_ORDER);
    case QOX_DF_ATTR_TYPE: return store_if(is_polynomial_type(value), task.type, QOX_DF_BAD_TYPE);
    case QOX_DF_ATTR_IC_TYPE:
      return store_if(is_internal_condition_type(value), task.ic_type, QOX_DF_BAD_IC_TYPE);
    case QOX_DF_ATTR_BC_TYPE: return store_if(value >= 0, task.bc_type, QOX_DF_BAD_BC_TYPE);
    case QOX_DF_ATTR_COEFFICIENT_HINT:
      return store_if(is_storage_hint(value), task.coeff_hint, QOX_DF_BAD_COEFFICIENT_HINT);
    case QOX_DF_ATTR_AUX_FLAG: return store_if(value == 0 || value == 1, task.aux_flag, QOX_DF_BAD_AUX_FLAG);
    default: return QOX_DF_BAD_ATTRIBUTE;
  }
}

std::optional<int64_t> integer_attribute(const DFTask1D& task, int64_t attribute) {
  switch (attribute) {
    case QOX_DF_ATTR_NX: return task.nx;
    case QOX_DF_ATTR_X_HINT: return task.xhint;
    case QOX_DF_ATTR_NY: return task.ny;
    case QOX_DF_ATTR_Y_HINT: return task.yhint;
    case QOX_DF_ATTR_ORDER: return task.order;
    case QOX_DF_ATTR_TYPE: return task.type;
    case QOX_DF_ATTR_IC_TYPE: return task.ic_type;
    case QOX_DF_ATTR_BC_TYPE: return task.bc_type;
    case QOX_DF_ATTR_COEFFICIENT_HINT: return task.coeff_hint;
    case QOX_DF_ATTR_AUX_FLAG: return task.aux_flag;
    default: return std::nullopt;
  }
}

}  // namespace
}  // namespace qox::fitting

int qox_df_kernel_iEditVal(DFTask1D* task, int64_t attribute, int64_t value) {
  if (task == nullptr) return QOX_DF_NULL_TASK;
  if (!qox::fitting::is_complete(*task)) return QOX_DF_OK;
  return qox::fitting::edit_integer(*task, attribute, value);
}

int qox_df_kernel_iQueryVal(const DFTask1D* task, int64_t attribute, void* value) {
  if (task == nullptr) return QOX_DF_NULL_TASK;
  if (value == nullptr) return QOX_DF_NULL_OUTPUT;
  if (!qox::fitting::is_complete(*task)) return QOX_DF_OK;
  const std::optional<int64_t> field = qox::fitting::integer_attribute(*task, attribute);
  if (!field) return QOX_DF_BAD_ATTRIBUTE;
  if (task->int64_flag != 0) {
    *static_cast<int64_t*>(value) = *field;
  } else {
    *static_cast<int32_t*>(value) = static_cast<int32_t>(*field);
  }
  return QOX_DF_OK;
}
