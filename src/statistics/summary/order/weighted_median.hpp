#pragma once

#include "statistics/summary/observations.hpp"

namespace qox::summary {

// Writes the weighted quantile of each variable, for at least one observation. With equal weights, order 1/2
// gives the ordinary median.
template <class T>
int weighted_quantiles(const Observations<const T>& x, const T* weights, T order, T* quantiles);

}  // namespace qox::summary
