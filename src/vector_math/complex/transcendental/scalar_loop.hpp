// Kernels that hand one element at a time to a function of complex doubles.
#pragma once

#include "vector_math/complex/environments.hpp"
#include "vector_math/complex/helpers/functions.hpp"
#include "vector_math/complex/helpers/results.hpp"

namespace qox::vm {

template <class T, auto function>
struct SilentLoop {
  static constexpr Environment kEnvironment = kExtendedAsCaller;
  static Complex<T> element(Complex<T> z) { return through_double(function, z); }
};

template <class T, auto function>
struct ReportingLoop {
  static constexpr Environment kEnvironment = kExtendedAsCaller;
  static Outcome<Complex<T>> element(auto... z) {
    return overflow_if_regular(through_double(function, z...), z...);
  }
};

}  // namespace qox::vm
