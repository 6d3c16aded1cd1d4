/*
 * Routes the kernel's error callback to the thread's current `Reports`, and compares and prints
 * values for the checks. Reports are collected between the constructor, which installs callback
 * and mode, and the destructor.
 */
#include "vector_math/support/reports.hpp"

#include "common/floating_point.hpp"

namespace qox::test {
namespace {
// The callback receives only the context, so `record` finds its object through this.
thread_local Reports* current = nullptr;
}

Reports::Reports(VyxMode mode, std::function<int(VyxErrorContext&)> react) : react_(react) {
  current = this;
  qox_vyx_kernel_SetErrorCallBack(record);
  qox_vyx_kernel_SetMode(VYX_ERRMODE_CALLBACK | VYX_FLUSH_DENORMALS_OFF);
  qox_vyx_kernel_SetMode(mode);
}

Reports::~Reports() {
  qox_vyx_kernel_ClearErrorCallBack();
  qox_vyx_kernel_SetMode(VYX_HA | VYX_ERRMODE_DEFAULT | VYX_FLUSH_DENORMALS_OFF);
}

int Reports::record(VyxErrorContext* context) {
  // Stored before `react_` runs, so `seen` keeps the report as it came even if `react_` changes
  // the context.
  current->seen.push_back(*context);
  return current->react_ ? current->react_(*context) : 0;
}

// Comparing bits tells -0 from +0, which == would not.
bool identical(double a, double b) { return to_bits(a) == to_bits(b) || (is_nan(a) && is_nan(b)); }

bool identical(const Values& a, const Values& b) {
  return std::ranges::equal(a, b, [](double x, double y) { return identical(x, y); });
}

std::string to_string(const Values& values) {
  std::string text;
  for (const double value : values) {
    char number[80];
    std::snprintf(number, sizeof number, "%s%a (%.17g)", text.empty() ? "" : ", ", value, value);
    text += number;
  }
  return text;
}

}  // namespace qox::test
