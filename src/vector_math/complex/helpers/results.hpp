// How the complex functions finish a result.
#pragma once

#include "vector_math/complex/parts.hpp"

namespace qox::vm {

template <std::floating_point T>
inline void signal_underflow() {
  raise_flags_of(underflow<T>().value);
}

template <std::floating_point T>
inline bool is_subnormal(T part) {
  return biased_exponent(part) == 0 && !is_zero(part);
}

// z in parts of type T. A subnormal part raises underflow even if it is exact.
template <std::floating_point T, std::floating_point Wide>
inline Complex<T> rounded_to(Complex<Wide> z) {
  const Complex<T> result = converted<T>(z);
  if (is_subnormal(result.re) || is_subnormal(result.im)) [[unlikely]]
    signal_underflow<T>();
  return result;
}

// A function of complex doubles at arguments of either precision.
template <std::floating_point T, std::same_as<Complex<T>>... Others>
inline Complex<T> through_double(auto f, Complex<T> z, Others... others) {
  if constexpr (std::is_same_v<T, double>) {
    return f(z, others...);
  } else {
    return rounded_to<T>(f(converted<double>(z), converted<double>(others)...));
  }
}

// -i f(i z), which turns a hyperbolic function into its circular namesake. `negate` settles a NaN's sign.
inline Complex<double> rotated(auto f, Complex<double> z, auto negate) {
  const auto [u, v] = f(Complex{negate(z.im), z.re});
  return {v, negate(u)};
}

// y times an infinity, for a finite non-zero y: the infinity with the sign of the product. The product
// itself would take a subnormal y for a zero under the caller's denormals-are-zero mode, and give a NaN.
// The product with zero raises the one flag that reading y raises, for a subnormal y that is not flushed.
inline double times_infinity(double y, double infinity) {
  raise_flags_of(opaque(y) * 0);
  return bit_xor(infinity, sign_of(y));
}

inline double negate_keeping_nan(double x) { return is_nan(x) ? x : -x; }
inline double negate_to_positive_nan(double x) { return is_nan(x) ? magnitude(x) : -x; }

}  // namespace qox::vm
