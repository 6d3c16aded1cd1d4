#pragma once

#include "common/threading.hpp"
#include "statistics/summary/observations.hpp"

namespace qox::summary {

// Writes the squared robust distance of each observation, by the orthogonalised Gnanadesikan-Kettenring
// estimate of Maronna and Zamar.
template <class T>
int squared_ogk_distances(const Observations<const T>& x, Threading threading, T* distances);

}  // namespace qox::summary
