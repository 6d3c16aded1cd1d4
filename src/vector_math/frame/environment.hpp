// The floating-point environment that a kernel computes and reports in. No exception traps inside it.
#pragma once

#include <qox/vector_math/service.h>

#include "common/fp_environment.hpp"

namespace qox::vm {

enum class Style {
  kModeDriven,  // rounds to nearest; flushes denormals if the thread's mode says so
  kCaller,      // keeps the caller's rounding and flushing
  kFixed,       // rounds to nearest and never flushes
};

struct Environment {
  Style style = Style::kModeDriven;
  X87 x87 = X87::kMasked;
};

// Holds an environment for a scope.
template <Environment environment>
class VyxFpEnv {
 public:
  // Both follow the mode as it was on entry, and are false in the styles that do not read it.
  bool flushes_denormals() const { return (mode_ & VYX_FLUSH_DENORMALS_MASK) == VYX_FLUSH_DENORMALS_ON; }
  bool reports_nothing() const { return (mode_ & VYX_ERRMODE_MASK) == VYX_ERRMODE_NOERR; }

 private:
  Sse sse_variant() const {
    if (environment.style == Style::kCaller) return Sse::kMasked;
    return flushes_denormals() ? Sse::kFlushDenormals : Sse::kGradualUnderflow;
  }

  X87Guard x87_{environment.x87};
  VyxMode mode_ = environment.style == Style::kModeDriven ? qox_vyx_kernel_GetMode() : 0;
  SseGuard sse_{sse_variant()};
};

}  // namespace qox::vm
