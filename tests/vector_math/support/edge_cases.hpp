// The ends of a format's range, and special cases that several families have in common.
#pragma once

#include "vector_math/support/harness.hpp"

namespace qox::test {

template <class T>
inline constexpr double kTiny = std::numeric_limits<T>::denorm_min();
template <class T>
inline constexpr double kLeastNormal = std::numeric_limits<T>::min();
template <class T>
inline constexpr double kHuge = std::numeric_limits<T>::max();

// Adds the cases of a function that is defined on [-1, 1].
template <class T>
std::vector<SpecialCase> with_domain_errors(std::vector<SpecialCase> cases) {
  for (const double x : {double{above(T{1})}, -2.0, kInf, -kInf}) cases.push_back({x, kNan, VYX_ERR_DOMAIN});
  cases.push_back({kNan, kNan});
  return cases;
}

}  // namespace qox::test
