// Calls of vector-math kernels. They handle subnormal values whatever the thread's vector-math mode, and
// report special results to the thread's vector-math error handling.
#pragma once

#include <cstdint>

#include <qox/vector_math.h>

#include "common/floating_point.hpp"

namespace qox::summary {

template <class T>
void apply_in_place(void (*kernel)(int, const T*, T*), T* values, int64_t count) {
  const VyxMode callers_mode = qox_vyx_kernel_SetMode(VYX_FLUSH_DENORMALS_OFF);
  kernel(static_cast<int>(count), values, values);
  qox_vyx_kernel_SetMode(callers_mode);
}

// One value of the function with this dispatch record, at high accuracy.
inline double evaluate(const auto& record, double x) {
  apply_in_place(record[VYX_SLOT_HA], &x, 1);
  return x;
}

// Replaces each value by 1 / sqrt(value).
template <class T>
void inverse_sqrt_in_place(T* values, int64_t count) {
  const auto record = by_precision<T>(qox_vyx_kernel_sInvSqrt_ttab, qox_vyx_kernel_dInvSqrt_ttab);
  apply_in_place(record[VYX_SLOT_LA], values, count);
}

}  // namespace qox::summary
