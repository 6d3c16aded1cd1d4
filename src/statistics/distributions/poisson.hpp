// The Poisson methods, which other distributions build on.
#pragma once

#include <algorithm>

#include "statistics/distributions/frame.hpp"

namespace qox::rng {

// From this mean on, 2^31 - 1 lies more than 45 standard deviations below it: farther than any candidate that
// either method can accept, so every variate saturates. Both methods give it without drawing; from a mean of
// 2^109 on the arithmetic of PTPE would accept no candidate at all.
inline constexpr double kSaturatingMean = 0x1p31 + 0x1p21;

inline int saturated_poisson(int n, int32_t* r) {
  std::fill_n(r, n, INT32_MAX);
  return QOX_RNG_OK;
}

// These two expect floating-point exceptions to be masked.
int exact_poisson(RudStreamState* stream, int n, int32_t* r, double lambda);
int approximate_poisson(RudStreamState* stream, int n, int32_t* r, double lambda);

int poisson_with_means(RudStreamState* stream, int n, int32_t* r, const double* means);

}  // namespace qox::rng
