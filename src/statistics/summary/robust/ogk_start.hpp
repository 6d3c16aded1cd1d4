#pragma once

#include <cstdint>

#include "common/threading.hpp"
#include "statistics/summary/observations.hpp"

namespace qox::summary {

// The median and the median absolute deviation of each variable of `x`, each found by the quantile routine:
// first the medians of all the variables, then one variable's deviations at a time, in `scratch` of n
// values.
template <class T>
int medians_and_deviations(const Observations<const T>& x, Threading threading, T* medians, T* deviations,
                           T* scratch);

// The work space of the robust start, all in one array that the caller holds.
template <class T>
struct OgkSpace {
  static int64_t values(int64_t p, int64_t n, int64_t threads) {
    return p * (p + 1) / 2 + 10 * p + 1 + 2 * p * p + threads * kVectorCount * n;
  }

  // Three vectors of n values for each thread: a series, a second series or sums of squares, and the scratch
  // of the medians. The second vector of thread 0 receives the distances.
  enum Vector { kSeries, kSquares, kSelection, kVectorCount };

  OgkSpace(T* space, int64_t p, int64_t n, int64_t threads)
      : packed_cor(space),
        deviations(packed_cor + p * (p + 1) / 2),
        medians(deviations + p),
        inverse_scales(medians + p),
        solver_work(inverse_scales + p),
        eigenvalues(solver_work + solver_work_count(p)),
        axes(eigenvalues + p),
        vectors(axes + p * p),
        n(n),
        threads(threads) {}

  static int64_t solver_work_count(int64_t p) { return p * p + 6 * p + 1; }
  T* vector(int64_t thread, Vector which) const {
    return &vectors[(thread * int64_t{kVectorCount} + which) * n];
  }
  T* distances() const { return vector(0, kSquares); }

  T* packed_cor;
  T* deviations;
  T* medians;
  T* inverse_scales;
  T* solver_work;
  T* eigenvalues;
  T* axes;
  T* vectors;
  int64_t n;
  int64_t threads;
};

// Writes the squared robust distance of each observation, by the orthogonalised Gnanadesikan-Kettenring
// estimate of Maronna and Zamar, to `space.distances()`. The medians and deviations of the variables must be
// in `space` already.
template <class T>
int squared_ogk_distances(const Observations<const T>& x, Threading threading, const OgkSpace<T>& space);

}  // namespace qox::summary
