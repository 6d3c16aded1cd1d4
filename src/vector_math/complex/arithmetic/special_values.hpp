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

// x u + y v for x, y in {0, +-1}, from its sign alone: +-1, or 0 where it vanishes. Its parts are read as the
// caller's mode reads them, but no result is flushed, as flush-to-zero would flush a product or a sum that
// lands below the normal range.
template <class T>
inline T sign_of_sum(T x, T u, T y, T v) {
  const bool first = x != 0 && u != 0, second = y != 0 && v != 0;
  const auto unit = [](T factor, T part) { return with_sign_of<T>(1, bit_xor(factor, part)); };
  if (!first || !second) return first ? unit(x, u) : second ? unit(y, v) : 0;
  if (magnitude(u) == magnitude(v) && sign_bit(bit_xor(x, u)) != sign_bit(bit_xor(y, v))) return 0;
  return magnitude(u) > magnitude(v) ? unit(x, u) : unit(y, v);
}

// d c times infinity, for the direction d of an infinite number and a finite c that is not zero. Under a
// flush mode a part of d c that falls below the normal range is flushed, or read as zero where it is used,
// and zero times infinity would make a NaN of it. Such a part takes the infinity of the sign that its sum
// has over the parts `seen` instead; only a sum that vanishes there too keeps its NaN.
template <class T>
inline Complex<T> infinite_multiple(Complex<T> d, Complex<T> c, Complex<T> seen) {
  const Complex<T> product = plain_product(d, c);
  if (product.re != 0 && product.im != 0) [[likely]]
    return times(product, kInfinity<T>);
  return {
      product.re != 0 ? product.re * kInfinity<T> : sign_of_sum(d.re, seen.re, -d.im, seen.im) * kInfinity<T>,
      product.im != 0 ? product.im * kInfinity<T> : sign_of_sum(d.im, seen.re, d.re, seen.im) * kInfinity<T>};
}

// An infinite a over a finite b: an infinity pointing as a conj(b) does, with the directions of a for a.
// The divisor's parts are read as the caller's comparisons read them.
template <class T>
inline Complex<T> infinite_quotient(Complex<T> a, Complex<T> b) {
  const Complex<T> divisor = conjugate(b);
  return infinite_multiple(direction_of(a), divisor, divisor);
}

// An infinite a times a finite b. The signs are read from b with its subnormal parts as zeros: where only
// those parts keep a part of the product from vanishing, b read so gives a NaN there, and the flushed part
// keeps it.
template <class T>
inline Complex<T> infinite_product(Complex<T> a, Complex<T> b) {
  const auto normal_or_zero = [](T part) { return biased_exponent(part) == 0 ? sign_of(part) : part; };
  return infinite_multiple(direction_of(a), b, on_each_part(b, normal_or_zero));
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
  using namespace detail;
  if (!has_direction(a) || !has_direction(b)) return undefined_result(a, b);
  if (has_finite_parts(b)) return infinite_product(a, b);
  if (has_finite_parts(a)) return infinite_product(b, a);
  return times(plain_product(direction_of(a), direction_of(b)), kInfinity<T>);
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
  if (has_infinite_part(a) && has_finite_parts(b)) return infinite_quotient(a, b);
  if (has_finite_parts(a) && has_infinite_part(b)) return vanishing_quotient(a, b);
  return undefined_result(a, b);
}

}  // namespace qox::vm
