// The complex product, with its parts formed to several standards. Each part is a sum of two products,
// u v + w x, and is as good as the care taken over their cancellation.
#pragma once

#include "vector_math/complex/algebra.hpp"

namespace qox::vm {

// a b, with each part given by sum_of_products(u, v, w, x).
template <class V>
inline auto product(Complex<V> a, Complex<V> b, auto sum_of_products) {
  return Complex{sum_of_products(a.re, b.re, -a.im, b.im), sum_of_products(a.im, b.re, a.re, b.im)};
}

// ---- In extended precision, whose range holds any product of doubles ----

namespace detail {

inline Pair<long double> extended_two_product(long double u, long double v) {
  const auto [u_hi, u_lo] = veltkamp_split<33>(u);
  const auto [v_hi, v_lo] = veltkamp_split<33>(v);
  const auto [sum, error] = fast_two_sum(u_hi * v_hi, u_hi * v_lo + v_hi * u_lo);
  return {sum, u_lo * v_lo + error};
}

}  // namespace detail

// a b + c d to about its last bit, however much cancels.
inline long double ldb_amulb_plus_cmuld(long double a, long double b, long double c, long double d) {
  const auto first = detail::extended_two_product(a, b), second = detail::extended_two_product(c, d);
  const auto heads = two_sum(first.hi, second.hi), tails = two_sum(first.lo, second.lo);
  return ((heads.hi + tails.hi) + heads.lo) + tails.lo;
}

inline Complex<long double> extended_product(Complex<double> a, Complex<double> b) {
  return product(converted<long double>(a), converted<long double>(b), ldb_amulb_plus_cmuld);
}

// ---- In pairs of doubles ----

// From here on the rounding error of a product of two factors is not subnormal.
inline constexpr double kLeastExactFactor = 0x1p-459;

// u v + w x as a pair, however much cancels, for factors from kLeastExactFactor to about 2^510.
template <Real V>
inline Pair<V> paired_sum_of_products(V u, V v, V w, V x) {
  const auto first = two_product(u, v), second = two_product(w, x);
  const auto heads = two_sum(first.hi, second.hi), tails = two_sum(first.lo, second.lo);
  const auto [sum, error] = fast_two_sum(heads.hi, tails.hi);
  return {sum, error + (tails.lo + heads.lo)};
}

// A part of a or b is below that, or above `largest`.
template <Real V>
inline auto immoderate_factors(Complex<V> a, Complex<V> b, double largest) {
  return part_outside(a, kLeastExactFactor, largest) | part_outside(b, kLeastExactFactor, largest);
}

// ---- In pairs of doubles with the exponent kept apart, for factors of any finite size ----

// value * 2^exponent.
template <class Value>
struct Scaled {
  Value value;
  int exponent;
};

// A term that lies more binades than this below the other is left out of their sum.
inline constexpr int kNegligibleBinades = 79;

// A finite x with a value of magnitude in [1, 2). Zero gets an exponent that makes its products negligible.
Scaled<double> separate_exponent(double x);

// u v + w x. At least one of the products is not zero.
Scaled<Pair<double>> scaled_sum_of_products(double u, double v, double w, double x);

// The nearest double, which may be infinite, subnormal or zero.
double nearest_double(Scaled<Pair<double>> x);

}  // namespace qox::vm
