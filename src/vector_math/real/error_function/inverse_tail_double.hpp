// The inverse of erfc to double precision beyond the reach of the polynomial pieces.
#pragma once

#include "common/double_double.hpp"

namespace qox::vm {

// The product of two pairs, not renormalised.
inline Pair<double> loose_product(Pair<double> a, Pair<double> b) {
  const auto [product, error] = two_product(a.hi, b.hi);
  return {product, error + (a.lo * b.hi + a.hi * b.lo)};
}

// erfcinv(y) for 0 < y < 2^-52, subnormal numbers included, as an unevaluated sum.
Pair<double> erfcinv_of_tiny(double y);

}  // namespace qox::vm
