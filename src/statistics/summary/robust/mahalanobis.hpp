#pragma once

#include <cstdint>

#include "common/scratch.hpp"
#include "common/threading.hpp"
#include "statistics/summary/observations.hpp"

namespace qox::summary {

// Writes the distances of the observations [first, end) from `mean`, under the inverse covariance matrix read
// at i + j p for i >= j, to distances[0, end - first). With `work` of `work_count` values, at least 2 p, the
// observations are taken in blocks of work_count / 2p by a matrix product; without, one at a time, as the
// two round differently.
template <class T>
int mahalanobis_distances(const Observations<const T>& x, int64_t first, int64_t end, const T* mean,
                          const T* inverse, T* distances, T* work = nullptr, int64_t work_count = 0);

// Measures the Mahalanobis distances of all observations, as often as an iteration needs them, in memory that
// is taken once. False if there is none.
template <class T>
class DistancePass {
 public:
  // Where the observations are cut into ranges, and the ranges into blocks from their starts. The matrix
  // product rounds an observation's distance by where it stands in its block, so the cuts fix the distances.
  enum Cuts {
    // A range for each thread that the limit allows, in blocks that stay in the second-level cache.
    kCacheBlocks,
    // Ranges of ceil(n / limit), in blocks of half what a range's share of 10,000,000 bytes holds.
    kBudgetBlocks
  };

  DistancePass(const Observations<const T>& x, Threading threading, Cuts cuts = kCacheBlocks);
  explicit operator bool() const { return static_cast<bool>(buffers_); }

  // Replaces the full covariance matrix by its inverse on the way; see `lift_and_invert`.
  int measure(const T* mean, T* cov, T* distances) const;

  // The same on the calling thread, an observation at a time, without a matrix product. The two round
  // differently.
  int measure_each(const T* mean, T* cov, T* distances) const;

 private:
  Observations<const T> x_;
  Threading threading_;
  int64_t parts_;         // ranges of observations, each cut into blocks from its start
  int64_t range_length_;  // of every range but the last, which ends with the observations
  int64_t threads_;       // each with a run of parts and work space for one block
  int64_t block_length_;  // 0 for one observation at a time
  Scratch<T> buffers_;
};

}  // namespace qox::summary
