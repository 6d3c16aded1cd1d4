// Numbers carried as an unevaluated sum of two floating-point values. Everything here works alike on
// scalars and SIMD values of any precision, and is exact barring overflow and underflow unless it says not.
#pragma once

#include "common/floating_point.hpp"

namespace qox {

template <class V>
struct Pair {
  V hi, lo;
};
template <class V>
Pair(V, V) -> Pair<V>;

// For a pair whose high part is the nearest double to its value: whichever neighbour of hi + lo has an odd
// last bit, unless the sum is hi itself. Such a number is never a tie in a later, coarser rounding, so that
// rounding comes out as it would for the exact sum.
inline double rounded_to_odd(Pair<double> x) {
  if (x.lo == 0) return x.hi;
  const uint64_t toward_zero = to_bits(x.hi) - (sign_bit(x.hi) != sign_bit(x.lo));
  return from_bits(toward_zero | 1);
}

// a + b and its rounding error, given that |a| >= |b| or a = 0.
template <Real V>
constexpr Pair<V> fast_two_sum(V a, V b) {
  const V sum = a + b;
  return {sum, (a - sum) + b};
}

// a + b and its rounding error.
template <Real V>
constexpr Pair<V> two_sum(V a, V b) {
  const V sum = a + b;
  const V b_part = sum - a;
  return {sum, (a - (sum - b_part)) + (b - b_part)};
}

// x rounded to lose its last `dropped` bits, and the rest. By default the halves are so short that any
// product of two is exact.
template <int dropped = -1, Real V>
constexpr Pair<V> veltkamp_split(V x) {
  constexpr int kDropped = dropped < 0 ? kFractionBits<V> / 2 + 1 : dropped;
  constexpr Lane<V> kSplitter = (uint64_t{1} << kDropped) + 1;
  const V scaled = x * kSplitter;
  const V head = scaled - (scaled - x);
  return {head, x - head};
}

// The leading `count` bits of x, and the rest.
template <int count, Real V>
constexpr Pair<V> truncating_split(V x) {
  const V head = leading_bits<count>(x);
  return {head, x - head};
}

// a * b and its rounding error, by Dekker's method.
template <Real V>
constexpr Pair<V> two_product(V a, V b) {
  const V product = a * b;
  const auto [a_hi, a_lo] = veltkamp_split(a);
  const auto [b_hi, b_lo] = veltkamp_split(b);
  return {product, (((a_hi * b_hi - product) + a_hi * b_lo) + a_lo * b_hi) + a_lo * b_lo};
}

// Arithmetic on pairs, to about twice the precision of V. The error of a sum is relative to its larger term.

template <Real V>
constexpr Pair<V> operator-(Pair<V> a) {
  return {-a.hi, -a.lo};
}

template <Real V>
constexpr Pair<V> operator+(Pair<V> a, V b) {
  const auto [sum, error] = two_sum(a.hi, b);
  return fast_two_sum(sum, error + a.lo);
}

template <Real V>
constexpr Pair<V> operator+(Pair<V> a, Pair<V> b) {
  const auto [sum, error] = two_sum(a.hi, b.hi);
  return fast_two_sum(sum, error + (a.lo + b.lo));
}

template <Real V>
constexpr Pair<V> operator-(Pair<V> a, Pair<V> b) {
  return a + -b;
}

template <Real V>
constexpr Pair<V> operator*(Pair<V> a, V b) {
  const auto [product, error] = two_product(a.hi, b);
  return fast_two_sum(product, error + a.lo * b);
}

template <Real V>
constexpr Pair<V> operator*(Pair<V> a, Pair<V> b) {
  const auto [product, error] = two_product(a.hi, b.hi);
  return fast_two_sum(product, error + (a.hi * b.lo + a.lo * b.hi));
}

template <Real V>
constexpr Pair<V> operator/(Pair<V> a, Pair<V> b) {
  const V quotient = a.hi / b.hi;
  const auto [product, error] = two_product(quotient, b.hi);
  return fast_two_sum(quotient, ((((a.hi - product) - error) + a.lo) - quotient * b.lo) / b.hi);
}

}  // namespace qox
