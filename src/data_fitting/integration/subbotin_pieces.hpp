// The piece model of Subbotin splines: nx quadratics that join at the knots, each written about the
// breakpoint it contains.
#pragma once

#include <cstdint>
#include <type_traits>

#include "data_fitting/integration/pieces.hpp"
#include "data_fitting/integration/polynomials.hpp"
#include "data_fitting/task/subbotin_knots.hpp"

namespace qox::fitting::integration {

template <class Grid, class T = typename Grid::Value>
class SubbotinPieces {
 public:
  // With routines, a float interior part joins the two outer parts only once it is complete.
  static constexpr bool kInteriorSummedApart = std::is_same_v<T, float>;

  SubbotinPieces(const Spline<T>& spline, int64_t function)
      : grid_(spline.partition),
        ic_(spline.ic),
        evenly_spaced_(knot_layout(ic_, spline.ic_type) == KnotLayout::kEvenlySpaced),
        polynomials_{spline.coefficients[function]} {
    if (evenly_spaced_ && grid_.nx > 3)
      knot_step_ = (ic_[1] - ic_[0]) * (T(1) / static_cast<T>(grid_.nx - 2));
  }

  // A limit at or above the knot of its cell lies in the piece right of the knot.
  int64_t piece_of(T limit, int64_t cell) const {
    const int64_t interval = polynomial_piece(grid_.nx, cell);
    return interval + (limit >= placing_knot(interval + 1));
  }
  int64_t last_piece() const { return grid_.nx - 1; }

  T add_within(T sum, int64_t k, T a, T b) const {
    return sum + polynomials_.mean(k, a - grid_[k], b - grid_[k]) * (b - a);
  }
  T add_head(T sum, int64_t k, T a) const { return add_within(sum, k, a, knot(k + 1)); }
  T add_tail(T sum, int64_t k, T b) const { return add_within(sum, k, knot(k), b); }

  T add_run(T sum, Run run, Leg /*leg*/) const {
    return add_singly(sum, run, [&](T s, int64_t k) { return add_within(s, k, knot(k), knot(k + 1)); });
  }

 private:
  // Interior knot k, 1 <= k <= nx - 1, formed on this partition: the first and the last evenly spaced knot as
  // given and those between them from one step, or the midpoint of the two breakpoints around it. The evenly
  // spaced ones are read from ic[0] and ic[1], where the construction reads them: other places would
  // integrate with knots the spline was not built on, and read past the two values that the caller gives.
  // With two breakpoints the one knot is therefore ic[0].
  T knot(int64_t k) const {
    if (ic_ == nullptr) return (grid_[k - 1] + grid_[k]) * T(0.5);
    if (!evenly_spaced_) return ic_[k];
    if (k == grid_.nx - 1 && k > 1) return ic_[1];
    return static_cast<T>(k - 1) * knot_step_ + ic_[0];
  }

  // The knot that decides the piece of a limit in cell k. A double midpoint on a uniform partition is formed
  // from the sum of the two indices, which can differ from the midpoint of the two breakpoints in its last
  // bit.
  T placing_knot(int64_t k) const {
    if constexpr (Grid::kUniform && !Grid::kHalves && std::is_same_v<T, double>) {
      if (ic_ == nullptr) {
        return ((static_cast<T>(k - 1) + static_cast<T>(k)) * grid_.step + (grid_.x[0] + grid_.x[0])) *
               T(0.5);
      }
    }
    return knot(k);
  }

  Grid grid_;
  const T* ic_;
  bool evenly_spaced_;
  T knot_step_ = 0;
  Polynomials<T, 3> polynomials_;
};

}  // namespace qox::fitting::integration
