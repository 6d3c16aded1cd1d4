// Products that keep their rounding errors, on factors that are halved by truncation. Unlike the split in
// `two_product`, that cannot overflow, and it takes half the operations.
#pragma once

#include "common/approximation.hpp"

namespace qox::vm {

// A product of two such heads is exact.
template <class V>
inline Pair<V> halves(V x) {
  return truncating_split<by_precision<V>(12, 26)>(x);
}

// a * b and its rounding error.
template <class V>
inline Pair<V> product_with_error(V a, V b) {
  const V product = a * b;
  const auto [a_hi, a_lo] = halves(a);
  const auto [b_hi, b_lo] = halves(b);
  return {product, (((a_hi * b_hi - product) + a_lo * b_hi) + a_hi * b_lo) + a_lo * b_lo};
}

// a * b + c with the rounding errors of both operations.
template <class V>
inline Pair<V> multiply_add(V a, V b, V c) {
  const auto [product, product_error] = product_with_error(a, b);
  const V sum = product + c;
  const V added = sum - c;
  const V missed = product - added;
  return {sum, ((product - (added + missed)) + product_error) + missed};
}

// numerator - a * quotient, where the quotient is the rounded numerator / a.
template <class V>
inline V division_remainder(Lane<V> numerator, V a, V quotient) {
  const auto [product, error] = product_with_error(a, quotient);
  const V excess = product - numerator;
  return (((excess + numerator) - product) - error) - excess;
}

// The product of two pairs, rounded once.
template <class V>
inline V rounded_product(Pair<V> a, Pair<V> b) {
  const auto [a_hi, a_lo] = halves(a.hi);
  const auto [b_hi, b_lo] = halves(b.hi);
  return (((b_hi * a_lo + (a.hi * b.lo + a.lo * b.hi)) + b_lo * a_hi) + a_lo * b_lo) + a_hi * b_hi;
}

}  // namespace qox::vm
