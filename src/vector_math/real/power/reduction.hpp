// Taking a base apart for its logarithm, and the product of that logarithm with the exponent.
#pragma once

#include "vector_math/real/roots/reduction.hpp"

namespace qox::vm {

// The `width` fraction bits of x that end at weight 2^-last, rounded by the next: 0 to 2^width.
template <int last, int width = last, Real V>
inline Bits<V> rounded_fraction_bits(V x) {
  return ((to_bits(x) >> (kFractionBits<V> - last - 1) & ((2 << width) - 1)) + 1) >> 1;
}

// The exact product of two heads, and the sum of the other three partial products.
template <Real V>
inline Pair<V> partial_products(Pair<V> log, Pair<V> y) {
  return {log.hi * y.hi, y.lo * log.hi + (log.lo * y.hi + y.lo * log.lo)};
}

// The bases that no single-precision vector path takes.
inline I32x4 special_base(F32x4 x) {
  return outside(x, kSmallestNormal<float>, just_below(kLargestFinite<float>));
}

}  // namespace qox::vm
