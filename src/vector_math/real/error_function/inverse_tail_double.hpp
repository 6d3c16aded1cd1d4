// The inverse of erfc to double precision beyond the reach of the polynomial pieces.
#pragma once

#include "common/double_double.hpp"

namespace qox::vm {

// erfcinv(y) for 0 < y < 2^-52, subnormal numbers included, as an unevaluated sum.
Pair<double> erfcinv_of_tiny(double y);

}  // namespace qox::vm
