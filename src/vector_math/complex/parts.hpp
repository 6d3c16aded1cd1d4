// Classifying and converting complex numbers part by part.
#pragma once

#include "common/approximation.hpp"
#include "vector_math/frame/errors.hpp"

namespace qox::vm {

template <class V>
inline auto on_each_part(Complex<V> z, auto f) {
  return Complex{f(z.re), f(z.im)};
}

template <class To, class From>
inline Complex<To> converted(Complex<From> z) {
  return {static_cast<To>(z.re), static_cast<To>(z.im)};
}

template <class V>
inline Complex<V> rounded_parts(Complex<Pair<V>> z) {
  return on_each_part(z, [](Pair<V> part) { return part.hi + part.lo; });
}

// ---- One element ----

template <std::floating_point T>
inline bool has_finite_parts(Complex<T> z) {
  return is_finite(z.re) && is_finite(z.im);
}
template <std::floating_point T>
inline bool has_infinite_part(Complex<T> z) {
  return is_infinite(z.re) || is_infinite(z.im);
}

// Both parts are finite and non-zero, going by their bits.
template <std::floating_point T>
inline bool is_regular(Complex<T> z) {
  return has_finite_parts(z) && !is_zero(z.re) && !is_zero(z.im);
}

// These two compare, so a subnormal part counts as zero wherever the arithmetic reads it so.
template <std::floating_point T>
inline bool equals_zero(Complex<T> z) {
  return z.re == 0 && z.im == 0;
}
template <std::floating_point T>
inline bool lies_on_an_axis(Complex<T> z) {
  return z.re == 0 || z.im == 0;
}

// z as arithmetic sees it: NaNs are quiet, and subnormal parts are zeros if the environment flushes them.
template <std::floating_point T>
inline Complex<T> as_computed_with(Complex<T> z) {
  return on_each_part(z, [](T part) { return part * opaque(T{1}); });
}

// The outcome of an operation on finite arguments.
template <std::floating_point T>
inline Outcome<Complex<T>> overflow_if_infinite(Complex<T> result) {
  return {result, has_infinite_part(result) ? kOverflow : kNoError};
}

// The stricter rule: an infinite part is an overflow only if no part of an argument is zero or not finite.
template <std::floating_point T>
inline Outcome<Complex<T>> overflow_if_regular(Complex<T> result,
                                               std::same_as<Complex<T>> auto... arguments) {
  return {result, has_infinite_part(result) && (is_regular(arguments) && ...) ? kOverflow : kNoError};
}

// ---- Groups ----

template <Simd V>
inline Mask<V> part_not_finite(Complex<V> z) {
  return not_finite(z.re) | not_finite(z.im);
}

// The magnitude of a part is not in [low, high].
template <Real V>
inline auto part_outside(Complex<V> z, Lane<V> low, Lane<V> high) {
  return outside(magnitude(z.re), low, high) | outside(magnitude(z.im), low, high);
}

// Harmless values for the special lanes, so that the flags raised belong to real results.
template <Simd V>
inline Complex<V> zeros_where(Mask<V> special, Complex<V> z) {
  return {zero_unless(~special, z.re), zero_unless(~special, z.im)};
}
template <Simd V>
inline Complex<V> ones_where(Mask<V> special, Complex<V> z) {
  return select(special, Complex{broadcast<V>(1), broadcast<V>(1)}, z);
}

// A function of complex floats that is worked in double and rounded once.
inline Complex<float> in_double(auto f, std::same_as<Complex<float>> auto... z) {
  return converted<float>(f(converted<double>(z)...));
}
inline Complex<F32x4> in_double(auto f, std::same_as<Complex<F32x4>> auto... z) {
  const Complex<F64x2> low = f(on_each_part(z, widen_low)...), high = f(on_each_part(z, widen_high)...);
  return {narrow(low.re, high.re), narrow(low.im, high.im)};
}

}  // namespace qox::vm
