#pragma once

#include <cstdint>

#include "statistics/summary/observations.hpp"

namespace qox::summary {

// Writes the distances of the observations [first, end) from `mean`, under the inverse covariance matrix read
// at i + j p for i >= j, to distances[0, end - first). With `work` of `work_count` values, at least 2 p, the
// observations are taken in blocks of work_count / 2p by a matrix product; without, one at a time, as the
// two round differently.
template <class T>
int mahalanobis_distances(const Observations<const T>& x, int64_t first, int64_t end, const T* mean,
                          const T* inverse, T* distances, T* work = nullptr, int64_t work_count = 0);

}  // namespace qox::summary
