// Creation and deletion of a task.
#include "data_fitting/task/task.hpp"

#include "common/scratch.hpp"

namespace qox::fitting {
namespace {

template <class T>
int new_task(DFTask1D** handle, int64_t nx, const T* x, int64_t xhint, int64_t ny, const T* y, int64_t yhint,
             uint32_t int64_flag) {
  if (handle == nullptr) return QOX_DF_NULL_TASK;
  if (nx < 2) return QOX_DF_BAD_NX;
  if (x == nullptr) return QOX_DF_NO_BREAKPOINTS;
  if (!is_partition_hint(xhint)) return QOX_DF_BAD_X_HINT;
  if (ny <= 0 && y != nullptr) return QOX_DF_BAD_NY;
  if (ny != 0 && y == nullptr) return QOX_DF_NO_VALUES;
  if (!is_storage_hint(yhint)) return QOX_DF_BAD_Y_HINT;

  *handle = Scratch<DFTask1D>(1).release();
  if (*handle == nullptr) return QOX_DF_NO_MEMORY;
  DFTask1D& task = ** handle = DFTask1D{};
  task.nx = nx;
  task.x = x;
  task.xhint = xhint;
  task.ny = ny;
  task.yhint = yhint;
  if (y != nullptr && assign_values(task, y) != QOX_DF_OK) {
    // The record stays with the caller, to be deleted; with dimension 0 the editors ignore it.
    task.ny = task.yhint = 0;
    return QOX_DF_NO_MEMORY;
  }
  task.int64_flag = int64_flag;
  task.precision = kPrecisionOf<T>;
  task.dimension = 1;
  return is_uniform(xhint) ? QOX_DF_OK : rebuild_bin_table(task);
}

int delete_task(DFTask1D** handle) {
  if (handle == nullptr || *handle == nullptr) return QOX_DF_NULL_TASK;
  DFTask1D* const task = *handle;
  task->y.release();
  task->coeff.release();
  release_bin_table(*task);
  deallocate(task);
  *handle = nullptr;
  return QOX_DF_OK;
}

}  // namespace
}  // namespace qox::fitting

int qox_df_kernel_dNewTask1D(DFTask1D** task, int64_t nx, const double* x, int64_t xhint, int64_t ny,
                             const double* y, int64_t yhint, uint32_t int64_flag) {
  return qox::fitting::new_task(task, nx, x, xhint, ny, y, yhint, int64_flag);
}

int qox_df_kernel_sNewTask1D(DFTask1D** task, int64_t nx, const float* x, int64_t xhint, int64_t ny,
                             const float* y, int64_t yhint, uint32_t int64_flag) {
  return qox::fitting::new_task(task, nx, x, xhint, ny, y, yhint, int64_flag);
}

int qox_df_kernel_DeleteTask(DFTask1D** task) { return qox::fitting::delete_task(task); }
