#pragma once

#include <cstdint>

#include "common/scratch.hpp"
#include "common/threading.hpp"
#include "statistics/summary/observations.hpp"

namespace qox::summary {

// Measures the Mahalanobis distances of all observations, as often as an iteration needs them, in memory that
// is taken once. False if there is none.
template <class T>
class DistancePass {
 public:
  DistancePass(const Observations<const T>& x, Threading threading);
  explicit operator bool() const { return static_cast<bool>(buffers_); }

  // Replaces the full covariance matrix by its inverse on the way; see `lift_and_invert`.
  int measure(const T* mean, T* cov, T* distances) const;

  // The same on the calling thread, an observation at a time, without a matrix product. The two round
  // differently.
  int measure_each(const T* mean, T* cov, T* distances) const;

 private:
  Observations<const T> x_;
  Threading threading_;
  int64_t parts_;    // ranges of observations, each cut into blocks from its start
  int64_t threads_;  // each with a run of parts and work space for one block
  int64_t block_length_;
  Scratch<T> buffers_;
};

}  // namespace qox::summary
