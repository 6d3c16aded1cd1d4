// The knots of a Subbotin spline. They are not stored with the coefficients, so construction and
// evaluation form them here, to the same bits; integration forms its own on its partition.
#pragma once

#include <cstdint>

#include "data_fitting/task/task.hpp"

namespace qox::fitting {

// What the internal conditions of a Subbotin spline hold.
enum class KnotLayout {
  kMidpoints,     // nothing: each interior knot is the midpoint of its cell
  kGiven,         // all nx + 1 knots
  kEvenlySpaced,  // the first and the last interior knot, with the others evenly between them
};

// The one rule by which the construction and every reader of the coefficients find the knots. The bit of
// even spacing decides alone, also without the bit of given knots: the construction refuses such a type,
// but coefficients may be given with it, and then the caller's array holds two values, which a reader
// that took it for the whole knot set would overrun.
constexpr KnotLayout knot_layout(const void* ic, int64_t ic_type) {
  if (ic == nullptr) return KnotLayout::kMidpoints;
  return (ic_type & QOX_DF_IC_EVENLY_SPACED) != 0 ? KnotLayout::kEvenlySpaced : KnotLayout::kGiven;
}

// Piece k is written about breakpoint k and runs from knot k to knot k + 1. Knots 0 and nx are the
// ends of the partition; knot k between them lies strictly inside (x[k-1], x[k]).
template <class T>
class SubbotinKnots {
 public:
  SubbotinKnots(int64_t nx, const T* x, int64_t xhint, const T* ic, int64_t ic_type)
      : x_(x), ic_(ic), uniform_(is_uniform(xhint)), layout_(knot_layout(ic, ic_type)) {
    if (uniform_) step_ = (x[1] - x[0]) * (T(1) / static_cast<T>(nx - 1));
    if (layout_ == KnotLayout::kEvenlySpaced && nx > 2) {
      knot_step_ = (ic[1] - ic[0]) / static_cast<T>(nx - 2);
    }
  }

  explicit SubbotinKnots(const DFTask1D& task)
      : SubbotinKnots(task.nx, breakpoints<T>(task), task.xhint, internal_conditions<T>(task), task.ic_type) {
  }

  // Interior knot k, 1 <= k <= nx - 1.
  T subbotin_knot(int64_t k) const {
    switch (layout_) {
      case KnotLayout::kMidpoints: return (breakpoint(k - 1) + breakpoint(k)) * T(0.5);
      case KnotLayout::kEvenlySpaced: return static_cast<T>(k - 1) * knot_step_ + ic_[0];
      case KnotLayout::kGiven: break;
    }
    return ic_[k];
  }

  KnotLayout layout() const { return layout_; }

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
  KnotLayout layout_;
  T step_ = 0;
  T knot_step_ = 0;
};

}  // namespace qox::fitting
