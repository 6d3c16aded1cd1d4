// Products and quotients with infinities, NaNs and zero divisors. A number with an infinite part is infinite
// even if its other part is a NaN, but a finite number with a NaN part defeats an infinite one.
#pragma once

#include "vector_math/complex/arithmetic/products.hpp"

namespace qox::vm {

namespace detail {

// Where an infinite number points: its infinite parts become +-1, any other +-0.
template <class T>
inline Complex<T> direction_of(Complex<T> z) {
  return on_each_part(z, [](T part) { return with_sign_of<T>(is_infinite(part) ? 1 : 0, part); });
}

// NaN in both parts: that of an argument, or else a new one, which raises the invalid flag.
template <class T>
inline Complex<T> undefined_result(Complex<T> a, Complex<T> b) {
  for (const T part : {a.re, a.im, b.re, b.im}) {
    if (is_nan(part)) return {part + part, part + part};
  }
  return times(Complex<T>{}, opaque(kInfinity<T>));
}

// A finite number over an infinite one gives zeros, with the signs of the parts of a conj(b).
template <class T>
inline Complex<T> vanishing_quotient(Complex<T> a, Complex<T> b) {
  // Two huge parts would raise the overflow flag in their sum.
  constexpr T kHuge = by_precision<T>(0x1p81f, 0x1p919), kShrink = by_precision<T>(0x1p-48f, 0x1p-106);
  if (magnitude(a.re) >= kHuge && magnitude(a.im) >= kHuge) a = times(a, kShrink);
  return on_each_part(plain_product(a, conjugate(direction_of(b))), sign_of<T>);
}

}  // namespace detail

// A factor that gives a product with an infinite part a direction: it is infinite, or finite and not zero.
template <class T>
inline bool has_direction(Complex<T> z) {
  return has_infinite_part(z) || (has_finite_parts(z) && !equals_zero(z));
}

// a b where some part is infinite or a NaN.
template <class T>
inline Complex<T> non_finite_product(Complex<T> a, Complex<T> b) {
  if (!has_direction(a) || !has_direction(b)) return detail::undefined_result(a, b);
  const auto made_finite = [](Complex<T> z) { return has_infinite_part(z) ? detail::direction_of(z) : z; };
  return times(plain_product(made_finite(a), made_finite(b)), kInfinity<T>);
}

template <class T>
inline bool is_special_quotient(Complex<T> a, Complex<T> b) {
  return !has_finite_parts(a) || !has_finite_parts(b) || equals_zero(b);
}

// a / b where that holds. Of a zero divisor only the sign of the real part counts.
template <class T>
inline Complex<T> special_quotient(Complex<T> a, Complex<T> b) {
  using namespace detail;
  if (equals_zero(b) && (has_finite_parts(a) || has_infinite_part(a))) {
    return times(a, with_sign_of(kInfinity<T>, b.re));
  }
  if (has_infinite_part(a) && has_finite_parts(b)) {
    return times(plain_product(direction_of(a), conjugate(b)), kInfinity<T>);
  }
  if (has_finite_parts(a) && has_infinite_part(b)) return vanishing_quotient(a, b);
  return undefined_result(a, b);
}

}  // namespace qox::vm
