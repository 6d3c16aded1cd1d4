#pragma once

#include <cstdint>

namespace qox::summary {

// Rocke's translated biweight gives full weight to distances below `translation`, and lets it fall to zero
// over a further `width`. Without a positive width it is a hard cut.
struct Biweight {
  double translation;
  double width;
};

// The function with this breakdown point that rejects this share of normal data in p dimensions, or the hard
// cut that rejects as much if there is none. Always in double, also for float data: across a narrow width
// the mean loss subtracts distribution functions near 1 and divides by c^4, which in float leaves it rounding
// errors of order 1e-2, far above the search's tolerance of 1e-4, and makes its difference quotients by a
// step of 1e-4 mere noise. Float arithmetic would leave the constants to rounding, or fall back to the hard
// cut where a width is asked for (in one dimension with breakdown 0.2 and rejection 0.01 it gives 2.58 and
// 0 in place of 1.68 and 0.89).
Biweight choose_biweight(int64_t p, double breakdown, double rejection);

}  // namespace qox::summary
