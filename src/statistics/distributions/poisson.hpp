// The Poisson methods, which other distributions build on.
#pragma once

#include "statistics/distributions/frame.hpp"

namespace qox::rng {

// These two expect floating-point exceptions to be masked.
int exact_poisson(RudStreamState* stream, int n, int32_t* r, double lambda);
int approximate_poisson(RudStreamState* stream, int n, int32_t* r, double lambda);

int poisson_with_means(RudStreamState* stream, int n, int32_t* r, const double* means);

}  // namespace qox::rng
