// The task record that every data-fitting routine reads.
#pragma once

#include <cstdint>
#include <type_traits>

#include <qox/data_fitting.h>

#include "data_fitting/task/bin_table.hpp"
#include "data_fitting/task/pointer_array.hpp"

// One record serves both precisions, so the caller's arrays are untyped here; the accessors below
// give them their type. The task owns its two pointer arrays and its bin table, nothing else.
struct DFTask1D {
  uint32_t int64_flag;  // non-zero: integers exchanged by address are 64-bit
  uint32_t precision;   // kFloatPrecision or kDoublePrecision
  uint32_t dimension;   // 1, or 0 in a record whose creation ran out of memory

  int64_t nx;
  const void* x;  // all breakpoints, or the two ends of a uniform partition
  int64_t xhint;

  int64_t ny;
  qox::fitting::PointerArray y;  // one entry per function; a single one for column storage
  int64_t yhint;

  int64_t order;
  int64_t type;
  int64_t ic_type;
  const void* ic;
  int64_t bc_type;
  const void* bc;
  qox::fitting::PointerArray coeff;
  int64_t coeff_hint;
  uint32_t aux_flag;

  int64_t bin_count;
  qox::fitting::DFSearchBinTable* bin_table;  // null if none describes the present x and nx
  double bin_scale;                           // holds a float exactly in a float task
};

namespace qox::fitting {

inline constexpr uint32_t kFloatPrecision = 0;
inline constexpr uint32_t kDoublePrecision = 1;

template <class T>
inline constexpr uint32_t kPrecisionOf = std::is_same_v<T, double> ? kDoublePrecision : kFloatPrecision;

// How far a point may lie from a generated breakpoint of a uniform partition and still stand for it.
template <class T>
inline constexpr T kBreakpointTolerance = std::is_same_v<T, double> ? T(0x1p-40) : T(0x1p-12);

constexpr bool is_partition_hint(int64_t hint) {
  return hint == QOX_DF_X_ANY || hint == QOX_DF_X_IRREGULAR || hint == QOX_DF_X_NEARLY_UNIFORM ||
         hint == QOX_DF_X_UNIFORM;
}

constexpr bool is_storage_hint(int64_t hint) {
  return hint == QOX_DF_STORAGE_DEFAULT || hint == QOX_DF_STORAGE_ROWS || hint == QOX_DF_STORAGE_COLUMNS ||
         hint == QOX_DF_STORAGE_SEPARATE;
}

constexpr bool is_uniform(int64_t xhint) { return (xhint & QOX_DF_X_UNIFORM) != 0; }

inline bool is_complete(const DFTask1D& task) { return task.dimension == 1; }

template <class T>
const T* breakpoints(const DFTask1D& task) {
  return static_cast<const T*>(task.x);
}

template <class T>
const T* internal_conditions(const DFTask1D& task) {
  return static_cast<const T*>(task.ic);
}

template <class T>
const T* boundary_values(const DFTask1D& task) {
  return static_cast<const T*>(task.bc);
}

template <class T>
const T* const* value_arrays(const DFTask1D& task) {
  return task.y.as<const T>();
}

template <class T>
T* const* coefficient_arrays(const DFTask1D& task) {
  return task.coeff.as<T>();
}

// Whether the task has at least one function, and the values of all of them.
inline bool has_values(const DFTask1D& task) {
  return task.ny > 0 && task.y.all_set(task.yhint == QOX_DF_STORAGE_COLUMNS ? 1 : task.ny);
}

// Whether the task has at least one function, and coefficient storage for all of them.
inline bool has_coefficients(const DFTask1D& task) { return task.ny > 0 && task.coeff.all_set(task.ny); }

// The values of one function, whatever the storage.
template <class T>
struct FunctionValues {
  const T* first;
  int64_t stride;

  T operator[](int64_t breakpoint) const { return first[breakpoint * stride]; }
};

template <class T>
FunctionValues<T> function_values(const T* const* y, int64_t yhint, int64_t ny, int64_t function) {
  if (yhint == QOX_DF_STORAGE_COLUMNS) return {y[0] + function, ny};
  return {y[function], 1};
}

template <class T>
FunctionValues<T> function_values(const DFTask1D& task, int64_t function) {
  return function_values(value_arrays<T>(task), task.yhint, task.ny, function);
}

// Points the task at the caller's values, by its present nx, ny and yhint.
template <class T>
int assign_values(DFTask1D& task, const T* values) {
  const bool columns = task.yhint == QOX_DF_STORAGE_COLUMNS;
  if (!task.y.reset(columns || task.ny == 0 ? 1 : task.ny)) return QOX_DF_NO_MEMORY;
  const bool separate = task.yhint == QOX_DF_STORAGE_SEPARATE;
  task.y.spread(values, separate ? 1 : task.y.size, static_cast<uint64_t>(task.nx) * sizeof(T));
  return QOX_DF_OK;
}

// Builds the bin table from the task's present x and nx, in the task's precision.
int rebuild_bin_table(DFTask1D& task);

void release_bin_table(DFTask1D& task);

}  // namespace qox::fitting
