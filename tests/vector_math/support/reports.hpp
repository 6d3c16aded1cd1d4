// Watching the thread's vector-math state from a test.
#pragma once

#include <string>
#include <vector>

#include <qox/vector_math/service.h>

#include "vector_math/support/samplers.hpp"

namespace qox::test {

// Sets the mode for a scope and collects what is reported in it. The default mode holds afterwards.
class Reports {
 public:
  // `react` plays the callback's part after a report has been recorded.
  explicit Reports(VyxMode mode = 0, std::function<int(VyxErrorContext&)> react = {});
  Reports(const Reports&) = delete;
  ~Reports();

  std::vector<VyxErrorContext> seen;

 private:
  static int record(VyxErrorContext* context);

  std::function<int(VyxErrorContext&)> react_;
};

inline VyxMode flush_mode(bool on) { return on ? VYX_FLUSH_DENORMALS_ON : VYX_FLUSH_DENORMALS_OFF; }

// The same bits, except that any NaN is as good as another.
bool identical(double a, double b);
bool identical(const Values& a, const Values& b);

// In hexadecimal and in decimal.
std::string to_string(const Values& values);

}  // namespace qox::test
