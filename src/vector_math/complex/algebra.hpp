// The school formulas of complex arithmetic, with no care for range or cancellation, for scalar or SIMD
// parts.
#pragma once

#include "vector_math/complex/parts.hpp"

namespace qox::vm {

template <class V>
inline Complex<V> conjugate(Complex<V> z) {
  return {z.re, -z.im};
}

template <class V>
inline Complex<V> times(Complex<V> z, V factor) {
  return {z.re * factor, z.im * factor};
}

// For floats that were widened to double only the two sums round.
template <class V>
inline Complex<V> plain_product(Complex<V> a, Complex<V> b) {
  return {a.re * b.re - a.im * b.im, a.im * b.re + a.re * b.im};
}

// x y and x + y, whose NaN is x's when both are NaNs, as the written order of a formula has it: the compiler
// may swap the operands of the operators.
inline double in_order_product(double x, double y) {
  return is_nan(x) || is_nan(y) ? first_nan(x, y) : x * y;
}
inline double in_order_sum(double x, double y) { return is_nan(x) || is_nan(y) ? first_nan(x, y) : x + y; }

// The product a b of the school formula, each part summed in the written order, and `product` taking the
// factors in that order.
inline Complex<double> in_order_product(Complex<double> a, Complex<double> b, auto product) {
  return {product(a.re, b.re) - product(a.im, b.im), in_order_sum(product(a.re, b.im), product(a.im, b.re))};
}

template <class V>
inline V squared_modulus(Complex<V> z) {
  return z.re * z.re + z.im * z.im;
}

// One term of that sum for doubles: the exact square of the leading 26 bits, and the rounded rest.
template <Real V>
inline Pair<V> square_in_parts(V x) {
  const auto [head, tail] = truncating_split<26>(x);
  return {head * head, tail * (x + head)};
}

}  // namespace qox::vm
