#pragma once

#include <cstdint>

#include <qox/vector_math.h>

#include "common/floating_point.hpp"

namespace qox::summary {

// Replaces each value by 1 / sqrt(value), subnormal ones too, whatever the thread's vector-math mode. Zeros
// and negative values are reported to the thread's vector-math error handling.
template <class T>
void inverse_sqrt_in_place(T* values, int64_t count) {
  const auto record = by_precision<T>(qox_vyx_kernel_sInvSqrt_ttab, qox_vyx_kernel_dInvSqrt_ttab);
  const VyxMode callers_mode = qox_vyx_kernel_SetMode(VYX_FLUSH_DENORMALS_OFF);
  record[VYX_SLOT_LA](static_cast<int>(count), values, values);
  qox_vyx_kernel_SetMode(callers_mode);
}

}  // namespace qox::summary
