#pragma once

#include <cstdint>
#include <optional>

#include "data_fitting/task/task.hpp"

namespace qox::fitting {

enum class SplineKind { kLinear, kQuadratic, kCubic, kSubbotin, kArbitrary, kStepLeft, kStepRight, kLookUp };

// The other kinds read coefficients.
constexpr bool reads_values(SplineKind kind) {
  return kind == SplineKind::kStepLeft || kind == SplineKind::kStepRight || kind == SplineKind::kLookUp;
}

constexpr bool is_cubic_type(int64_t type) {
  return type == QOX_DF_TYPE_DEFAULT || type == QOX_DF_TYPE_NATURAL || type == QOX_DF_TYPE_HERMITE ||
         type == QOX_DF_TYPE_BESSEL || type == QOX_DF_TYPE_AKIMA || type == QOX_DF_TYPE_HYMAN;
}

// Empty if the task's order and type describe no spline (QOX_DF_BAD_TYPE). A caller who gives routines
// for the left, the interior and the right defines a spline of order 0 by them alone.
inline std::optional<SplineKind> spline_kind_of(const DFTask1D& task, bool has_all_routines) {
  using enum SplineKind;
  switch (task.order) {
    case QOX_DF_ORDER_NONE:
      if (task.type == QOX_DF_TYPE_LOOK_UP) return kLookUp;
      if (task.type == QOX_DF_TYPE_STEP_LEFT) return kStepLeft;
      if (task.type == QOX_DF_TYPE_STEP_RIGHT) return kStepRight;
      if (has_all_routines) return kArbitrary;
      break;
    case QOX_DF_ORDER_LINEAR: return kLinear;
    case QOX_DF_ORDER_QUADRATIC:
      if (task.type == QOX_DF_TYPE_DEFAULT) return kQuadratic;
      if (task.type == QOX_DF_TYPE_SUBBOTIN) return kSubbotin;
      break;
    case QOX_DF_ORDER_CUBIC:
      if (is_cubic_type(task.type)) return kCubic;
      break;
    default:
      if (task.order > QOX_DF_ORDER_CUBIC) return kArbitrary;
  }
  return std::nullopt;
}

}  // namespace qox::fitting
