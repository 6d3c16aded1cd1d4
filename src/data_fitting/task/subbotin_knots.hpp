// The knots of a Subbotin spline. They are not stored with the coefficients, so construction and
// evaluation form them here, to the same bits; integration forms its own on its partition.
#pragma once

#include <cstdint>

#include "data_fitting/task/task.hpp"

namespace qox::fitting {

// Piece k is written about breakpoint k and runs from knot k to knot k + 1. Knots 0 and nx are the
// ends of the partition; knot k between them lies strictly inside (x[k-1], x[k]).
template <class T>
class SubbotinKnots {
 public:
  SubbotinKnots(int64_t nx, const T* x, int64_t xhint, const T* ic, int64_t ic_type)
      : x_(x),
        ic_(ic),
        uniform_(is_uniform(xhint)),
        evenly_spaced_((ic_type & QOX_DF_IC_EVENLY_SPACED) != 0) {
    if (uniform_) step_ = (x[1] - x[0]) * (T(1) / static_cast<T>(nx - 1));
    if (ic != nullptr && evenly_spaced_ && nx > 2) {
      knot_step_ = (ic[1] - ic[0]) / static_cast<T>(nx - 2);
    }
  }

  explicit SubbotinKnots(const DFTask1D& task)
      : SubbotinKnots(task.nx, breakpoints<T>(task), task.xhint, internal_conditions<T>(task), task.ic_type) {
  }

  // Interior knot k, 1 <= k <= nx - 1.
  T subbotin_knot(int64_t k) const {
    if (ic_ == nullptr) return (breakpoint(k - 1) + breakpoint(k)) * T(0.5);
    return evenly_spaced_ ? static_cast<T>(k - 1) * knot_step_ + ic_[0] : ic_[k];
  }

  // Breakpoint i as the construction sees it.
  T breakpoint(int64_t i) const { return uniform_ ? static_cast<T>(i) * step_ + x_[0] : x_[i]; }

  // The distance from breakpoint i to breakpoint i + cells.
  T span(int64_t i, int cells) const {
    return uniform_ ? static_cast<T>(cells) * step_ : x_[i + cells] - x_[i];
  }

 private:
  const T* x_;
  const T* ic_;
  bool uniform_;
  bool evenly_spaced_;
  T step_ = 0;
  T knot_step_ = 0;
};

}  // namespace qox::fitting
