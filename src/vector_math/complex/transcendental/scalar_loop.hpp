// Kernels that hand one element at a time to a function of complex doubles.
#pragma once

#include "vector_math/complex/helpers/functions.hpp"
#include "vector_math/complex/helpers/results.hpp"
#include "vector_math/frame/environment.hpp"

namespace qox::vm {

// The environments of kernels that compute in long double, if only for their special elements.
inline constexpr Environment kExtendedAsCaller = {Style::kCaller, X87::k64Bit};
inline constexpr Environment kExtendedByMode = {Style::kModeDriven, X87::k64Bit};

template <class T, auto function>
struct SilentLoop {
  static constexpr Environment kEnvironment = kExtendedAsCaller;
  static Complex<T> element(Complex<T> z) { return through_double(function, z); }
};

template <class T, auto function>
struct ReportingLoop {
  static constexpr Environment kEnvironment = kExtendedAsCaller;
  static Outcome<Complex<T>> element(auto... z) { return outcome_of(through_double(function, z...), z...); }
};

}  // namespace qox::vm
