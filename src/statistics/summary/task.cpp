#include "statistics/summary/task.hpp"

#include <cstddef>
#include <cstring>
#include <new>

#include "common/core_services.hpp"
#include "statistics/summary/observations.hpp"

namespace qox::summary {
namespace {

// A task without observations can still convert sums, or be given them later.
template <class T>
int check_new_task(const Task<T>& task) {
  if (task.count(task.dim) < 1) return SS_ERROR_DIM;
  if (!task.obs) return SS_OK;
  if (!task.obs_storage) return SS_ERROR_NO_STORAGE_CODE;
  if (!is_layout_code(task.integer(task.obs_storage))) return SS_ERROR_OBS_STORAGE;
  return task.count(task.nobs) < 1 ? SS_ERROR_NOBS : SS_OK;
}

template <class T>
int new_task(SSTask** handle, const void* dim, const void* nobs, const void* obs_storage, const T* obs,
             const T* weights, const void* indices, uint32_t int64_flag) {
  if (!handle) return SS_ERROR_TASK;
  Task<T> task{};
  task.int64_flag = int64_flag;
  task.task_tag = Task<T>::kTag;
  task.precision = Task<T>::kPrecision;
  task.dim = dim;
  task.nobs = nobs;
  task.obs_storage = obs_storage;
  task.obs = obs;
  task.weights = weights;
  task.indices = indices;
  if (const int status = check_new_task(task); status != SS_OK) return status;

  void* const record = allocate(sizeof task);
  *handle = static_cast<SSTask*>(record);
  if (!record) return SS_ERROR_MEMORY;
  new (record) Task<T>(task);
  return SS_OK;
}

template <class T>
void destroy(Task<T>& task) {
  if (task.internal_buffer) deallocate(task.internal_buffer);
  for (int32_t i = 0; i < task.cleanup_count; ++i) task.cleanup_routines[i](task);
  deallocate(&task);
}

}  // namespace

bool is_double_precision(const SSTask* task) {
  uint32_t precision;
  std::memcpy(&precision, reinterpret_cast<const std::byte*>(task) + offsetof(Task<double>, precision),
              sizeof precision);
  return precision == Task<double>::kPrecision;
}

}  // namespace qox::summary

using namespace qox::summary;

int __rudsSSNewTask(SSTask** handle, const void* dim, const void* nobs, const void* obs_storage,
                    const float* obs, const float* weights, const void* indices, uint32_t int64_flag) {
  return new_task(handle, dim, nobs, obs_storage, obs, weights, indices, int64_flag);
}

int __ruddSSNewTask(SSTask** handle, const void* dim, const void* nobs, const void* obs_storage,
                    const double* obs, const double* weights, const void* indices, uint32_t int64_flag) {
  return new_task(handle, dim, nobs, obs_storage, obs, weights, indices, int64_flag);
}

int __rudSSDeleteTask(SSTask** handle) {
  // Deletion reads the record before it releases anything. A handle that holds null, as a failed creation
  // or an earlier deletion leaves it, names no record to read, and is refused as a missing task, with
  // nothing changed.
  if (!handle || !*handle) return SS_ERROR_TASK;
  if (is_double_precision(*handle)) {
    destroy(task_of<double>(*handle));
  } else {
    destroy(task_of<float>(*handle));
  }
  *handle = nullptr;
  return SS_OK;
}
